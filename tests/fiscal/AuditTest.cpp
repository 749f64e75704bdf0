// auditar on the data set: every planted anomaly found once, where it was
// planted, nothing on the clean register and the edge-case chains; the
// command's four forms, exit status and argument checks.
#include "AuditRules.h"
#include "Auditor.h"
#include "FiscalDataSet.h"
#include "LedgerSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
class Recorder : public AuditWriter {
public:
    void entry(const AuditEntry &entry) override { findings += entry.findings; }
    void finish(const AuditTotals &t) override { totals = t; }
    QList<Finding> findings;
    AuditTotals totals;
};

Recorder audit(const QString &filial, const QString &caixa, const QDate &de, const QDate &ate)
{
    const Result<std::unique_ptr<LedgerSession>> session = LedgerSession::open(
        FiscalDataSet::instance().connectionString());
    Recorder recorder;
    if (!session) {
        ADD_FAILURE() << session.error().toStdString();
        return recorder;
    }
    const Result<AuditTotals> totals = Auditor(*session.value(), recorder).run({filial, caixa, de, ate});
    EXPECT_TRUE(totals.ok()) << totals.error().toStdString();
    return recorder;
}

// One finding a line, so that a failure shows them readably.
std::string summary(const QList<Finding> &findings)
{
    QStringList out;
    for (const Finding &f : findings)
        out << QStringLiteral("%1 %2 %3").arg(f.rule, f.cdCaixa, f.day.toString(QStringLiteral("dd/MM")));
    return out.join(QLatin1Char('\n')).toStdString();
}

std::string lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

const QDate Dec1(2026, 12, 1);
const QDate Dec31(2026, 12, 31);
} // namespace

TEST(AuditTest, FindsEachPlantedAnomalyWhereItWasPlantedAndNothingElse)
{
    const Recorder r = audit(QStringLiteral("0001"), QString(), Dec1, Dec31);
    EXPECT_EQ(summary(r.findings),
              // The cancellation planted on 01/12 and the F1 on 02/12 also
              // leave the day's totalisers apart from gross sales.
              lines({"VL_DIVERGENTE 001 01/12", "C420_DIVERGENTE 001 01/12", "CAT52_DIVERGENTE 001 01/12",
                     "COO_SOBREPOSTO 001 02/12", "PARCIAIS_DIVERGENTES 001 02/12", "C420_DIVERGENTE 001 02/12",
                     "COO_INVERTIDO 001 03/12", "IMPOSTO_DIVERGENTE 001 03/12", "GT_DIVERGENTE 001 04/12",
                     "DIA_SEM_REDUCAO 001 05/12", "CRZ_SALTO 001 08/12", "CRZ_REPETIDO 001 09/12",
                     "DATA_FORA_DE_ORDEM 001 07/12", "CRO_ALTERADO 001 10/12", "CAT52_AUSENTE 001 10/12",
                     "DIA_SEM_REDUCAO 003 10/12"}));
    // Each with its severity.
    for (const Finding &f : r.findings) {
        EXPECT_EQ(f.severity, AuditRules::severityOf(f.rule)) << f.rule.toStdString();
        EXPECT_EQ(f.cdFilial, QStringLiteral("0001"));
        if (f.rule != QLatin1String("DIA_SEM_REDUCAO")) {
            EXPECT_EQ(f.nrEcf, QStringLiteral("001")) << f.rule.toStdString();
            EXPECT_EQ(f.serial, QStringLiteral("BE0101010100000000A1")) << f.rule.toStdString();
        } else {
            EXPECT_TRUE(f.nrEcf.isEmpty() && f.serial.isEmpty());
        }
    }

    auto find = [&](const char *rule) {
        for (const Finding &f : r.findings)
            if (f.rule == QLatin1String(rule))
                return f;
        return Finding();
    };
    EXPECT_EQ(find("CRZ_SALTO").missing, 2);
    EXPECT_EQ(find("VL_DIVERGENTE").expected(), QStringLiteral("992.00"));
    EXPECT_EQ(find("VL_DIVERGENTE").found(), QStringLiteral("993.00"));
    EXPECT_EQ(find("GT_DIVERGENTE").expected(), QStringLiteral("54000.00"));
    EXPECT_EQ(find("GT_DIVERGENTE").found(), QStringLiteral("54010.00"));
    EXPECT_EQ(find("PARCIAIS_DIVERGENTES").expected(), QStringLiteral("993.00"));
    EXPECT_EQ(find("PARCIAIS_DIVERGENTES").found(), QStringLiteral("994.00"));
    EXPECT_EQ(find("IMPOSTO_DIVERGENTE").expected(), QStringLiteral("134.55"));
    EXPECT_EQ(find("IMPOSTO_DIVERGENTE").found(), QStringLiteral("135.05"));
    EXPECT_EQ(find("CAT52_DIVERGENTE").expected(), QStringLiteral("venda bruta=1.000,00"));
    EXPECT_EQ(find("CAT52_DIVERGENTE").found(), QStringLiteral("venda bruta=1.001,00"));
    EXPECT_TRUE(find("CRO_ALTERADO").message.contains(QStringLiteral("de 1 para 2")));

    // The days before the period were read for the chain, not counted.
    EXPECT_EQ(r.totals.reductions, 11);
    EXPECT_EQ(r.totals.days, 8);
    EXPECT_EQ(find("C420_DIVERGENTE").expected(), QStringLiteral("1000.00"));
    EXPECT_EQ(find("C420_DIVERGENTE").found(), QStringLiteral("1001.00"));
    EXPECT_EQ(r.totals.errors, 12);
    EXPECT_EQ(r.totals.warnings, 4);
}

TEST(AuditTest, EdgeChainsOfTheSecondBranchAreClean)
{
    // Two printers on one register, a printer moved to another register, a
    // day without tax lines, counters at their widths: no finding.
    const Recorder r = audit(QStringLiteral("0002"), QString(), Dec1, Dec31);
    EXPECT_EQ(summary(r.findings), "");
    EXPECT_EQ(r.totals.reductions, 10);
    EXPECT_EQ(r.totals.days, 4);

    // The moved printer's rows on register 007 alone: its chain is read whole.
    const Recorder moved = audit(QStringLiteral("0002"), QStringLiteral("007"), Dec1, Dec31);
    EXPECT_EQ(summary(moved.findings), "");
    EXPECT_EQ(moved.totals.reductions, 2);
}

TEST(AuditTest, HardDaysOfTheThirdBranchAndEveryRuleOfTheTable)
{
    const Recorder r = audit(QStringLiteral("0003"), QString(), Dec1, Dec31);
    // The zero tax lines, the serial-less row, the zero CRO, the file of a
    // printer the day has no row of; the turning CRZ and the moved printer
    // are clean.
    EXPECT_EQ(summary(r.findings),
              lines({"SERIE_AUSENTE 014 01/12", "CAT52_AUSENTE 014 01/12", "CAT52_DIVERGENTE 010 01/12",
                     "IMPOSTO_DIVERGENTE 010 02/12", "IMPOSTO_DIVERGENTE 010 03/12", "IMPOSTO_DIVERGENTE 010 04/12",
                     "IMPOSTO_DIVERGENTE 010 05/12", "CONTADOR_ZERO 015 01/12"}));
    EXPECT_EQ(r.totals.reductions, 15);
    for (const Finding &f : r.findings) {
        EXPECT_EQ(f.severity, AuditRules::severityOf(f.rule)) << f.rule.toStdString();
        if (f.rule == QLatin1String("CAT52_DIVERGENTE")) {
            // Of no row: told as the register's day.
            EXPECT_TRUE(f.nrEcf.isEmpty() && f.serial.isEmpty());
            EXPECT_TRUE(f.message.contains(QStringLiteral("BE9999999900000000Z9"))) << f.message.toStdString();
        }
        if (f.rule == QLatin1String("IMPOSTO_DIVERGENTE") && f.day == QDate(2026, 12, 3)) {
            EXPECT_TRUE(f.message.startsWith(QStringLiteral("imposto T4 com alíquota 0,00%")))
                << f.message.toStdString();
        }
        if (f.rule == QLatin1String("CONTADOR_ZERO")) {
            EXPECT_TRUE(f.message.startsWith(QStringLiteral("CRO zerado"))) << f.message.toStdString();
        }
    }
    // The day after the CRZ turned, audited alone, follows 9999.
    EXPECT_EQ(
        summary(audit(QStringLiteral("0003"), QStringLiteral("011"), QDate(2026, 12, 3), QDate(2026, 12, 3)).findings),
        "");

    // The first and third branches meet every rule of the table.
    QSet<QString> rules;
    for (const QString &filial : {QStringLiteral("0001"), QStringLiteral("0003"), QStringLiteral("0005")})
        for (const Finding &f : audit(filial, QString(), Dec1, Dec31).findings)
            rules << f.rule;
    EXPECT_EQ(rules.size(), AuditRules::rules().size());
}

TEST(AuditTest, WhatPrintersReportAndStoresMistypeIsToldOnce)
{
    const Recorder r = audit(QStringLiteral("0005"), QString(), Dec1, Dec31);
    // The tiny tax is a warning and the day adds up; the CRZ 0 row is told
    // once and its neighbours are compared with each other (62 after 60);
    // the coupons that turned over are no inversion; the model of an
    // earlier day serves.
    EXPECT_EQ(summary(r.findings),
              lines({"SERIE_AUSENTE 031 02/12", "CAT52_AUSENTE 031 02/12", "IMPOSTO_DIVERGENTE 030 01/12",
                     "CONTADOR_ZERO 033 02/12", "CRZ_SALTO 033 03/12", "ECF_INVALIDO 035 01/12",
                     "MODELO_AUSENTE 036 01/12", "PARCIAIS_DIVERGENTES 038 01/12", "C420_DIVERGENTE 038 01/12"}));
    for (const Finding &f : r.findings) {
        if (f.rule == QLatin1String("CRZ_SALTO")) {
            EXPECT_EQ(f.missing, 1);
            EXPECT_TRUE(f.message.startsWith(QStringLiteral("CRZ 62 depois do CRZ 60"))) << f.message.toStdString();
        }
        if (f.rule == QLatin1String("IMPOSTO_DIVERGENTE")) {
            EXPECT_EQ(f.message, QStringLiteral("imposto T3 com alíquota 25,00% e base 0,03 é 0,00 (truncado ao "
                                                "centavo): escrito assim no SPED e no Sintegra"));
        }
    }
}

TEST(AuditTest, ChecksTheFirstDayOfThePeriodAgainstTheRowBeforeIt)
{
    const Recorder r = audit(QStringLiteral("0001"), QStringLiteral("001"), QDate(2026, 12, 2), QDate(2026, 12, 2));
    // 02/12's first coupon overlaps 01/12's last, which lies outside the period.
    EXPECT_EQ(summary(r.findings),
              lines({"COO_SOBREPOSTO 001 02/12", "PARCIAIS_DIVERGENTES 001 02/12", "C420_DIVERGENTE 001 02/12"}));
    EXPECT_EQ(r.totals.reductions, 1);

    // And 01/12 against 30/11, stored before the period: continuous, no CRZ_SALTO.
    const Recorder first = audit(QStringLiteral("0001"), QStringLiteral("001"), Dec1, Dec1);
    EXPECT_EQ(summary(first.findings),
              lines({"VL_DIVERGENTE 001 01/12", "C420_DIVERGENTE 001 01/12", "CAT52_DIVERGENTE 001 01/12"}));
}

// A day's findings, in full: what each one says and holds (in an order of
// their own: the sections they are told in follow the period).
QStringList ofDay(const QList<Finding> &findings, const QDate &day)
{
    QStringList out;
    for (const Finding &f : findings)
        if (f.day == day)
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                       .arg(f.rule, f.cdFilial, f.cdCaixa, f.nrEcf, f.serial, f.message, QString::number(f.missing),
                            f.expected(), f.found());
    out.sort();
    return out;
}

TEST(AuditTest, ADayHasTheSameFindingsAloneAsInItsMonth)
{
    // Every branch, then one register (whose printers' chains other
    // registers share); every day of the month, the one before it and the
    // one after it included, against the month and against a week.
    const QDate nov30(2026, 11, 30);
    for (const QString &caixa : {QString(), QStringLiteral("001")}) {
        const QString filial = caixa.isEmpty() ? QString() : QStringLiteral("0001");
        const Recorder month = audit(filial, caixa, nov30, Dec31);
        const Recorder week = audit(filial, caixa, QDate(2026, 12, 6), QDate(2026, 12, 12));
        int daysWithFindings = 0;
        for (QDate day = nov30; day <= Dec31; day = day.addDays(1)) {
            const QStringList alone = ofDay(audit(filial, caixa, day, day).findings, day);
            EXPECT_EQ(lines(alone), lines(ofDay(month.findings, day)))
                << day.toString(Qt::ISODate).toStdString() << " " << caixa.toStdString();
            if (day >= QDate(2026, 12, 6) && day <= QDate(2026, 12, 12)) {
                EXPECT_EQ(lines(alone), lines(ofDay(week.findings, day))) << day.toString(Qt::ISODate).toStdString();
            }
            daysWithFindings += alone.isEmpty() ? 0 : 1;
        }
        // The planted days: 01..05/12, 07..10/12 (and the third branch's).
        EXPECT_GE(daysWithFindings, 9) << caixa.toStdString();
    }
    // The row stored out of order (CRZ 108 on 07/12, after CRZ 107 of
    // 09/12) is checked against the row before it in its chain, a later day.
    EXPECT_EQ(summary(audit(QStringLiteral("0001"), QString(), QDate(2026, 12, 7), QDate(2026, 12, 7)).findings),
              lines({"DATA_FORA_DE_ORDEM 001 07/12"}));
}

TEST(AuditTest, TheBranchesCutInPartsAreAuditedWholeBetweenThem)
{
    const Result<std::unique_ptr<LedgerSession>> session = LedgerSession::open(
        FiscalDataSet::instance().connectionString());
    ASSERT_TRUE(session.ok()) << session.error().toStdString();
    const QDate nov30(2026, 11, 30);
    const Result<QStringList> cuts = Auditor::cuts(*session.value(), nov30, Dec31, 3);
    ASSERT_TRUE(cuts.ok()) << cuts.error().toStdString();
    // Five branches in three parts: the second begins at the second, the third at the fourth.
    EXPECT_EQ(cuts.value(), QStringList({QStringLiteral("0002"), QStringLiteral("0004")}));
    EXPECT_EQ(Auditor::cuts(*session.value(), nov30, Dec31, 9).value().size(), 4);
    EXPECT_TRUE(Auditor::cuts(*session.value(), nov30, Dec31, 1).value().isEmpty());

    QList<Finding> parts;
    AuditTotals summed;
    for (qsizetype part = 0; part <= cuts.value().size(); ++part) {
        Recorder recorder;
        AuditScope scope{QString(), QString(), nov30, Dec31};
        scope.filiaisDe = part > 0 ? cuts.value().at(part - 1) : QString();
        scope.filiaisAntes = part < cuts.value().size() ? cuts.value().at(part) : QString();
        ASSERT_TRUE(Auditor(*session.value(), recorder).run(scope).ok());
        EXPECT_FALSE(recorder.findings.isEmpty()) << part;
        for (const Finding &f : recorder.findings)
            EXPECT_TRUE((scope.filiaisDe.isEmpty() || f.cdFilial >= scope.filiaisDe)
                        && (scope.filiaisAntes.isEmpty() || f.cdFilial < scope.filiaisAntes))
                << part << " " << f.cdFilial.toStdString();
        parts += recorder.findings;
        summed.reductions += recorder.totals.reductions;
        summed.errors += recorder.totals.errors;
    }
    const Recorder whole = audit(QString(), QString(), nov30, Dec31);
    QStringList partsDays, wholeDays;
    for (QDate day = nov30; day <= Dec31; day = day.addDays(1)) {
        partsDays += ofDay(parts, day);
        wholeDays += ofDay(whole.findings, day);
    }
    EXPECT_EQ(lines(partsDays), lines(wholeDays));
    EXPECT_EQ(summed.reductions, whole.totals.reductions);
    EXPECT_EQ(summed.errors, whole.totals.errors);
}

TEST(AuditTest, CommandWritesTheFourFormsAndTellsByItsExitStatus)
{
    FiscalDataSet &set = FiscalDataSet::instance();
    const QStringList base{"auditar", "--db",      set.connectionString(), "--cdfilial", "0001", "--de", "01/12/2026",
                           "--ate",   "31/12/2026"};

    const ProcessRun text = FiscalDataSet::fiscal(base);
    EXPECT_EQ(text.exitCode, 3) << text.err.toStdString();
    const QStringList lines = QString::fromUtf8(text.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 17) << text.out.toStdString();
    EXPECT_EQ(lines.first(),
              QStringLiteral("01/12/2026 0001/001 ECF 001 BE0101010100000000A1 erro VL_DIVERGENTE: venda "
                             "líquida 993,00 difere de venda bruta 1.000,00 - cancelamentos 6,00 - "
                             "descontos 2,00 = 992,00"));
    EXPECT_EQ(lines.at(15), QStringLiteral("10/12/2026 0001/003 erro DIA_SEM_REDUCAO: movimento de caixa em 10/12/2026 "
                                           "sem Redução Z gravada"));
    EXPECT_EQ(lines.last(), QStringLiteral("Reduções Z verificadas: 11 em 8 dias; erros: 12; avisos: 4"));

    const QString jsonPath = set.scratch(QStringLiteral("audit.json"));
    const ProcessRun json = FiscalDataSet::fiscal(base + QStringList{"--formato", "json", "--saida", jsonPath});
    EXPECT_EQ(json.exitCode, 3);
    EXPECT_TRUE(json.out.isEmpty());
    QFile jsonFile(jsonPath);
    ASSERT_TRUE(jsonFile.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(jsonFile.readAll(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(root.keys(), QStringList({"checked", "findings"}));
    EXPECT_EQ(root.value("checked").toObject().value("reductions").toInt(), 11);
    EXPECT_EQ(root.value("checked").toObject().value("days").toInt(), 8);
    const QJsonArray findings = root.value("findings").toArray();
    ASSERT_EQ(findings.size(), 16);
    const QJsonObject vl = findings.at(0).toObject();
    EXPECT_EQ(vl.value("rule").toString(), QStringLiteral("VL_DIVERGENTE"));
    EXPECT_EQ(vl.value("severity").toString(), QStringLiteral("erro"));
    EXPECT_EQ(vl.value("cdfilial").toString(), QStringLiteral("0001"));
    EXPECT_EQ(vl.value("cdcaixa").toString(), QStringLiteral("001"));
    EXPECT_EQ(vl.value("nrecf").toString(), QStringLiteral("001"));
    EXPECT_EQ(vl.value("serial").toString(), QStringLiteral("BE0101010100000000A1"));
    EXPECT_EQ(vl.value("day").toString(), QStringLiteral("2026-12-01"));
    EXPECT_DOUBLE_EQ(vl.value("expected").toDouble(), 992.0);
    EXPECT_DOUBLE_EQ(vl.value("found").toDouble(), 993.0);
    EXPECT_EQ(findings.at(10).toObject().value("rule").toString(), QStringLiteral("CRZ_SALTO"));
    EXPECT_EQ(findings.at(10).toObject().value("missing").toInt(), 2);

    const ProcessRun csv = FiscalDataSet::fiscal(base + QStringList{"--formato", "csv"});
    EXPECT_EQ(csv.exitCode, 3);
    const QList<QByteArray> rows = csv.out.split('\n');
    ASSERT_EQ(rows.size(), 18); // header, 16 findings, the empty piece after the last CR LF
    EXPECT_EQ(rows.at(0),
              QByteArray("rule,severity,cdfilial,cdcaixa,nrecf,serial,day,message,missing,expected,found\r"));
    EXPECT_TRUE(
        rows.at(1).startsWith("VL_DIVERGENTE,erro,0001,001,001,BE0101010100000000A1,2026-12-01,\"venda líquida"));
    EXPECT_TRUE(rows.at(1).endsWith(",,992.00,993.00\r")) << rows.at(1).toStdString();
    EXPECT_TRUE(rows.at(11).startsWith("CRZ_SALTO,erro,")) << rows.at(11).toStdString();
    EXPECT_TRUE(rows.at(11).endsWith(",2,,\r")) << rows.at(11).toStdString();

    // For a person's spreadsheet: a byte-order mark, ";" and decimal commas.
    const ProcessRun sheet = FiscalDataSet::fiscal(base + QStringList{"--formato", "planilha"});
    EXPECT_EQ(sheet.exitCode, 3);
    const QList<QByteArray> sheetRows = sheet.out.split('\n');
    ASSERT_EQ(sheetRows.size(), 18);
    EXPECT_EQ(
        sheetRows.at(0),
        QByteArray("\xEF\xBB\xBFrule;severity;cdfilial;cdcaixa;nrecf;serial;day;message;missing;expected;found\r"));
    EXPECT_TRUE(sheetRows.at(1).startsWith(
        QStringLiteral("VL_DIVERGENTE;erro;0001;001;001;BE0101010100000000A1;01/12/2026;venda líquida 993,00 difere")
            .toUtf8()))
        << sheetRows.at(1).toStdString();
    EXPECT_TRUE(sheetRows.at(1).endsWith(";;992,00;993,00\r")) << sheetRows.at(1).toStdString();

    // The clean register: nothing found, exit 0.
    const ProcessRun clean = FiscalDataSet::fiscal(base + QStringList{"--cdcaixa", "002"});
    EXPECT_EQ(clean.exitCode, 0) << clean.out.toStdString();
    EXPECT_EQ(QString::fromUtf8(clean.out),
              QStringLiteral("Nenhuma ocorrência.\nReduções Z verificadas: 3 em 3 dias; erros: 0; avisos: 0\n"));
}

TEST(AuditTest, RefusesBadArgumentsAndNeverShowsThePassword)
{
    const QString db = FiscalDataSet::instance().connectionString();
    const struct {
        QStringList arguments;
        const char *message;
    } cases[] = {
        {{"auditar", "--db", db, "--de", "31/02/2026", "--ate", "31/12/2026"}, "--de: data inválida"},
        {{"auditar", "--db", db, "--de", "1/12/2026", "--ate", "31/12/2026"}, "--de: data inválida"},
        {{"auditar", "--db", db, "--de", "01/12/2026", "--ate", "2026-12-31"}, "--ate: data inválida"},
        {{"auditar", "--db", db, "--de", "02/12/2026", "--ate", "01/12/2026"}, "depois de --ate"},
        {{"auditar", "--de", "01/12/2026", "--ate", "31/12/2026"}, "Falta a opção --db"},
        {{"auditar", "--db", db, "--de", "01/12/2026", "--ate", "31/12/2026", "--formato", "xml"}, "--formato"},
        {{"sped", "--db", db, "--de", "01/12/2026", "--ate", "31/12/2026"}, "Falta a opção --cdfilial"},
        {{"sped", "--db", db, "--cdfilial", "00001", "--de", "01/12/2026", "--ate", "31/12/2026"}, "--cdfilial"},
        {{"sped", "--db", db, "--cdfilial", "0001", "--de", "01/12/2026", "--ate", "31/12/2026", "--cfop", "51"},
         "--cfop"},
        // An interstate CFOP is no ECF sale; 5102 is no substitution.
        {{"sped", "--db", db, "--cdfilial", "0001", "--de", "01/12/2026", "--ate", "31/12/2026", "--cfop", "6102"},
         "--cfop: \"6102\" não é um CFOP de venda dentro do estado"},
        {{"sped", "--db", db, "--cdfilial", "0001", "--de", "01/12/2026", "--ate", "31/12/2026", "--cfop-st", "5102"},
         "--cfop-st: \"5102\" não é um CFOP"},
        {{"auditar", "--db", "mysql://x", "--de", "01/12/2026", "--ate", "31/12/2026"}, "--db"},
        {{"auditar", "--db", "postgresql://kal@host:99999/kal", "--de", "01/12/2026", "--ate", "31/12/2026"},
         "--db: Porta inválida"},
        {{"cat52-exportar", "--db", "postgresql://kal@host/kal?nada=1", "--cdfilial", "0001", "--de", "01/12/2026",
          "--ate", "31/12/2026", "--pasta", "x"},
         "--db: Parâmetro \"nada\" desconhecido"},
        {{"cat52-guardar", "--db", db, "--cdfilial", "0001", "--cdcaixa", "001", "--dtreducao", "01/12/2026"},
         "Falta a opção --arquivo"},
        {{"auditar", "--db", db, "--de", "01/12/2026", "--ate", "31/12/2026", "--pasta", "x"}, "não existe no comando"},
        {{"exportar"}, "Comando desconhecido"},
        {{}, "Informe o comando"},
    };
    for (const auto &c : cases) {
        const ProcessRun run = FiscalDataSet::fiscal(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    const ProcessRun help = FiscalDataSet::fiscal({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("outro sistema as junta ao")) << help.out.toStdString();

    // A server that refuses the password: exit 1, the password in no message,
    // and no output file left behind.
    const QString out = FiscalDataSet::instance().scratch(QStringLiteral("refused.txt"));
    const ProcessRun refused = FiscalDataSet::fiscal({"auditar", "--db",
                                                      "postgresql://kal:s3nhaSecreta@127.0.0.1:1/nada", "--de",
                                                      "01/12/2026", "--ate", "31/12/2026", "--saida", out});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("Não foi possível conectar")) << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains("s3nhaSecreta"));
    EXPECT_FALSE(QFile::exists(out));

    // A mistyped path of an embedded database: an error, and no empty file
    // made in its place (natively and through ODBC, cat52-guardar too).
    const QString missing = FiscalDataSet::instance().scratch(QStringLiteral("nao-existe.db"));
    for (const QString &db :
         {QStringLiteral("sqlite:") + missing, QStringLiteral("odbc:Driver={SQLite3};Database=") + missing}) {
        for (const QStringList &command :
             {QStringList{"auditar", "--db", db, "--de", "01/12/2026", "--ate", "31/12/2026"},
              QStringList{"cat52-guardar", "--db", db, "--cdfilial", "0001", "--cdcaixa", "001", "--dtreducao",
                          "01/12/2026", "--arquivo", missing}}) {
            const ProcessRun run = FiscalDataSet::fiscal(command);
            EXPECT_EQ(run.exitCode, 1) << db.toStdString() << run.err.toStdString();
            // The ledger's sentence first, the driver's words after it, on one line.
            EXPECT_TRUE(run.err.startsWith("kal02700-fiscal: Não foi possível abrir o arquivo do banco de dados: "))
                << run.err.toStdString();
            EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
            EXPECT_FALSE(QFile::exists(missing)) << db.toStdString();
        }
    }
}

// The host's options as its command line gives them, checked without Qt's
// GUI: what each argument list comes to, or the one line that refuses it.
#include "HostOptions.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// The options in one line, each as the host uses it.
QString summary(const HostOptions &o)
{
    return QStringList{QStringLiteral("db=") + o.db,
                       QStringLiteral("filial=") + o.cdFilial,
                       QStringLiteral("caixa=") + o.cdCaixa,
                       QStringLiteral("ecf=") + o.nrEcf,
                       QStringLiteral("serie=") + (o.serialGiven ? u'"' + o.nrSerieEcf + u'"' : QStringLiteral("-")),
                       QStringLiteral("dia=")
                           + AutomationDate::toDateTime(o.dtReducao).toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                       QStringLiteral("auto=") + QString::number(o.automatico),
                       QStringLiteral("printer=") + o.printer,
                       QStringLiteral("png=") + o.screenshot,
                       QStringLiteral("initdb=") + QString::number(o.initDb),
                       QStringLiteral("tela=") + QString::number(o.needsScreen())}
        .join(u' ');
}

TEST(HostOptions, EachArgumentListGivesItsOptionsOrTheLineThatRefusesIt)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    const QString defaults = QStringLiteral("filial=0001 caixa=001 ecf=001 serie=-");
    const struct {
        QStringList arguments;
        QString expected; // the options' summary, or the error
    } cases[] = {
        {{}, QStringLiteral("db= %1 dia=%2 00:00 auto=0 printer= png= initdb=0 tela=1").arg(defaults, today)},
        {{"--db", "postgresql://kal:S3cr3tX@db.loja:5432/kal", "--cdfilial", "0002", "--cdcaixa", "003", "--nrecf",
          "007", "--nrserieecf", "BE091010100011223344", "--dtreducao", "29/02/2028", "--automatico", "--printer",
          "/nao/existe/printer.json"},
         "db=postgresql://kal:S3cr3tX@db.loja:5432/kal filial=0002 caixa=003 ecf=007 "
         "serie=\"BE091010100011223344\" dia=29/02/2028 00:00 auto=1 printer=/nao/existe/printer.json png= initdb=0 "
         "tela=0"},
        // One dash is a long option too; an empty serial is given as empty.
        {{"-db", "sqlite:/tmp/kal.db", "-nrserieecf", "", "-screenshot", "tela.png"},
         QStringLiteral("db=sqlite:/tmp/kal.db filial=0001 caixa=001 ecf=001 serie=\"\" dia=%1 00:00 auto=0 printer= "
                        "png=tela.png initdb=0 tela=0")
             .arg(today)},
        {{"--init-db", "--db", "odbc:Driver={SQLite3};Database=/tmp/kal.db"},
         QStringLiteral("db=odbc:Driver={SQLite3};Database=/tmp/kal.db %1 dia=%2 00:00 auto=0 printer= png= initdb=1 "
                        "tela=0")
             .arg(defaults, today)},

        {{"--bogus"}, "Opção desconhecida: 'bogus'."},
        {{"--db"}, "Falta o valor depois de '--db'."},
        {{"--automatico=1"}, "'--automatico' não leva valor."},
        {{"positional"}, "Argumento inesperado: \"positional\"."},
        {{"linha um\nlinha dois"}, "Argumento inesperado: \"linha um...\"."},
        // The key columns' widths; only the serial may be blank.
        {{"--cdfilial", "12345"}, "--cdfilial: de 1 a 4 caracteres."},
        {{"--cdcaixa", " "}, "--cdcaixa: de 1 a 3 caracteres."},
        {{"--nrecf", "12345678901"}, "--nrecf: de 1 a 10 caracteres."},
        {{"--nrserieecf", "BE0910101000112233445"}, "--nrserieecf: de 1 a 20 caracteres."},
        {{"--dtreducao", "31/02/2026"}, "--dtreducao: \"31/02/2026\" não é uma data dd/MM/yyyy."},
        {{"--dtreducao", "2026-12-08"}, "--dtreducao: \"2026-12-08\" não é uma data dd/MM/yyyy."},
        {{"--dtreducao", "15/01/26"}, "--dtreducao: \"15/01/26\" não é uma data dd/MM/yyyy."},
        {{"--dtreducao", "1/1/2026"}, "--dtreducao: \"1/1/2026\" não é uma data dd/MM/yyyy."},
        {{"--nrecf", "-1"}, "--nrecf: \"-1\" não é um número de 1 a 999 (de 1 a 3 algarismos)."},
        {{"--nrecf=-001"}, "--nrecf: \"-001\" não é um número de 1 a 999 (de 1 a 3 algarismos)."},
        // Three digits are what the fiscal files carry: 1001 would be cut to 001.
        {{"--nrecf", "1001"}, "--nrecf: \"1001\" não é um número de 1 a 999 (de 1 a 3 algarismos)."},
        {{"--nrecf", "000"}, "--nrecf: \"000\" não é um número de 1 a 999 (de 1 a 3 algarismos)."},
        // An option given twice never silently takes its last value.
        {{"--cdcaixa", "001", "--cdcaixa", "002"}, "A opção --cdcaixa foi informada mais de uma vez."},
        {{"--db", "sqlite:/a.db", "-db", "sqlite:/b.db"}, "A opção --db foi informada mais de uma vez."},
        {{"--automatico", "--automatico"}, "A opção --automatico foi informada mais de uma vez."},
        // A connection string is refused without quoting it: it may carry a password.
        {{"--db", "mysql://kal:S3cr3tX@localhost/kal"},
         "--db: Tipo de conexão desconhecido: use sqlite:ARQUIVO, postgresql://USUÁRIO:SENHA@SERVIDOR:PORTA/BANCO ou "
         "odbc:CONEXÃO."},
        {{"--db", "postgresql://kal:S3cr3tX@db:99999/kal"},
         "--db: Porta inválida na conexão PostgreSQL: deve ser um número de 1 a 65535."},
        {{"--printer", ""}, "--printer: informe o arquivo de memória da impressora."},
        {{"--printer", "/dev/zero"}, "--printer: /dev/zero não é um arquivo comum (é um dispositivo)."},
        {{"--printer", "/tmp"}, "--printer: /tmp não é um arquivo comum (é uma pasta)."},
        {{"--screenshot", ""}, "--screenshot: informe o arquivo PNG."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const Result<HostOptions> options = HostOptions::parse(QStringList{QStringLiteral("kal02700-host")}
                                                               + c.arguments);
        const QString got = options ? summary(options.value()) : options.error();
        EXPECT_EQ(got.toStdString(), c.expected.toStdString());
        EXPECT_TRUE(!options || options.value().helpText.isEmpty());
    }
}

// --help stops at the help, whatever else the line holds, and names the program.
TEST(HostOptions, HelpStopsAtTheHelpAndNamesTheProgram)
{
    const Result<HostOptions> options = HostOptions::parse(
        {QStringLiteral("kal02700-host"), QStringLiteral("--automatico"), QStringLiteral("-h")});
    ASSERT_TRUE(options) << options.error().toStdString();
    EXPECT_TRUE(options.value().help);
    const QString &help = options.value().helpText;
    EXPECT_TRUE(help.startsWith(HostOptions::usage() + u'\n')) << help.toStdString();
    for (const char *piece :
         {"--screenshot <FILE.png>", "--dtreducao <dd/MM/yyyy>", "--init-db", "kal02700-host", "Opções:"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(piece))) << piece;
    EXPECT_FALSE(help.contains(QLatin1String("<executable_name>"))) << help.toStdString();
}

} // namespace

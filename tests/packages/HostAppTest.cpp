// The reference host run as a process: its command line, exit status and
// messages, as scripts and stores see them.
#include "AdoConnection.h"
#include "AutomationDate.h"
#include "DatabaseSchema.h"
#include "HostProcess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The host from an installation of its own, in the environment given.
HostRun runHost(const QStringList &arguments, const QProcessEnvironment &environment)
{
    HostProcess installation;
    if (!installation.error().isEmpty()) {
        ADD_FAILURE() << installation.error().toStdString();
        return {};
    }
    installation.environment = environment;
    return installation.run(arguments);
}

QProcessEnvironment offscreen()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

QStringList tablesOf(const QString &sqliteFile)
{
    AdoConnection connection(QStringLiteral("hosttest-tables"));
    connection.setConnectionString(QStringLiteral("sqlite:") + sqliteFile);
    connection.open();
    QStringList tables = connection.database().tables();
    for (QString &table : tables)
        table = table.toUpper();
    tables.sort();
    return tables;
}

// The reference printer's CAT-52 file name of the day for printer
// BE091010100011223344 of brand ACME: day, month and year - 2000 in 0-9A-Z.
QString cat52Name(const QDate &day)
{
    auto digit = [](int v) { return QChar(v < 10 ? u'0' + v : u'A' + (v - 10)); };
    return QStringLiteral("ACM23344.") + digit(day.day()) + digit(day.month()) + digit(day.year() - 2000);
}

const QStringList SixTables{"ALIQIMPFIS", "ARQCAT52", "IMPOSTOREDZ", "MOVCAIXA", "NOVOCODIGO", "REDUCAOZ"};

TEST(HostApp, BadArgumentsEndWithStatus2BeforeTouchingTheDatabase)
{
    QTemporaryDir dir;
    const QString db = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("never.db"));
    // Input files that are no small regular files.
    const QString fifo = dir.filePath(QStringLiteral("printer.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = dir.filePath(QStringLiteral("printer.json"));
    QFile big(huge);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(48 * 1024 * 1024));
    big.close();
    const struct {
        QStringList arguments;
        QString why; // part of the message, beyond the usage
    } bad[] = {
        {{"--bogus"}, {}},
        {{"positional"}, {}},
        {{"--dtreducao", "31/02/2026"}, {}},
        {{"--dtreducao", "amanhã"}, {}},
        {{"--cdfilial", "12345"}, {}},
        {{"--cdcaixa", ""}, {}},
        {{"--nrecf", "12345678901"}, {}},
        {{"--db"}, {}},
        {{"--printer"}, {}},
        // A connection string that would be read otherwise than meant is refused.
        {{"--db", "mysql://kal:S3cr3tX@localhost/kal"}, "Tipo de conexão desconhecido"},
        {{"--db", "postgresql://kal:S3cr3tX@db:99999/kal"}, "Porta inválida"},
        {{"--db", "postgresql://kal:S3 cr3tX@db:abc/kal"}, "Porta inválida"},
        {{"--db", "postgres://kal:S3cr3tX@/kal"}, "Falta o servidor"},
        {{"--db", "postgresql://kal:S3cr@3tX@db"}, "Falta o nome do banco"},
        {{"--db", "odbc:DSN=kal;PWD={S3cr3tX"}, "sem '}'"},
        {{"--printer", "/dev/zero"}, "/dev/zero não é um arquivo comum"},
        {{"--printer", fifo}, fifo + " não é um arquivo comum"},
        {{"--printer", huge}, huge + " tem 48,0 MB; o limite é 4,0 MB."},
        // Never the last value silently, never a day of another century, never a negative printer.
        {{"--cdcaixa", "001", "--cdcaixa", "002"}, "A opção --cdcaixa foi informada mais de uma vez."},
        {{"--dtreducao", "15/01/26"}, "--dtreducao: \"15/01/26\" não é uma data dd/MM/yyyy."},
        {{"--nrecf", "-1"}, "--nrecf: \"-1\" não é um número de 1 a 999 (de 1 a 3 algarismos)."},
        {{"--nrecf", "1001"}, "--nrecf: \"1001\" não é um número de 1 a 999 (de 1 a 3 algarismos)."},
    };
    for (const auto &b : bad) {
        // The arguments' own --db is the only one.
        const QStringList database = b.arguments.contains(QStringLiteral("--db")) ? QStringList{}
                                                                                  : QStringList{"--db", db};
        const HostRun run = runHost(database + QStringList{"--init-db"} + b.arguments, offscreen());
        SCOPED_TRACE(b.arguments.join(u' ').toStdString());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QStringLiteral("kal02700-host"))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Uso: kal02700-host"))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(b.why)) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("3tX"))) << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("never.db"))));

    const HostRun help = runHost({"--help"}, withoutDisplay());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--screenshot <FILE.png>"))) << help.out.toStdString();
}

TEST(HostApp, APasswordNeverShowsWhenTheDatabaseCannotBeReached)
{
    // Nothing listens on port 1; no ODBC driver is called "Nada".
    for (const QString &connection : {QStringLiteral("postgresql://kal:pa ss@w0rd@127.0.0.1:1/kal"),
                                      QStringLiteral("odbc:Driver={Nada};Server=loja;UID=kal;PWD={se;cr}}et}")}) {
        const HostRun run = runHost({"--db", connection, "--automatico", "--nrserieecf", "BE091"}, offscreen());
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Não foi possível conectar ao banco de dados.")))
            << run.err.toStdString();
        for (const char *piece : {"pa ss", "ss@w0rd", "se;cr", "cr}et", "cr}}et"})
            EXPECT_FALSE((run.out + run.err).contains(QLatin1String(piece))) << piece << ": " << run.err.toStdString();
    }
}

TEST(HostApp, WithoutDisplayTheScreenNeedsAutomaticOrScreenshot)
{
    QTemporaryDir dir;
    const QString db = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("kal.db"));
    QProcessEnvironment x11 = withoutDisplay();
    x11.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // An explicitly headless platform cannot show the screen either.
    for (const QProcessEnvironment &environment : {withoutDisplay(), x11, offscreen()}) {
        const HostRun run = runHost({"--db", db, "--dtreducao", "08/12/2026"}, environment);
        EXPECT_EQ(run.exitCode, 2);
        for (const char *hint : {"--automatico", "--screenshot", "QT_QPA_PLATFORM=vnc"})
            EXPECT_TRUE(run.err.contains(QLatin1String(hint))) << hint << " missing in: " << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("kal.db"))));
}

TEST(HostApp, InitDbCreatesTheTablesWithoutADisplay)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fresh.db"));
    const HostRun run = runHost({"--db", QStringLiteral("sqlite:") + file, "--init-db"}, withoutDisplay());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("Tabelas criadas em arquivo SQLite %1.\n").arg(file));
    EXPECT_EQ(tablesOf(file), SixTables);

    // Applying again to a database that has them says so and changes nothing.
    const HostRun again = runHost({"--db", QStringLiteral("sqlite:") + file, "--init-db"}, withoutDisplay());
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, QStringLiteral("As tabelas já existem em arquivo SQLite %1; nada foi alterado.\n").arg(file));
    EXPECT_EQ(again.err, QString());

    // A database of an earlier version, without some of the indexes the
    // ledger reads by: they are created, and nothing else changes.
    auto indexesAndRows = [&] {
        AdoConnection connection(QStringLiteral("hosttest-indexes"));
        connection.setConnectionString(QStringLiteral("sqlite:") + file);
        connection.open();
        QSqlQuery q(connection.database());
        q.exec(
            QStringLiteral("SELECT (SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type = "
                           "'index' AND name LIKE 'IX_%' ORDER BY name)) || ' ' || (SELECT COUNT(*) FROM MOVCAIXA)"));
        return q.next() ? q.value(0).toString() : q.lastError().text();
    };
    const QString complete = indexesAndRows();
    {
        AdoConnection connection(QStringLiteral("hosttest-older"));
        connection.setConnectionString(QStringLiteral("sqlite:") + file);
        connection.open();
        connection.execute(QStringLiteral("DROP INDEX IX_REDUCAOZ_CADEIA"));
        connection.execute(QStringLiteral("DROP INDEX IX_MOVCAIXA_DIA"));
        connection.execute(QStringLiteral("INSERT INTO MOVCAIXA VALUES ('0001', '001', '2026-12-08T10:00:00.000')"));
    }
    const HostRun indexed = runHost({"--db", QStringLiteral("sqlite:") + file, "--init-db"}, withoutDisplay());
    EXPECT_EQ(indexed.exitCode, 0) << indexed.err.toStdString();
    EXPECT_EQ(indexed.out, QStringLiteral("Índices criados em arquivo SQLite %1.\n").arg(file));
    EXPECT_EQ(indexesAndRows(), complete.chopped(1) + QLatin1Char('1'));
    EXPECT_EQ(complete.count(QLatin1String("IX_")), 5) << complete.toStdString();
    EXPECT_EQ(tablesOf(file), SixTables);

    // Without --db: an SQLite file in the user's data folder, folder created.
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    EXPECT_EQ(runHost({"--init-db"}, environment).exitCode, 0);
    EXPECT_EQ(tablesOf(dir.filePath(QStringLiteral("data/kal02700-host/kal02700.db"))), SixTables);
}

// A host installation of its own: the executable, the module beside it and
// the store's two local parameter files, so that tests never share a folder.
class HostInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_installation.error(), QString()) << m_installation.error().toStdString();
        m_dir = m_installation.folder();
        m_dbFile = m_dir.filePath(QStringLiteral("kal.db"));
        m_db = QStringLiteral("sqlite:") + m_dbFile;
    }

    void writeLocalFiles(const QString &printerType, const QString &generateFiles)
    {
        m_installation.writeLocalFiles(printerType, generateFiles);
    }

    static constexpr const char *PlainTotalizer =
        R"({ "VRALIQIMPFIS": "18,00", "CDIMPOSTO": "T1", "VRVENDIDO": "123,45", "VRIMPOSTO": "22,23" })";

    QString writePrinter(const QString &lastReductionDay, const QString &totalizer = PlainTotalizer)
    {
        const QString path = m_dir.filePath(QStringLiteral("printer.json"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"({
          "serial": "BE091010100011223344", "model": "FS-700 MACH", "brand": "ACME",
          "lastReduction": { "11": "0001", "12": "0042", "13": "001234", "25": "1234567,89",
                             "27": "10,00", "28": "0,00", "29": "35,50", "33": "2,00", "35": "0,00",
                             "37": "5,00", "46": "%1", "47": "520,95", "48": "513,95" },
          "totalizers": [ %2 ],
          "cat52Dir": "cat52"
        })")
                       .arg(lastReductionDay, totalizer)
                       .toUtf8());
        return path;
    }

    HostRun host(const QStringList &arguments) { return m_installation.run(arguments); }

    // The host reads the machine's clock: the days are counted from it.
    const QDate m_today = AutomationDate::currentDate();
    const QString m_yesterday = m_today.addDays(-1).toString(QStringLiteral("dd/MM/yyyy"));
    const QString m_beforeYesterday = m_today.addDays(-2).toString(QStringLiteral("dd/MM/yyyy"));

    QVariant scalar(const QString &sql)
    {
        AdoConnection connection(QStringLiteral("hosttest-scalar"));
        connection.setConnectionString(m_db);
        connection.open();
        QSqlQuery query(connection.database());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        return query.next() ? query.value(0) : QVariant();
    }

    HostProcess m_installation;
    QDir m_dir;
    QString m_dbFile;
    QString m_db;
};

TEST_F(HostInstall, ScreenshotOfTheScreenAfterSetUp)
{
    writeLocalFiles(QStringLiteral("00"), QStringLiteral("N"));
    const QString png = m_dir.filePath(QStringLiteral("screen.png"));
    const HostRun run = host(
        {"--db", m_db, "--dtreducao", m_yesterday, "--nrecf", "7", "--nrserieecf", "SERIE-XYZ", "--screenshot", png});
    // Nothing was stored: the screen was only looked at.
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull()) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(image.size(), QSize(701, 524));
    // The empty SQLite database got its tables on first use.
    EXPECT_EQ(tablesOf(m_dbFile), SixTables);

    // A screen that cannot be written is told, and the run could not do its work.
    const QString nowhere = m_dir.filePath(QStringLiteral("nao-existe/screen.png"));
    const HostRun lost = host({"--db", m_db, "--dtreducao", m_yesterday, "--nrecf", "7", "--nrserieecf", "SERIE-XYZ",
                               "--screenshot", nowhere});
    EXPECT_EQ(lost.exitCode, 2) << lost.err.toStdString();
    EXPECT_TRUE(lost.err.contains(QStringLiteral("tela não gravada em %1: não foi possível gravar %1\n").arg(nowhere)))
        << lost.err.toStdString();
}

TEST_F(HostInstall, AutomaticStoresThePrintersReductionOnce)
{
    writeLocalFiles(QStringLiteral("18"), QStringLiteral("S"));
    ASSERT_EQ(host({"--db", m_db, "--init-db"}).exitCode, 0);
    {
        AdoConnection connection(QStringLiteral("hosttest-demo"));
        connection.setConnectionString(m_db);
        connection.open();
        DatabaseSchema::loadDemo(connection);
    }
    const QStringList call{"--db", m_db, "--cdfilial", "0001", "--cdcaixa", "001", "--nrecf", "7", "--dtreducao",
                           m_yesterday, "--automatico", "--printer",
                           // A printer that pads its totaliser with zeros
                           // past any width of ours.
                           writePrinter(m_yesterday, R"({ "VRALIQIMPFIS": "00000000018,00", "CDIMPOSTO": "T1",
                               "VRVENDIDO": "0000000000000000123,45", "VRIMPOSTO": "0000000000000000022,23" })")};

    const HostRun first = host(call);
    EXPECT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("Dados gravados corretamente."))) << first.out.toStdString();
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM REDUCAOZ WHERE CDFILIAL = '0001' AND CDCAIXA = '001' AND NRECFREDZ = '7'").toInt(),
        1);
    // The serial came from the printer memory; the tax was computed from the totaliser.
    EXPECT_EQ(scalar("SELECT NRSERIEREDZ FROM REDUCAOZ WHERE NRECFREDZ = '7'").toString(),
              QStringLiteral("BE091010100011223344"));
    EXPECT_DOUBLE_EQ(scalar("SELECT VRALIQIMPRZ FROM IMPOSTOREDZ WHERE NRECFREDZ = '7'").toDouble(), 18.0);
    EXPECT_DOUBLE_EQ(scalar("SELECT VRBCALCIMPRZ FROM IMPOSTOREDZ WHERE NRECFREDZ = '7'").toDouble(), 123.45);
    EXPECT_DOUBLE_EQ(scalar("SELECT VRIMPOSTORZ FROM IMPOSTOREDZ WHERE NRECFREDZ = '7'").toDouble(), 22.22);
    // Printer type 18 with "S": the day's CAT-52 file was written and uploaded.
    const QString file = cat52Name(m_today.addDays(-1));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("cat52/") + file))) << file.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ARQCAT52 WHERE NMARQCAT52 = '%1'").arg(file)).toInt(), 1);

    // The same day again is not stored twice.
    const HostRun again = host(call);
    EXPECT_EQ(again.exitCode, 1) << again.out.toStdString() << again.err.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REDUCAOZ WHERE NRECFREDZ = '7'").toInt(), 1);
}

TEST_F(HostInstall, WithoutAPrinterSerialTheHostDoesNotRun)
{
    writeLocalFiles(QStringLiteral("18"), QStringLiteral("S"));
    const QString noSerial = m_dir.filePath(QStringLiteral("sem-serie.json"));
    const QString broken = m_dir.filePath(QStringLiteral("quebrada.json"));
    for (const auto &[path, content] : {std::pair{noSerial, QByteArray(R"({"serial": " ", "model": "FS-700"})")},
                                        std::pair{broken, QByteArray(R"({"serial": "BE09)")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const struct {
        QStringList arguments;
        QString why;
    } cases[] = {
        {{}, QStringLiteral("nem --nrserieecf nem --printer foi informado")},
        {{"--nrserieecf", ""}, QStringLiteral("--nrserieecf está vazio")},
        {{"--printer", m_dir.filePath(QStringLiteral("nao-existe.json"))},
         QStringLiteral("Impressora fiscal não responde: memória da impressora não encontrada")},
        {{"--printer", broken}, QStringLiteral("Impressora fiscal não responde: memória da impressora ilegível")},
        {{"--printer", noSerial}, QStringLiteral("a memória da impressora não informa o número de série")},
    };
    for (const auto &c : cases) {
        for (const char *mode : {"--automatico", "--screenshot"}) {
            QStringList arguments{"--db", m_db, "--dtreducao", m_yesterday, mode};
            if (QLatin1String(mode) == QLatin1String("--screenshot"))
                arguments << m_dir.filePath(QStringLiteral("tela.png"));
            const HostRun run = host(arguments + c.arguments);
            SCOPED_TRACE((arguments + c.arguments).join(u' ').toStdString());
            EXPECT_EQ(run.exitCode, 2) << run.out.toStdString() << run.err.toStdString();
            EXPECT_TRUE(run.err.startsWith(QStringLiteral("kal02700-host: sem o número de série da impressora fiscal (")
                                           + c.why))
                << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(QStringLiteral("informe --nrserieecf ou --printer com uma memória de "
                                                        "impressora legível.")))
                << run.err.toStdString();
            EXPECT_FALSE(QFile::exists(m_dbFile)) << "refused before the database is opened";
        }
    }
    // A serial longer than twenty characters in the memory is refused as
    // --nrserieecf refuses it, never cut to another printer's.
    const QString longSerial = m_dir.filePath(QStringLiteral("serie-longa.json"));
    QFile longFile(longSerial);
    ASSERT_TRUE(longFile.open(QIODevice::WriteOnly));
    longFile.write(R"({"serial": "BE091010100011223344X", "model": "FS-700"})");
    longFile.close();
    const HostRun tooLong = host({"--db", m_db, "--dtreducao", m_yesterday, "--automatico", "--printer", longSerial});
    EXPECT_EQ(tooLong.exitCode, 2) << tooLong.out.toStdString() << tooLong.err.toStdString();
    EXPECT_EQ(tooLong.err, QStringLiteral("kal02700-host: o número de série da memória da impressora "
                                          "\"BE091010100011223344X\" tem mais de 20 caracteres: confira a impressora "
                                          "ou informe --nrserieecf.\n"));
    EXPECT_FALSE(QFile::exists(m_dbFile));

    // The serial given on the command line is enough without a memory.
    const HostRun given = host({"--db", m_db, "--dtreducao", m_yesterday, "--nrserieecf", "BE091", "--screenshot",
                                m_dir.filePath(QStringLiteral("tela.png"))});
    EXPECT_EQ(given.exitCode, 1) << given.err.toStdString();
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("tela.png"))));
}

TEST_F(HostInstall, ALocalFileMissingOrNoSmallRegularFileStoresNothing)
{
    const QString praxumo = m_dir.filePath(QStringLiteral("PRAXUMO.CDS"));
    const QString parametros = m_dir.filePath(QStringLiteral("PARAMETROSKIV.CDS"));
    const struct {
        std::function<void()> prepare;
        QString err; // part of the standard error; empty: the module tells why
    } cases[] = {
        // Without the printer type the screen cannot tell how the printer works.
        {[&] { QFile::remove(praxumo); }, {}},
        // A FIFO would hold the call, a huge file fill the memory: refused by name.
        {[&] {
             QFile::remove(praxumo);
             ASSERT_EQ(::mkfifo(QFile::encodeName(praxumo).constData(), 0600), 0);
         },
         QStringLiteral("kal02700-host: arquivo local recusado: %1 não é um arquivo comum (é um FIFO (pipe)).")
             .arg(praxumo)},
        {[&] { QFile::resize(parametros, 48 * 1024 * 1024); },
         QStringLiteral("kal02700-host: arquivo local recusado: %1 tem 48,0 MB; o limite é 4,0 MB.").arg(parametros)},
    };
    for (const auto &c : cases) {
        QFile::remove(praxumo);
        QFile::remove(m_dbFile);
        writeLocalFiles(QStringLiteral("18"), QStringLiteral("S"));
        c.prepare();
        const HostRun run = host(
            {"--db", m_db, "--dtreducao", m_yesterday, "--automatico", "--printer", writePrinter(m_yesterday)});
        EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
        if (!c.err.isEmpty()) {
            EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
            EXPECT_FALSE(QFile::exists(m_dbFile)) << "refused before the database is opened";
        } else {
            EXPECT_FALSE(run.out.isEmpty() && run.err.isEmpty()) << "the module says why";
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM REDUCAOZ").toInt(), 0);
        }
    }
}

TEST_F(HostInstall, AutomaticWithoutMatchingFiguresStoresNothing)
{
    writeLocalFiles(QStringLiteral("18"), QStringLiteral("N"));
    // The printer's last reduction is of another day.
    HostRun run = host(
        {"--db", m_db, "--dtreducao", m_yesterday, "--automatico", "--printer", writePrinter(m_beforeYesterday)});
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REDUCAOZ").toInt(), 0);

    // A printer type without pre-fill never stores on its own.
    writeLocalFiles(QStringLiteral("00"), QStringLiteral("N"));
    run = host({"--db", m_db, "--dtreducao", m_yesterday, "--automatico", "--printer", writePrinter(m_yesterday)});
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REDUCAOZ").toInt(), 0);
}

} // namespace

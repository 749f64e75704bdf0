// The nightly job as a store's script sees it: the exit status and the output
// of kal02700-host, on both databases, when the day is stored, when it is
// not, when an argument is bad, when the display does not answer, when a wait
// does not end, when the disk is full, and that no password ever shows.
#include "HostInstall.h"
#include "ConnectionString.h"
#include "TcpRelay.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>
#include <unistd.h>

namespace {

// A run that waits on something that does not come ends within this bound:
// the limits the test's connection strings give, and room for a loaded machine.
constexpr qint64 BoundMs = 30000;

// Short limits for the tests' PostgreSQL sessions, through the connection string.
const QString ShortLimits = QStringLiteral(
    "lock_timeout=1s&statement_timeout=2s&idle_in_transaction_session_timeout=2s&connect_timeout=5&sslmode=disable");

struct Timed {
    HostRun run;
    qint64 ms = 0;
};

std::string shown(const HostRun &run)
{
    return ("exit " + QString::number(run.exitCode) + "\nout: " + run.out + "\nerr: " + run.err).toStdString();
}

// Every line on the standard error is the host's own, in Portuguese (or the
// usage after a bad argument), never a driver's raw line.
void expectOnlyHostLines(const HostRun &run)
{
    for (const QString &line : run.err.split(u'\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith(QStringLiteral("kal02700-host: ")) || line.startsWith(QStringLiteral("Uso: "))
                    || line.startsWith(QStringLiteral("    ")))
            << shown(run);
    for (const char *raw : {"Unable to", "WARNING", "NOTICE", "QSql", "QPSQL", "qt.qpa", "database is locked"})
        EXPECT_FALSE(run.out.contains(QLatin1String(raw)) || run.err.contains(QLatin1String(raw))) << raw << "\n"
                                                                                                   << shown(run);
}

// The reference printer's CAT-52 file name of the day for printer
// BE091010100011223344 of brand ACME: day, month and year - 2000 in 0-9A-Z.
QString cat52Name(const QDate &day)
{
    auto digit = [](int v) { return QChar(v < 10 ? u'0' + v : u'A' + (v - 10)); };
    return QStringLiteral("ACM23344.") + digit(day.day()) + digit(day.month()) + digit(day.year() - 2000);
}

class NightlyJobTest : public HostInstall {
protected:
    int stored(const QString &day)
    {
        return db.count(QStringLiteral("SELECT COUNT(*) FROM REDUCAOZ WHERE DTREDUCAOZ = '%1'")
                            .arg(QDate::fromString(day, QStringLiteral("dd/MM/yyyy")).toString(Qt::ISODate)));
    }
    int files() { return db.count(QStringLiteral("SELECT COUNT(*) FROM ARQCAT52")); }

    // The suite's PostgreSQL database under other credentials, port or limits.
    QString postgres(const QString &userInfo, int port, const QString &query = {}) const
    {
        const ConnectionString cs = ConnectionString::parse(db.connectionString());
        // One pass: the credentials' own "%XX" must not be taken for places.
        return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3%4")
            .arg(userInfo, QString::number(port), cs.databaseName(), query.isEmpty() ? QString() : u'?' + query);
    }
    int serverPort() const { return ConnectionString::parse(db.connectionString()).port(); }

    Timed timed(const QStringList &arguments)
    {
        QElapsedTimer timer;
        timer.start();
        Timed result{run(arguments), 0};
        result.ms = timer.elapsed();
        return result;
    }

    QStringList call(const QString &connection, const QString &day)
    {
        QStringList arguments = automaticCall(QStringLiteral("001"), day, writePrinter(day));
        arguments[1] = connection;
        return arguments;
    }

    // One table missing: created, and the server's notices on the tables
    // already there ("relation ... already exists, skipping") stay off the console.
    void expectMissingTableCreated(const QString &description)
    {
        db.exec(QStringLiteral("DROP TABLE MOVCAIXA"));
        const HostRun created = run({"--db", db.connectionString(), "--init-db"});
        EXPECT_EQ(created.exitCode, 0);
        EXPECT_EQ(created.out, QStringLiteral("Tabelas criadas em %1.\n").arg(description));
        EXPECT_EQ(created.err, QString()) << shown(created);
    }

    void expectSqliteWaitGivenUp()
    {
        // Another writer holds the file: the save waits its 5 s and gives up.
        db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        const Timed locked = timed(call(db.connectionString(), text(yesterday)));
        db.exec(QStringLiteral("ROLLBACK"));
        EXPECT_EQ(locked.run.exitCode, 1) << shown(locked.run);
        EXPECT_LT(locked.ms, BoundMs);
        EXPECT_EQ(stored(text(yesterday)), 0);
        if (!locked.run.err.isEmpty()) { // the module's reason, when it gives one, names the wait
            EXPECT_TRUE(locked.run.err.contains(QStringLiteral("ocupado"))) << shown(locked.run);
        }
        expectOnlyHostLines(locked.run);
    }

    // Until the server has ended every other session of the database.
    void waitForSessionsToEnd()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < BoundMs
               && db.count(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                                          "AND datname = current_database()"))
                      > 0)
            QThread::msleep(50);
    }
};

TEST_F(NightlyJobTest, TheExitStatusAndOutputTellStoredNotStoredBadArgumentsAndNoDisplay)
{
    // DISPLAY names an X server that is not there: only the screen needs one.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4917"));
    const QString description = ConnectionString::parse(db.connectionString()).description();
    const QString badConnection = TestDb::isPostgres() ? postgres(QStringLiteral("kal:kaltest"), 99999)
                                                       : QStringLiteral("sqlite:");
    const QString png = dir.filePath(QStringLiteral("tela.png"));
    const QString printer = writePrinter(text(yesterday));

    expectMissingTableCreated(description);

    const struct {
        QStringList arguments;
        int exitCode;
        QString out; // the whole standard output
        QString err; // part of the standard error; empty: nothing there
        int storedYesterday;
    } steps[] = {
        {{"--db", db.connectionString(), "--init-db"},
         0,
         QStringLiteral("As tabelas já existem em %1; nada foi alterado.\n").arg(description),
         {},
         0},
        {automaticCall("001", text(yesterday), printer), 0, "Dados gravados corretamente.\n", {}, 1},
        // The same day again: refused at the opening, this call stored nothing.
        {automaticCall("001", text(yesterday), printer), 1,
         QStringLiteral("A Redução Z de %1 do caixa 001 (ECF 001) já está gravada.\n").arg(text(yesterday)),
         QStringLiteral("kal02700-host: A Redução Z de %1 do caixa 001 (ECF 001) já está gravada.\n")
             .arg(text(yesterday)),
         1},
        // The printer's last Z reduction is of another day.
        {automaticCall("001", text(today), printer), 1, {}, {}, 1},
        {QStringList{"--db", db.connectionString(), "--dtreducao", text(today), "--nrserieecf", "BE091010100011223344",
                     "--screenshot", png},
         1,
         {},
         {},
         1},
        {QStringList{"--db", db.connectionString(), "--dtreducao", text(today)},
         2,
         {},
         "não há tela para mostrar a Redução Z (o servidor de tela de DISPLAY=:4917 não responde). Sem tela, use "
         "--automatico ou --screenshot",
         1},
        {QStringList{"--db", badConnection, "--automatico"}, 2, {}, "kal02700-host: --db: ", 1},
        // A password's "?" left unencoded: what follows it is not named.
        {QStringList{"--db", "postgresql://kal:Xy7?Zq9Hidden=1@127.0.0.1/kal", "--automatico"},
         2,
         {},
         "kal02700-host: --db: A conexão PostgreSQL tem um parâmetro desconhecido depois de '?'",
         1},
    };
    for (const auto &step : steps) {
        const HostRun run = this->run(step.arguments);
        SCOPED_TRACE(step.arguments.join(u' ').toStdString());
        EXPECT_EQ(run.exitCode, step.exitCode) << shown(run);
        if (!step.out.isEmpty()) {
            EXPECT_EQ(run.out, step.out) << shown(run);
        }
        if (step.err.isEmpty() && step.exitCode == 0) {
            EXPECT_EQ(run.err, QString()) << shown(run);
        } else if (!step.err.isEmpty()) {
            EXPECT_TRUE(run.err.contains(step.err)) << shown(run);
        }
        for (const char *secret : {"kaltest", "Zq9Hidden", "Xy7"})
            EXPECT_FALSE((run.out + run.err).contains(QLatin1String(secret))) << "the password shows: " << shown(run);
        expectOnlyHostLines(run);
        EXPECT_EQ(stored(text(yesterday)), step.storedYesterday);
    }
    EXPECT_EQ(stored(text(today)), 0);
    EXPECT_EQ(QImage(png).size(), QSize(701, 524));
}

TEST_F(NightlyJobTest, AWaitThatDoesNotEndIsGivenUpWithinTheBound)
{
    if (!TestDb::isPostgres()) {
        expectSqliteWaitGivenUp();
        return;
    }
    if (TestDb::isOdbc())
        GTEST_SKIP() << "the session limits, the answer watch and a relay in between are those of the native "
                        "PostgreSQL connection; through ODBC the SQLite wait above is checked";
    const QString direct = postgres(QStringLiteral("kal:kaltest"), serverPort(), ShortLimits);
    auto holdLock = [this](const char *table) {
        db.admin().beginTrans();
        db.exec(QStringLiteral("LOCK TABLE %1 IN SHARE MODE").arg(QLatin1String(table)));
    };

    // 1. Another session keeps the Z reductions locked: the save gives up.
    holdLock("REDUCAOZ");
    const Timed lockedSave = timed(call(direct, text(yesterday)));
    db.admin().rollbackTrans();
    EXPECT_EQ(lockedSave.run.exitCode, 1) << shown(lockedSave.run);
    EXPECT_LT(lockedSave.ms, BoundMs);
    EXPECT_EQ(stored(text(yesterday)), 0);
    if (!lockedSave.run.err.isEmpty()) {
        EXPECT_TRUE(lockedSave.run.err.contains(QStringLiteral("bloqueio"))) << shown(lockedSave.run);
    }

    // 2. The network stops carrying packets while the tax lines are sent:
    //    the host gives up on the server's answer, the server ends the
    //    session left inside its transaction, and nothing of the day stays.
    {
        TcpRelay relay(quint16(serverPort()), "IMPOSTOREDZ");
        ASSERT_NE(relay.port(), 0);
        const Timed stalledSave = timed(
            call(postgres(QStringLiteral("kal:kaltest"), relay.port(), ShortLimits), text(yesterday)));
        EXPECT_TRUE(relay.stalled());
        EXPECT_EQ(stalledSave.run.exitCode, 1) << shown(stalledSave.run);
        EXPECT_LT(stalledSave.ms, BoundMs);
        if (!stalledSave.run.err.isEmpty()) {
            EXPECT_TRUE(stalledSave.run.err.contains(QStringLiteral("Sem resposta do servidor"), Qt::CaseInsensitive))
                << shown(stalledSave.run);
        }
        waitForSessionsToEnd();
        EXPECT_EQ(stored(text(yesterday)), 0);
        EXPECT_EQ(db.count(QStringLiteral("SELECT COUNT(*) FROM IMPOSTOREDZ")), 0);
    }

    // 3. The CAT-52 files are locked: the day is stored (exit 0, no retry),
    //    and the line says which wait kept its file out.
    holdLock("ARQCAT52");
    const Timed lockedFile = timed(call(direct, text(yesterday)));
    db.admin().rollbackTrans();
    EXPECT_EQ(lockedFile.run.exitCode, 0) << shown(lockedFile.run);
    EXPECT_LT(lockedFile.ms, BoundMs);
    EXPECT_EQ(
        lockedFile.run.err,
        QStringLiteral("kal02700-host: A Redução Z foi gravada, mas o arquivo Cat-52 não foi gravado: tempo esgotado à "
                       "espera de um bloqueio (lock_timeout de 1 s): outra sessão está usando os mesmos dados no "
                       "banco de dados. Tente novamente.\n"));
    EXPECT_EQ(stored(text(yesterday)), 1);

    // 4. The network stops while the CAT-52 file is stored: the same.
    {
        TcpRelay relay(quint16(serverPort()), "ARQCAT52");
        const Timed stalledFile = timed(
            call(postgres(QStringLiteral("kal:kaltest"), relay.port(), ShortLimits), text(today)));
        EXPECT_TRUE(relay.stalled());
        EXPECT_EQ(stalledFile.run.exitCode, 0) << shown(stalledFile.run);
        EXPECT_LT(stalledFile.ms, BoundMs);
        EXPECT_TRUE(stalledFile.run.err.startsWith(QStringLiteral(
            "kal02700-host: A Redução Z foi gravada, mas o arquivo Cat-52 não foi gravado: sem resposta do "
            "servidor do banco de dados em 7 s: a rede ou o servidor parou de responder")))
            << shown(stalledFile.run);
        EXPECT_EQ(stored(text(today)), 1);
        waitForSessionsToEnd();
    }
    EXPECT_EQ(files(), 0);
    EXPECT_EQ(db.count(QStringLiteral("SELECT COUNT(*) FROM IMPOSTOREDZ")), 4) << "two days, two tax lines each";
    for (const Timed *t : {&lockedSave, &lockedFile})
        expectOnlyHostLines(t->run);
}

TEST_F(NightlyJobTest, ACommitWhoseAnswerIsLostEndsAsTheServerKeptIt)
{
    if (!TestDb::isPostgres() || TestDb::isOdbc())
        GTEST_SKIP() << "the answer watch and a relay in between are those of the native PostgreSQL connection";
    const QString line = QStringLiteral("kal02700-host: Não foi possível saber se a Redução Z de %1 foi gravada: "
                                        "confira antes de repetir.\n");
    auto through = [&](const TcpRelay &relay) {
        return postgres(QStringLiteral("kal:kaltest"), relay.port(), ShortLimits);
    };
    const QDate days[] = {today.addDays(-4), today.addDays(-3), today.addDays(-2), today.addDays(-1)};
    // relay: (forward the COMMIT, its n-th time, every session stops).
    const struct {
        TcpRelay::Stall stall;
        int exitCode;
        bool dayStored;
        int files;
        QString err; // %1 the day
    } cases[] = {
        // The COMMIT reaches the server, its answer is lost, a new session
        // finds the day: a good save, with its CAT-52 file.
        {{true, 1, false}, 0, true, 1, {}},
        // The same, and the server cannot be reached again: nobody can tell.
        {{true, 1, true}, 3, true, 0, line},
        // The COMMIT never reaches the server: the day is not stored.
        {{false, 1, false},
         1,
         false,
         0,
         QStringLiteral("kal02700-host: Os dados não foram gravados no sistema. Sem "
                        "resposta do servidor do banco de dados em 7 s")},
        // The CAT-52 file's COMMIT answer lost: a new session finds it stored.
        {{true, 2, false}, 0, true, 1, {}},
    };
    int files = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        const QString day = text(days[i]);
        SCOPED_TRACE(day.toStdString());
        Timed t;
        {
            // The relay goes before the wait for the server's sessions: it
            // holds the stopped one open.
            TcpRelay relay(quint16(serverPort()), "COMMIT", c.stall);
            t = timed(call(through(relay), day));
            EXPECT_TRUE(relay.stalled());
        }
        EXPECT_EQ(t.run.exitCode, c.exitCode) << shown(t.run);
        EXPECT_LT(t.ms, BoundMs);
        if (c.err.isEmpty()) {
            EXPECT_EQ(t.run.err, QString()) << shown(t.run);
            EXPECT_EQ(t.run.out, QStringLiteral("Dados gravados corretamente.\n"));
        } else {
            EXPECT_TRUE(t.run.err.startsWith(c.err.contains(QLatin1String("%1")) ? c.err.arg(day) : c.err))
                << shown(t.run);
        }
        waitForSessionsToEnd();
        EXPECT_EQ(stored(day), c.dayStored ? 1 : 0);
        files += c.files;
        EXPECT_EQ(this->files(), files);
        expectOnlyHostLines(t.run);
    }
    // Once the server answers again, the day that nobody could tell about is
    // found stored and gets its missing CAT-52 file.
    const HostRun rerun = run(call(db.connectionString(), text(days[1])));
    EXPECT_EQ(rerun.exitCode, 1) << shown(rerun);
    EXPECT_EQ(rerun.err, QStringLiteral("kal02700-host: A Redução Z de %1 já estava gravada; o arquivo Cat-52 que "
                                        "faltava foi gravado.\n")
                             .arg(text(days[1])));
    EXPECT_EQ(this->files(), files + 1);
}

TEST_F(NightlyJobTest, AServerSilentRightAfterTheLoginIsGivenUpByTheHostAndTheLedger)
{
    if (!TestDb::isPostgres())
        GTEST_SKIP() << "SQLite is a local file: no server to fall silent";
    const bool odbc = TestDb::isOdbc();
    const QString day = text(yesterday);
    const QStringList period{"--de", day, "--ate", day};
    // Through ODBC the driver's own first statement; the default limits
    // there (10 s to connect, 35 s for an answer), so only the host runs.
    const QByteArray firstStatement = odbc ? "extra_float_digits" : "SELECT version()";
    const QString odbcPort = ConnectionString::parse(db.connectionString()).odbcAttribute(QStringLiteral("Port"));
    const quint16 port = odbc ? quint16(odbcPort.toUInt()) : quint16(serverPort());
    for (const bool ledger : {false, true}) {
        if (ledger && odbc)
            continue;
        // The login goes through; the driver's first statement after it,
        // and all that follows, are carried no more.
        TcpRelay relay(port, firstStatement);
        const QString through = odbc ? QString(db.connectionString())
                                           .replace(QStringLiteral("Port=") + odbcPort,
                                                    QStringLiteral("Port=%1").arg(relay.port()))
                                     : postgres(QStringLiteral("kal:kaltest"), relay.port(), ShortLimits);
        HostRun run;
        if (ledger) {
            const ProcessRun audit = installation.runLedger(QStringList{"auditar", "--db", through} + period);
            run = {audit.exitCode, QString::fromUtf8(audit.out), QString::fromUtf8(audit.err)};
        } else {
            run = this->run(call(through, day));
        }
        SCOPED_TRACE(ledger ? "kal02700-fiscal auditar" : "kal02700-host --automatico");
        EXPECT_TRUE(relay.stalled());
        EXPECT_EQ(run.exitCode, 1) << shown(run);
        // connect_timeout and the answer limit (statement_timeout and 5 s).
        EXPECT_TRUE(run.err.contains(QStringLiteral("Sem resposta do servidor do banco de dados em %1 s ao abrir a "
                                                    "sessão (conexão, login e comandos iniciais)")
                                         .arg(odbc ? 45 : 12)))
            << shown(run);
        EXPECT_FALSE((run.out + run.err).contains(QStringLiteral("kaltest"))) << shown(run);
        if (!ledger)
            expectOnlyHostLines(run);
    }
    EXPECT_EQ(stored(day), 0);
}

TEST_F(NightlyJobTest, ACommitStillRunningOnTheServerIsWaitedForOrEndedBeforeTheDayIsRead)
{
    if (!TestDb::isPostgres() || TestDb::isOdbc())
        GTEST_SKIP() << "short limits need a postgresql:// string; through ODBC the answer limit is 35 s";
    // The commit runs a deferred trigger for 20 s, longer than the 7 s the
    // host waits for its answer; the statement limit does not end it.
    db.exec(QStringLiteral("CREATE FUNCTION kal_commit_lento() RETURNS trigger LANGUAGE plpgsql AS $$ "
                           "DECLARE fim timestamptz := clock_timestamp() + interval '20 s'; BEGIN "
                           "WHILE clock_timestamp() < fim LOOP BEGIN PERFORM pg_sleep(0.2); "
                           "EXCEPTION WHEN query_canceled THEN NULL; END; END LOOP; RETURN NULL; END $$"));
    db.exec(QStringLiteral("CREATE CONSTRAINT TRIGGER kal_commit_lento AFTER INSERT ON REDUCAOZ DEFERRABLE "
                           "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION kal_commit_lento()"));
    const QString day = text(yesterday);
    const HostRun run = this->run(call(postgres(QStringLiteral("kal:kaltest"), serverPort(), ShortLimits), day));
    // Once the commit is over, whichever way, the day must be as the run said.
    waitForSessionsToEnd();
    const int stored = this->stored(day);
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1 || run.exitCode == 3) << shown(run);
    if (run.exitCode == 0) {
        EXPECT_EQ(stored, 1) << shown(run);
    }
    if (run.exitCode == 1) {
        EXPECT_EQ(stored, 0) << "the run said not stored and the day is there:\n" << shown(run);
    }
    expectOnlyHostLines(run);
    db.exec(QStringLiteral("DROP TRIGGER kal_commit_lento ON REDUCAOZ"));
    db.exec(QStringLiteral("DROP FUNCTION kal_commit_lento()"));
}

TEST_F(NightlyJobTest, ACat52FileThatCannotBeWrittenLeavesTheDayStoredAndSaysSo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a full disk needs a small tmpfs, which only root may mount; not run as root";
    const QString full = dir.filePath(QStringLiteral("cheio"));
    ASSERT_TRUE(QDir().mkpath(full));
    if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=64k", "tmpfs", full}) != 0)
        GTEST_SKIP() << "mount -t tmpfs refused here (no privilege in this container)";
    struct Unmount {
        QString path;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
    } unmount{full};
    {
        QFile filler(full + QStringLiteral("/ocupado"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        filler.write(QByteArray(128 * 1024, 'x')); // more than fits
    }
    const QString printer = writePrinter(text(yesterday));
    QFile memory(printer);
    ASSERT_TRUE(memory.open(QIODevice::ReadOnly));
    const QByteArray json = memory.readAll().replace("\"cat52\"", "\"" + QFile::encodeName(full) + "\"");
    memory.close();
    ASSERT_TRUE(memory.open(QIODevice::WriteOnly | QIODevice::Truncate));
    memory.write(json);
    memory.close();

    const HostRun run = this->run(automaticCall(QStringLiteral("001"), text(yesterday), printer));
    EXPECT_EQ(run.exitCode, 0) << shown(run);
    EXPECT_EQ(run.err,
              QStringLiteral("kal02700-host: A Redução Z foi gravada, mas o arquivo Cat-52 não foi gravado: não foi "
                             "possível gravar o arquivo CAT-52 %1/%2: disco cheio.\n")
                  .arg(full, cat52Name(yesterday)));
    EXPECT_EQ(stored(text(yesterday)), 1);
    EXPECT_EQ(files(), 0);
    EXPECT_EQ(QDir(full).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ocupado")})
        << "no temporary file left on the full disk";
}

TEST_F(NightlyJobTest, APasswordWithBlanksAtSignsBracesOrEncodingNeverShows)
{
    if (!TestDb::isPostgres() || TestDb::isOdbc())
        GTEST_SKIP() << "a password in the URL needs the native PostgreSQL connection; ODBC and unreachable servers "
                        "are in test_packages_host";
    // A role of the suite's own whose password holds a blank, "@", ":", "}}" and "%".
    const QString role = QStringLiteral("kal_senha_%1").arg(QCoreApplication::applicationPid());
    db.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    db.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pa ss@w:rd}}%x'").arg(role));
    db.exec(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(role));
    const int port = serverPort();
    const struct {
        QString userInfo;
        bool initDb;
        int exitCode;
        QString out;
    } cases[] = {
        // Encoded as a URL should be.
        {role + QStringLiteral(":pa%20ss%40w%3Ard%7D%7D%25x"), true, 0,
         QStringLiteral("As tabelas já existem em %1; nada foi alterado.\n")
             .arg(ConnectionString::parse(db.connectionString()).description())},
        // Only "%" encoded: the last "@" ends the credentials.
        {role + QStringLiteral(":pa ss@w:rd}}%25x"), false, 0, QStringLiteral("Dados gravados corretamente.\n")},
        // A wrong password is refused in Portuguese, without showing either.
        {role + QStringLiteral(":pa%20ss%40w%3Ard%7D%7D%25y"), true, 1, {}},
    };
    for (const auto &c : cases) {
        const QString connection = postgres(c.userInfo, port);
        const HostRun run = this->run(c.initDb ? QStringList{"--db", connection, "--init-db"}
                                               : call(connection, text(yesterday)));
        EXPECT_EQ(run.exitCode, c.exitCode) << shown(run);
        if (!c.out.isEmpty()) {
            EXPECT_EQ(run.out, c.out);
        }
        if (c.exitCode == 1) {
            EXPECT_TRUE(run.err.contains(QStringLiteral("Usuário ou senha do banco de dados recusados.")))
                << shown(run);
        }
        for (const char *piece : {"pa ss", "pa%20ss", "ss@w", "w:rd", "rd}}", "%25", "%40", "%7D"})
            EXPECT_FALSE((run.out + run.err).contains(QLatin1String(piece))) << piece << "\n" << shown(run);
        expectOnlyHostLines(run);
    }
    EXPECT_EQ(stored(text(yesterday)), 1);
    db.exec(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1").arg(role));
    db.exec(QStringLiteral("DROP ROLE %1").arg(role));
}

} // namespace

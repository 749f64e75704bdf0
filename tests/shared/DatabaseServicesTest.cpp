// Connection string, session set-up and the operator's wording of database
// errors, which must never show a password.
#include "AdoConnection.h"
#include "Exception.h"
#include "SharedServicesHost.h"
#include <QLabel>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
const char *const pgString = "postgresql://kal:S3cr3tPw@dbhost:5432/kal";

EDatabaseError pgError(const QString &state, const QString &databaseText = "ERROR: detail of the server",
                       EDatabaseError::Kind kind = EDatabaseError::Kind::Statement)
{
    return EDatabaseError("Erro ao executar comando", state, "Unable to execute statement", databaseText, kind);
}

QString firstLine(const QString &text)
{
    return text.section('\n', 0, 0);
}

QVariant pragma(AdoConnection &connection, const QString &name)
{
    QSqlQuery query(connection.database());
    if (!query.exec("PRAGMA " + name) || !query.next())
        return {};
    return query.value(0);
}
} // namespace

TEST(ConnectionString, IsWhatTheHostConfigured)
{
    SharedServicesHost::setConnectionString(pgString);
    EXPECT_EQ(_GetStringConexKiv(""), pgString);
    SharedServicesHost::setConnectionString("sqlite:/tmp/kal.db");
    EXPECT_EQ(_GetStringConexKiv(""), "sqlite:/tmp/kal.db");
    SharedServicesHost::setConnectionString("");
}

TEST(ADOExceptionMessage, NamesThePostgreSqlCauseThenTheServerText)
{
    AdoConnection connection("adcTeste");
    connection.setConnectionString(pgString);
    const QList<QPair<QString, QString>> cases = {
        {"23505", "Registro duplicado"},
        {"23503", "chave estrangeira"},
        {"23502", "Campo obrigatório"},
        {"23514", "Valor não permitido"},
        {"22001", "maior que o tamanho do campo"},
        {"42P01", "Tabela não encontrada"},
        {"08006", "A conexão com o banco de dados caiu durante a operação."},
        {"57P01", "encerrada pelo servidor"},
        {"40P01", "Conflito com outra transação"},
        {"XX000", "Erro no banco de dados."},
    };
    for (const auto &[state, cause] : cases) {
        const QString text = ADOExceptionMessage(pgError(state), connection, "");
        EXPECT_TRUE(firstLine(text).contains(cause)) << qPrintable(state + ": " + text);
        EXPECT_EQ(text.section('\n', 1), "ERROR: detail of the server") << qPrintable(state);
    }
    // No code at all: the kind of the error decides.
    const QString refused = ADOExceptionMessage(EDatabaseError("Não foi possível conectar ao banco de dados", "", "",
                                                               "could not connect to server",
                                                               EDatabaseError::Kind::Connection),
                                                connection, "");
    EXPECT_EQ(firstLine(refused), QString::fromUtf8("Não foi possível conectar ao banco de dados."));
    // The same code on a connection being made is one that could not be made;
    // the server's quoting of the statement never follows.
    EXPECT_EQ(
        firstLine(ADOExceptionMessage(pgError("08006", "ERROR: x", EDatabaseError::Kind::Connection), connection, "")),
        QString::fromUtf8("Não foi possível conectar ao banco de dados."));
    const QString quoted = ADOExceptionMessage(
        pgError("42601", "ERROR: syntax error at or near \"SELEC\"\nLINE 1: PREPARE qpsqlpstmt_1 AS SELEC 1"),
        connection, "");
    EXPECT_EQ(quoted.section('\n', 1), "ERROR: syntax error at or near \"SELEC\"") << qPrintable(quoted);

    // Before it connects, an ODBC string is told by the driver it names: a
    // refused login reads as on the native driver.
    AdoConnection odbc("adcOdbc");
    odbc.setConnectionString("odbc:Driver={PostgreSQL Unicode};Server=dbhost;Database=kal;Uid=kal;Pwd=S3cr3tPw");
    const QString login = ADOExceptionMessage(EDatabaseError("Não foi possível conectar ao banco de dados", "", "",
                                                             "FATAL: password authentication failed for user \"kal\"",
                                                             EDatabaseError::Kind::Connection),
                                              odbc, "");
    EXPECT_EQ(firstLine(login), QString::fromUtf8("Usuário ou senha do banco de dados recusados."));
}

TEST(ADOExceptionMessage, NamesTheSqliteCauseByExtendedCode)
{
    AdoConnection connection("adcTeste");
    connection.setConnectionString("sqlite:/tmp/never-opened.db");
    auto causeOf = [&](const QString &code, const QString &text) {
        return firstLine(ADOExceptionMessage(EDatabaseError("Erro", code, "", text), connection, ""));
    };
    EXPECT_TRUE(causeOf("2067", "UNIQUE constraint failed: REDUCAOZ.CDFILIAL").startsWith("Registro duplicado"));
    EXPECT_TRUE(causeOf("1555", "UNIQUE constraint failed: REDUCAOZ.CDFILIAL").startsWith("Registro duplicado"));
    EXPECT_TRUE(causeOf("787", "FOREIGN KEY constraint failed").contains("chave estrangeira"));
    EXPECT_TRUE(causeOf("1", "no such table: REDUCAOZ").startsWith(QString::fromUtf8("Tabela não encontrada")));
    EXPECT_EQ(causeOf("1", "near \"SELEC\": syntax error"), "Erro no banco de dados.");
    EXPECT_TRUE(causeOf("5", "database is locked").contains("ocupado"));
    EXPECT_TRUE(causeOf("517", "database is locked").contains("ocupado")); // SQLITE_BUSY_SNAPSHOT
    EXPECT_TRUE(causeOf("8", "attempt to write a readonly database").contains("somente para leitura"));
    EXPECT_TRUE(causeOf("13", "database or disk is full").startsWith("Disco cheio"));
    EXPECT_TRUE(causeOf("14", "unable to open database file").contains("abrir o arquivo"));
}

TEST(ADOExceptionMessage, FallsBackToTheDriverTextAndAddsTheComplement)
{
    AdoConnection connection("adcTeste");
    connection.setConnectionString(pgString);
    EXPECT_EQ(ADOExceptionMessage(EDatabaseError("msg", "XX000", "Unable to fetch row", ""), connection, ""),
              "Erro no banco de dados.\nUnable to fetch row");
    EXPECT_EQ(ADOExceptionMessage(EDatabaseError("Only the message"), connection, ""),
              "Erro no banco de dados.\nOnly the message");
    EXPECT_EQ(ADOExceptionMessage(pgError("XX000", "a\n  b"), connection, "setRedZ"),
              "Erro no banco de dados.\na b - setRedZ");
    // Any other error keeps its own words.
    const QString conversion = QString::fromUtf8("'12,x' não é um número válido");
    EXPECT_EQ(ADOExceptionMessage(EConvertError(conversion), connection, ""), conversion);
}

TEST(ADOExceptionMessage, NeverShowsAPassword)
{
    AdoConnection connection("adcTeste");
    connection.setConnectionString(pgString);
    const QString inServerText = ADOExceptionMessage(
        pgError("28P01", "FATAL: password authentication failed (tried S3cr3tPw)", EDatabaseError::Kind::Connection),
        connection, "");
    EXPECT_FALSE(inServerText.contains("S3cr3tPw")) << qPrintable(inServerText);
    EXPECT_TRUE(inServerText.startsWith(QString::fromUtf8("Usuário ou senha"))) << qPrintable(inServerText);

    const QString inOwnText = ADOExceptionMessage(Exception(QString("Falha em ") + pgString), connection, "");
    // The string itself is named by its description, never shown.
    EXPECT_EQ(inOwnText, "Falha em banco PostgreSQL kal em dbhost:5432");

    // A percent-encoded password may come back decoded.
    connection.setConnectionString("postgresql://kal:p%40ss%3Aw0rd@dbhost/kal");
    const QString decoded = ADOExceptionMessage(pgError("08001", "senha p@ss:w0rd recusada"), connection, "");
    EXPECT_FALSE(decoded.contains("p@ss:w0rd")) << qPrintable(decoded);

    // The host's string counts too, with ODBC braces around a ';'.
    AdoConnection unset("adcVazia");
    SharedServicesHost::setConnectionString("odbc:DSN=kal;UID=kal;PWD={se;cr}}et};");
    const QString odbc = ADOExceptionMessage(Exception("login se;cr}et refused"), unset, "");
    SharedServicesHost::setConnectionString("");
    EXPECT_FALSE(odbc.contains("se;cr}et")) << qPrintable(odbc);
}

TEST(SetADODBSession, PreparesASqliteSessionAfterConnect)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AdoConnection connection("adcSessao");
    connection.setConnectionString("sqlite:" + dir.filePath("kal.db"));
    connection.afterConnect = [](AdoConnection &c) { SetADODBSession(c); };
    connection.setConnected(true);
    ASSERT_TRUE(connection.connected());
    EXPECT_EQ(pragma(connection, "foreign_keys").toInt(), 1);
    EXPECT_EQ(pragma(connection, "busy_timeout").toInt(), 5000);
    EXPECT_EQ(pragma(connection, "journal_mode").toString().toLower(), "wal");
}

TEST(TryConnect, OpensTheConnectionAndSwallowsAFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AdoConnection good("adcBoa");
    good.setConnectionString("sqlite:" + dir.filePath("kal.db"));
    TryConnect(good);
    EXPECT_TRUE(good.connected());

    AdoConnection bad("adcRuim");
    bad.setConnectionString("nada:de:conexao");
    EXPECT_NO_THROW(TryConnect(bad));
    EXPECT_FALSE(bad.connected());
}

TEST(Trad, LeavesThePortugueseCaptionsAsDesigned)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *title = new QLabel(QString::fromUtf8("Atualiza Redução Z"));
    auto *heading = new QLabel(QString::fromUtf8("Isento ICMS  (I1)"));
    layout->addWidget(title);
    layout->addWidget(heading);
    Trad(&form);
    EXPECT_EQ(title->text(), QString::fromUtf8("Atualiza Redução Z"));
    EXPECT_EQ(heading->text(), QString::fromUtf8("Isento ICMS  (I1)"));
    EXPECT_EQ(form.locale().language(), QLocale::Portuguese);
    EXPECT_EQ(form.locale().territory(), QLocale::Brazil);
    Trad(nullptr);
}

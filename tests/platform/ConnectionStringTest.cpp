// The connection string as the connection, the shared services and the host
// read it: what each form means, why a bad one is refused, and that no
// message ever carries its credentials.
#include "ConnectionString.h"
#include <gtest/gtest.h>

namespace {

using Kind = ConnectionString::Kind;

std::string text(const QString &value)
{
    return value.toStdString();
}

// One form of the string and what it reads as.
struct Form {
    QString input;
    Kind kind;
    QString description;
    QString host;
    int port;
    QString user;
    QString password;
    QString database;
    QStringList secrets; // among secrets()
};

void expectReadAs(const Form &c)
{
    const ConnectionString cs = ConnectionString::parse(c.input);
    SCOPED_TRACE(text(c.input));
    ASSERT_TRUE(cs.isValid()) << text(cs.error());
    EXPECT_EQ(cs.kind(), c.kind);
    EXPECT_EQ(cs.description(), c.description);
    EXPECT_EQ(cs.host(), c.host);
    EXPECT_EQ(cs.port(), c.port);
    EXPECT_EQ(cs.userName(), c.user);
    EXPECT_EQ(cs.password(), c.password);
    EXPECT_EQ(cs.databaseName(), c.database);
    for (const QString &secret : c.secrets)
        EXPECT_TRUE(cs.secrets().contains(secret)) << text(secret);
    for (const QString &secret : cs.secrets())
        EXPECT_FALSE(cs.description().contains(secret)) << text(secret);
    // Whatever quotes the string or its password comes out without them.
    const QString scrubbed = cs.scrub(QStringLiteral("falha em %1 com a senha %2").arg(c.input, c.password));
    for (const QString &secret : cs.secrets())
        EXPECT_FALSE(scrubbed.contains(secret)) << text(scrubbed);
    EXPECT_TRUE(scrubbed.contains(c.description)) << text(scrubbed);
}

TEST(ConnectionString, EachFormReadByItsOwnRules)
{
    const Form cases[] = {
        {"sqlite:/var/lib/kal/kal.db", Kind::SQLite, "arquivo SQLite /var/lib/kal/kal.db", {}, 5432, {}, {}, {}, {}},
        {"postgresql://kal:S3cr3t@db.loja:5433/kal",
         Kind::PostgreSQL,
         "banco PostgreSQL kal em db.loja:5433",
         "db.loja",
         5433,
         "kal",
         "S3cr3t",
         "kal",
         {"S3cr3t"}},
        // Percent-encoding everywhere, an IPv6 host, the default port, the short scheme.
        {"POSTGRES://k%C3%A1l:pa%20ss%40w%3Ard%7D%7D@[::1]/loja%20central",
         Kind::PostgreSQL,
         "banco PostgreSQL loja central em [::1]:5432",
         "::1",
         5432,
         QString::fromUtf8("kál"),
         "pa ss@w:rd}}",
         "loja central",
         {"pa%20ss%40w%3Ard%7D%7D", "pa ss@w:rd}}"}},
        // Unencoded: the credentials end at the last "@" before the host.
        {"postgresql://kal:p@ss w:rd@10.0.0.5/kal",
         Kind::PostgreSQL,
         "banco PostgreSQL kal em 10.0.0.5:5432",
         "10.0.0.5",
         5432,
         "kal",
         "p@ss w:rd",
         "kal",
         {"p@ss w:rd"}},
        {"postgresql://db/kal?user=k&password=x%26y&sslmode=require&lock_timeout=2s",
         Kind::PostgreSQL,
         "banco PostgreSQL kal em db:5432",
         "db",
         5432,
         "k",
         "x&y",
         "kal",
         {"x%26y", "x&y"}},
        // ODBC: braces keep ";", "}}" is "}"; the description names the source only.
        {"odbc:Driver={PostgreSQL Unicode};Server=db;Port=5432;Database=kal;Uid=kal;Pwd={se;cr}}et}",
         Kind::ODBC,
         "banco ODBC (Driver=PostgreSQL Unicode, Server=db, Port=5432, Database=kal)",
         {},
         5432,
         {},
         {},
         {},
         {"{se;cr}}et}", "se;cr}}et", "se;cr}et"}},
        {"odbc:kal", Kind::ODBC, "banco ODBC (DSN=kal)", {}, 5432, {}, {}, {}, {}},
    };
    for (const Form &c : cases)
        expectReadAs(c);
}

TEST(ConnectionString, AnOdbcAttributeReadsWithoutItsBraces)
{
    const ConnectionString odbc = ConnectionString::parse(
        QStringLiteral("odbc:Driver={PostgreSQL Unicode};Server=db;Uid=kal;Pwd={se;cr}}et}"));
    EXPECT_EQ(odbc.odbcAttribute(QStringLiteral("PWD")), QStringLiteral("se;cr}et"));
    EXPECT_EQ(odbc.odbcText(), QStringLiteral("Driver={PostgreSQL Unicode};Server=db;Uid=kal;Pwd={se;cr}}et}"));
}

TEST(ConnectionString, SecretsOfEachForm)
{
    const QPair<QString, QStringList> cases[] = {
        {"postgresql://kal:S3cr3tPw@dbhost:5432/kal", {"S3cr3tPw"}},
        {"postgresql://kal@dbhost/kal", {}},
        {"sqlite:/var/lib/kal/kal.db", {}},
        {"odbc:DSN=kal;Password=abc;UID=x", {"abc"}},
        {"odbc:DSN=kal;PWD=a&b;", {"a&b"}},
        {"postgresql://h/d?user=k&password=xy&sslmode=require", {"xy"}},
        {"postgresql://h:5432/d?application_name=a@b", {}},
        {"postgresql://kal:a%40b@h/d", {"a%40b", "a@b"}},
    };
    for (const auto &[input, secrets] : cases)
        EXPECT_EQ(ConnectionString::parse(input).secrets(), secrets) << text(input);
}

TEST(ConnectionString, SessionLimitsByDefaultAndFromTheQuery)
{
    const ConnectionString plain = ConnectionString::parse(QStringLiteral("postgresql://kal@db/kal"));
    EXPECT_EQ(plain.postgresqlConnectOptions(),
              QStringLiteral("connect_timeout=10 keepalives=1 keepalives_idle=10 keepalives_interval=5 "
                             "keepalives_count=3 tcp_user_timeout=30000 options='-c lock_timeout=15s "
                             "-c statement_timeout=30s -c idle_in_transaction_session_timeout=30s'"));
    EXPECT_EQ(plain.milliseconds(QStringLiteral("lock_timeout")), 15000);
    EXPECT_EQ(plain.answerTimeoutMs(), 35000);

    const ConnectionString tuned = ConnectionString::parse(QStringLiteral(
        "postgresql://kal@db/kal?lock_timeout=500&statement_timeout=2min&connect_timeout=3&sslmode=disable"
        "&idle_in_transaction_session_timeout=1h&keepalives=0"));
    ASSERT_TRUE(tuned.isValid()) << text(tuned.error());
    EXPECT_EQ(tuned.milliseconds(QStringLiteral("lock_timeout")), 500);
    EXPECT_EQ(tuned.milliseconds(QStringLiteral("connect_timeout")), 3000);
    EXPECT_EQ(tuned.answerTimeoutMs(), 125000);
    EXPECT_EQ(tuned.postgresqlConnectOptions(),
              QStringLiteral("connect_timeout=3 keepalives=0 keepalives_idle=10 keepalives_interval=5 "
                             "keepalives_count=3 tcp_user_timeout=30000 sslmode=disable options='-c lock_timeout=500 "
                             "-c statement_timeout=2min -c idle_in_transaction_session_timeout=1h'"));
    // No statement limit: no answer limit either.
    EXPECT_EQ(ConnectionString::parse(QStringLiteral("postgresql://db/kal?statement_timeout=0")).answerTimeoutMs(), 0);
}

TEST(ConnectionString, ABadStringIsRefusedWithoutQuotingItsCredentials)
{
    const struct {
        QString input;
        QString error; // part of error()
    } cases[] = {
        {"", "não informada"},
        {"sqlite:", "Falta o arquivo"},
        {"mysql://kal:S3cr3tX@db/kal", "Tipo de conexão desconhecido"},
        {"postgresql://kal:S3cr3tX@db:99999/kal", "Porta inválida"},
        {"postgresql://kal:S3cr3tX@db:abc/kal", "Porta inválida"},
        {"postgresql://kal:S3cr3tX@db:0/kal", "Porta inválida"},
        {"postgresql://kal:S3cr3tX@db:/kal", "Porta inválida"},
        {"postgresql://kal:S3cr3tX@/kal", "Falta o servidor"},
        {"postgresql://kal:S3cr3tX@db,db2/kal", "Nome do servidor inválido"},
        {"postgresql://kal:S3cr3tX@[::1/kal", "IPv6"},
        {"postgresql://kal:S3cr3tX@db", "Falta o nome do banco"},
        {"postgresql://kal:S3cr3tX@db/", "Falta o nome do banco"},
        {"postgresql://kal:S3cr3tX%zz@db/kal", "código '%' inválido"},
        {"postgresql://kal:S3c/r3tX@db/kal", "Porta inválida"},
        {"postgresql://kal:S3cr3tX@db/kal?lock_timout=1s",
         "Parâmetro \"lock_timout\" desconhecido na conexão PostgreSQL; aceitos: connect_timeout, keepalives, "
         "keepalives_idle, keepalives_interval, keepalives_count, tcp_user_timeout, lock_timeout, statement_timeout, "
         "idle_in_transaction_session_timeout, sslmode, user, password."},
        // A "?" or "&" of a password left unencoded: what follows it is never
        // named, not even a known parameter's name.
        {"postgresql://kal:S3c?r3tX=1@db/kal", "um parâmetro desconhecido depois de '?'"},
        {"postgresql://kal:S3c?r3tX@db/kal", "Parâmetro mal escrito"},
        {"postgresql://kal:S3c?sslmode=r3tX@db/kal", "um parâmetro inválido depois de '?'"},
        {"postgresql://kal:S3c?lock_timeout=1s&r3tX=1@db/kal", "um parâmetro desconhecido depois de '?'"},
        {"postgresql://db/kal?password=S3c&r3tX=1", "um parâmetro desconhecido depois de '?'"},
        {"postgresql://db/kal?sslmode=disable&pass%77ord=S3c&r3tX=1&", "um parâmetro desconhecido depois de '?'"},
        // Before the password, and with no "@" after the "?", a name is no password's.
        {"postgresql://db/kal?lock_timout=1s&password=S3cr3tX", "Parâmetro \"lock_timout\" desconhecido"},
        {"postgresql://kal:S3cr3tX@db/kal?sslmode=always",
         "Valor inválido para \"sslmode\": use disable, allow, prefer, require, verify-ca ou verify-full."},
        {"postgresql://kal:S3cr3tX@db/kal?lock_timeout=logo", "Valor inválido para \"lock_timeout\""},
        {"postgresql://kal:S3cr3tX@db/kal?keepalives=2", "Valor inválido para \"keepalives\""},
        {"postgresql://kal:S3cr3tX@db/kal?lock_timeout=1s&lock_timeout=2s", "repetido"},
        {"postgresql://kal:S3cr3tX@db/kal?password=S3cr3tX", "Senha informada duas vezes"},
        {"odbc:", "Falta a conexão ODBC"},
        {"odbc:DSN=kal;PWD={S3cr3tX", "sem '}'"},
        {"odbc:DSN=kal;lixo;PWD=S3cr3tX", "Atributo sem '='"},
    };
    for (const auto &c : cases) {
        const ConnectionString cs = ConnectionString::parse(c.input);
        SCOPED_TRACE(text(c.input));
        EXPECT_FALSE(cs.isValid());
        EXPECT_EQ(cs.kind(), Kind::Invalid);
        EXPECT_TRUE(cs.error().contains(c.error)) << text(cs.error());
        EXPECT_EQ(cs.description(), QStringLiteral("conexão inválida"));
        for (const QString &shown : {cs.error(), cs.description(), cs.scrub(c.input)})
            EXPECT_FALSE(shown.contains(QStringLiteral("S3cr3tX")) || shown.contains(QStringLiteral("r3tX")))
                << text(shown);
    }
}

} // namespace

#include "ConnectionString.h"

#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <optional>

namespace {

const QLatin1String SqliteScheme("sqlite:");
const QLatin1String PostgreSqlScheme("postgresql://");
const QLatin1String PostgresScheme("postgres://");
const QLatin1String OdbcScheme("odbc:");

const QString Usage = QStringLiteral("use sqlite:ARQUIVO, postgresql://USUÁRIO:SENHA@SERVIDOR:PORTA/BANCO "
                                     "ou odbc:CONEXÃO");

// %XX escapes decoded as UTF-8 bytes; nothing when an escape is malformed.
std::optional<QString> percentDecoded(const QString &text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8.at(i) != '%') {
            bytes += utf8.at(i);
            continue;
        }
        if (i + 2 >= utf8.size())
            return std::nullopt;
        bool ok = false;
        const int value = utf8.mid(i + 1, 2).toInt(&ok, 16);
        if (!ok || !std::isxdigit(static_cast<unsigned char>(utf8.at(i + 1)))
            || !std::isxdigit(static_cast<unsigned char>(utf8.at(i + 2))) || value == 0)
            return std::nullopt;
        bytes += char(value);
        i += 2;
    }
    return QString::fromUtf8(bytes);
}

bool allDigits(const QString &text, int maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A parameter name worth repeating in a message: a plain identifier, never a
// piece of a password that slipped past the host.
QString nameForMessage(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,40}$"));
    return identifier.match(name).hasMatch() ? QStringLiteral(" \"%1\"").arg(name) : QString();
}

enum class ValueKind { Seconds, Flag, Milliseconds, Duration, SslMode, Text };

struct Known {
    QLatin1String name;
    ValueKind kind;
    QLatin1String fallback;
};

// PostgreSQL's own names. The defaults end any wait of a run within two
// minutes: a connect in 10 s, a dead peer found by keepalives in 25 s, data
// unacknowledged for 30 s dropped, a lock waited for 15 s, a statement run
// for 30 s, and a session left idle inside a transaction ended by the server
// after 30 s, releasing what it held.
const Known KnownParameters[] = {
    {QLatin1String("connect_timeout"), ValueKind::Seconds, QLatin1String("10")},
    {QLatin1String("keepalives"), ValueKind::Flag, QLatin1String("1")},
    {QLatin1String("keepalives_idle"), ValueKind::Seconds, QLatin1String("10")},
    {QLatin1String("keepalives_interval"), ValueKind::Seconds, QLatin1String("5")},
    {QLatin1String("keepalives_count"), ValueKind::Seconds, QLatin1String("3")},
    {QLatin1String("tcp_user_timeout"), ValueKind::Milliseconds, QLatin1String("30000")},
    {QLatin1String("lock_timeout"), ValueKind::Duration, QLatin1String("15s")},
    {QLatin1String("statement_timeout"), ValueKind::Duration, QLatin1String("30s")},
    {QLatin1String("idle_in_transaction_session_timeout"), ValueKind::Duration, QLatin1String("30s")},
    {QLatin1String("sslmode"), ValueKind::SslMode, QLatin1String("")},
    {QLatin1String("user"), ValueKind::Text, QLatin1String("")},
    {QLatin1String("password"), ValueKind::Text, QLatin1String("")},
};

// The values sslmode takes, as libpq reads them.
const char *const SslModes[] = {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};

// "a, b ou c" of a list of names.
template <typename Names, typename Name>
QString listed(const Names &names, Name nameOf, const QString &last)
{
    QStringList all;
    for (const auto &n : names)
        all << QString(nameOf(n));
    const QString tail = all.size() > 1 ? last + all.takeLast() : QString();
    return all.join(QStringLiteral(", ")) + tail;
}

// How a password writes what would end it, for the messages of a parameter
// that may be a piece of one.
const QString EncodeInPassword = QStringLiteral("(numa senha, escreva '?' como %3F, '&' como %26 e '/' como %2F)");

// mayBeSecret: the name may be a piece of a password whose "?" or "&" was
// not encoded; it is then never repeated, not even in part.
QString unknownParameterMessage(const QString &name, bool mayBeSecret)
{
    static const QString accepted = listed(
        KnownParameters, [](const Known &k) { return k.name; }, QStringLiteral(", "));
    if (mayBeSecret)
        return QStringLiteral("A conexão PostgreSQL tem um parâmetro desconhecido depois de '?' %1; aceitos: %2.")
            .arg(EncodeInPassword, accepted);
    return QStringLiteral("Parâmetro%1 desconhecido na conexão PostgreSQL; aceitos: %2.")
        .arg(nameForMessage(name), accepted);
}

QString invalidValueMessage(ValueKind kind, const QString &name)
{
    switch (kind) {
    case ValueKind::Duration:
        return QStringLiteral("Valor inválido para \"%1\": use um número com ms, s, min ou h (por exemplo 15s).")
            .arg(name);
    case ValueKind::SslMode:
        return QStringLiteral("Valor inválido para \"sslmode\": use %1.")
            .arg(listed(
                SslModes, [](const char *m) { return QLatin1String(m); }, QStringLiteral(" ou ")));
    case ValueKind::Flag:
        return QStringLiteral("Valor inválido para \"%1\": use 0 ou 1.").arg(name);
    default:
        return QStringLiteral("Valor inválido para \"%1\": use um número inteiro.").arg(name);
    }
}

const Known *knownParameter(const QString &name)
{
    for (const Known &known : KnownParameters)
        if (name == known.name)
            return &known;
    return nullptr;
}

// "15s", "2min", "500ms", "500" (milliseconds, as PostgreSQL reads a bare
// number); -1 when it is not a duration.
qint64 durationMs(const QString &text)
{
    static const QRegularExpression duration(QStringLiteral("^(\\d{1,9})\\s*(ms|s|min|h|d)?$"));
    const QRegularExpressionMatch match = duration.match(text.trimmed());
    if (!match.hasMatch())
        return -1;
    const qint64 value = match.captured(1).toLongLong();
    const QString unit = match.captured(2);
    if (unit == QLatin1String("s"))
        return value * 1000;
    if (unit == QLatin1String("min"))
        return value * 60 * 1000;
    if (unit == QLatin1String("h"))
        return value * 3600 * 1000;
    if (unit == QLatin1String("d"))
        return value * 24 * 3600 * 1000;
    return value;
}

bool validValue(ValueKind kind, const QString &value)
{
    switch (kind) {
    case ValueKind::Seconds:
    case ValueKind::Milliseconds:
        return allDigits(value, 9);
    case ValueKind::Flag:
        return value == QLatin1String("0") || value == QLatin1String("1");
    case ValueKind::Duration:
        return durationMs(value) >= 0;
    case ValueKind::SslMode:
        return std::any_of(std::begin(SslModes), std::end(SslModes),
                           [&value](const char *mode) { return value == QLatin1String(mode); });
    case ValueKind::Text:
        return true;
    }
    return false;
}

// An ODBC attribute whose value is a secret.
bool secretAttribute(const QString &key)
{
    const QString upper = key.toUpper();
    return upper.contains(QLatin1String("PWD")) || upper.contains(QLatin1String("PASSWORD"))
           || upper.contains(QLatin1String("SECRET")) || upper.contains(QLatin1String("TOKEN"));
}

// The ODBC attributes that name a data source, and only those, for messages.
bool describingAttribute(const QString &key)
{
    static const QStringList keys{"DSN", "FILEDSN", "DRIVER", "SERVER", "SERVERNAME", "HOST", "PORT", "DATABASE", "DB"};
    return keys.contains(key.trimmed().toUpper());
}

} // namespace

ConnectionString ConnectionString::parse(const QString &text)
{
    ConnectionString cs;
    cs.m_text = text;
    cs.m_error.clear();
    const QString trimmed = text.trimmed();
    Kind kind = Kind::Invalid;
    if (trimmed.isEmpty()) {
        cs.fail(QStringLiteral("Conexão com o banco de dados não informada."));
    } else if (trimmed.startsWith(SqliteScheme, Qt::CaseInsensitive)) {
        kind = Kind::SQLite;
        cs.m_path = trimmed.mid(SqliteScheme.size());
        if (cs.m_path.trimmed().isEmpty())
            cs.fail(QStringLiteral("Falta o arquivo do banco SQLite (sqlite:ARQUIVO)."));
    } else if (trimmed.startsWith(PostgreSqlScheme, Qt::CaseInsensitive)
               || trimmed.startsWith(PostgresScheme, Qt::CaseInsensitive)) {
        kind = Kind::PostgreSQL;
        cs.parsePostgreSql(trimmed.mid(trimmed.indexOf(QLatin1String("://")) + 3));
    } else if (trimmed.startsWith(OdbcScheme, Qt::CaseInsensitive)) {
        kind = Kind::ODBC;
        cs.parseOdbc(trimmed.mid(OdbcScheme.size()));
    } else {
        cs.fail(QStringLiteral("Tipo de conexão desconhecido: %1.").arg(Usage));
    }
    if (cs.m_error.isEmpty())
        cs.m_kind = kind;
    // Longer first, so that a secret holding another one goes whole.
    std::sort(cs.m_secrets.begin(), cs.m_secrets.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return cs;
}

void ConnectionString::fail(const QString &why)
{
    // The first fault is the one to mend first; reading goes on for the secrets.
    if (m_error.isEmpty())
        m_error = why;
}

void ConnectionString::addSecret(const QString &secret)
{
    if (!secret.isEmpty() && !m_secrets.contains(secret))
        m_secrets.append(secret);
}

void ConnectionString::parsePostgreSql(const QString &rest)
{
    // The host part ends at the first "/" or "?"; within it the credentials
    // end at the last "@", so "@" and ":" of a password need no encoding.
    qsizetype end = rest.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?')}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0)
            end = std::min(end, at);
    }
    const QString authority = rest.left(end);
    const QString tail = rest.mid(end);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    const UrlCredentials given = at >= 0 ? parseUserInfo(authority.left(at)) : UrlCredentials{};

    // Query parameters, read before the rest so that a password given there
    // is known as a secret whatever else is wrong.
    const qsizetype question = tail.indexOf(QLatin1Char('?'));
    const QString query = question >= 0 ? tail.mid(question + 1) : QString();
    // An "@" after the "?": the "?" may be a password's, not encoded; when
    // it ended the host part, all up to the last "@" is taken for credentials.
    const bool queryHoldsCredentials = query.contains(QLatin1Char('@'));
    if (queryHoldsCredentials && end < rest.size() && rest.at(end) == QLatin1Char('?')) {
        const QString userInfo = rest.left(rest.lastIndexOf(QLatin1Char('@')));
        if (const qsizetype colon = userInfo.indexOf(QLatin1Char(':')); colon >= 0)
            addSecret(userInfo.mid(colon + 1));
    }
    bool afterPassword = false;
    for (const QString &item : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // After "password=", an unknown "NAME=..." may be the rest of a
        // password whose "&" was not encoded.
        parseParameter(item, given, queryHoldsCredentials || afterPassword);
        afterPassword = afterPassword
                        || percentDecoded(item.section(QLatin1Char('='), 0, 0)) == QLatin1String("password");
    }

    if (parseServer(at >= 0 ? authority.mid(at + 1) : authority))
        parseDatabase(question >= 0 ? tail.left(question) : tail);
}

ConnectionString::UrlCredentials ConnectionString::parseUserInfo(const QString &userInfo)
{
    const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
    const QString writtenUser = colon >= 0 ? userInfo.left(colon) : userInfo;
    if (colon >= 0) {
        const QString written = userInfo.mid(colon + 1);
        addSecret(written);
        const std::optional<QString> password = percentDecoded(written);
        if (password) {
            addSecret(*password);
            m_password = *password;
        } else {
            fail(QStringLiteral("A senha da conexão PostgreSQL tem um código '%' inválido "
                                "(use %XX, por exemplo %40 para '@')."));
        }
    }
    const std::optional<QString> user = percentDecoded(writtenUser);
    if (user)
        m_user = *user;
    else
        fail(QStringLiteral("O usuário da conexão PostgreSQL tem um código '%' inválido."));
    return {!writtenUser.isEmpty(), colon >= 0};
}

void ConnectionString::parseParameter(const QString &item, UrlCredentials given, bool mayBeSecret)
{
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    const std::optional<QString> name = percentDecoded(eq >= 0 ? item.left(eq) : item);
    const QString writtenValue = eq >= 0 ? item.mid(eq + 1) : QString();
    const std::optional<QString> value = percentDecoded(writtenValue);
    if (name && *name == QLatin1String("password")) {
        addSecret(writtenValue);
        if (value)
            addSecret(*value);
    }
    if (eq < 0 || !name || !value)
        return fail(QStringLiteral("Parâmetro mal escrito na conexão PostgreSQL: use NOME=VALOR, com %XX para "
                                   "caracteres especiais."));
    const Known *known = knownParameter(*name);
    if (!known)
        return fail(unknownParameterMessage(*name, mayBeSecret));
    // Even a known name may be a piece of a password: not named then either.
    const QString misplaced =
        QStringLiteral("A conexão PostgreSQL tem um parâmetro inválido depois de '?' %1.").arg(EncodeInPassword);
    if (std::any_of(m_parameters.cbegin(), m_parameters.cend(), [&](const auto &pair) { return pair.first == *name; }))
        return fail(mayBeSecret ? misplaced
                                : QStringLiteral("Parâmetro \"%1\" repetido na conexão PostgreSQL.").arg(*name));
    if (!validValue(known->kind, *value))
        return fail(mayBeSecret ? misplaced : invalidValueMessage(known->kind, *name));
    if (*name == QLatin1String("user")) {
        if (given.user)
            return fail(
                QStringLiteral("Usuário informado duas vezes na conexão PostgreSQL (antes do '@' e em \"user\")."));
        m_user = *value;
    } else if (*name == QLatin1String("password")) {
        if (given.password)
            return fail(
                QStringLiteral("Senha informada duas vezes na conexão PostgreSQL (antes do '@' e em \"password\")."));
        m_password = *value;
    }
    m_parameters.append({*name, *value});
}

bool ConnectionString::parseServer(const QString &hostPort)
{
    // The server: a name, an IPv4 address, an IPv6 address in brackets, or
    // (percent-encoded) the folder of a local socket.
    QString hostText = hostPort;
    QString portText;
    bool portGiven = false;
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0) {
            fail(QStringLiteral("Endereço IPv6 do servidor sem o ']' de fechamento."));
            return false;
        }
        hostText = hostPort.mid(1, close - 1);
        const QString after = hostPort.mid(close + 1);
        static const QRegularExpression ipv6(QStringLiteral("^[0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*(%[A-Za-z0-9_.-]+)?$"));
        if (!ipv6.match(hostText).hasMatch())
            fail(QStringLiteral("Endereço IPv6 do servidor inválido."));
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':')))
                fail(QStringLiteral("Texto inesperado após o endereço IPv6 do servidor."));
            portGiven = true;
            portText = after.mid(1);
        }
        m_host = hostText;
    } else {
        const qsizetype colon = hostPort.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            hostText = hostPort.left(colon);
            portText = hostPort.mid(colon + 1);
            portGiven = true;
        }
        parseHostName(hostText);
    }
    if (portGiven) {
        // Never a silent 5432: another server may answer there.
        const int port = allDigits(portText, 5) ? portText.toInt() : 0;
        if (port < 1 || port > 65535)
            fail(QStringLiteral("Porta inválida na conexão PostgreSQL: deve ser um número de 1 a 65535."));
        else
            m_port = port;
    }
    return true;
}

void ConnectionString::parseHostName(const QString &written)
{
    const std::optional<QString> host = percentDecoded(written);
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9._-]+$"));
    if (written.isEmpty())
        fail(QStringLiteral(
            "Falta o servidor na conexão PostgreSQL (postgresql://USUÁRIO:SENHA@SERVIDOR:PORTA/BANCO)."));
    else if (!host || (!host->startsWith(QLatin1Char('/')) && !hostName.match(*host).hasMatch()))
        fail(QStringLiteral("Nome do servidor inválido na conexão PostgreSQL (para mais de um servidor "
                            "ou caracteres especiais, use um só nome ou endereço)."));
    else
        m_host = *host;
}

void ConnectionString::parseDatabase(const QString &path)
{
    // The database: "/NAME"; "@" or "/" there is a password's "/" or "?"
    // that was not encoded.
    const QString written = path.mid(1);
    if (written.contains(QLatin1Char('@')) || written.contains(QLatin1Char('/')))
        return fail(QStringLiteral("Conexão PostgreSQL mal formada: na senha, escreva '/' como %2F e '?' como %3F."));
    const std::optional<QString> database = percentDecoded(written);
    if (!database)
        fail(QStringLiteral("O nome do banco na conexão PostgreSQL tem um código '%' inválido."));
    else if (database->trimmed().isEmpty())
        fail(QStringLiteral(
            "Falta o nome do banco na conexão PostgreSQL (postgresql://USUÁRIO:SENHA@SERVIDOR:PORTA/BANCO)."));
    else
        m_database = *database;
}

void ConnectionString::parseOdbc(const QString &rest)
{
    m_odbcText = rest;
    const QString missing = QStringLiteral(
        "Falta a conexão ODBC (odbc:DSN=NOME ou odbc:Driver=...;Server=...;Database=...).");
    if (rest.trimmed().isEmpty())
        return fail(missing);
    // A bare name is a data source name, as QODBC takes it.
    if (!rest.contains(QLatin1Char('='))) {
        m_attributes.append({QStringLiteral("DSN"), rest.trimmed()});
        return;
    }
    qsizetype pos = 0;
    while (pos < rest.size()) {
        if (rest.at(pos) == QLatin1Char(';') || rest.at(pos).isSpace())
            ++pos;
        else
            pos = parseOdbcAttribute(rest, pos);
    }
    if (m_attributes.isEmpty())
        fail(missing);
}

qsizetype ConnectionString::parseOdbcAttribute(const QString &rest, qsizetype pos)
{
    const qsizetype size = rest.size();
    const qsizetype eq = rest.indexOf(QLatin1Char('='), pos);
    const qsizetype semicolon = rest.indexOf(QLatin1Char(';'), pos);
    if (eq < 0 || (semicolon >= 0 && semicolon < eq)) {
        fail(QStringLiteral("Atributo sem '=' na conexão ODBC: use ATRIBUTO=VALOR separados por ';'."));
        return semicolon < 0 ? size : semicolon + 1;
    }
    const QString key = rest.mid(pos, eq - pos).trimmed();
    qsizetype valueStart = eq + 1;
    while (valueStart < size && rest.at(valueStart) == QLatin1Char(' '))
        ++valueStart;
    QString value;
    qsizetype next = size;
    if (valueStart < size && rest.at(valueStart) == QLatin1Char('{')) {
        next = parseBracedValue(rest, valueStart, secretAttribute(key), &value);
        if (next < 0)
            return size;
    } else {
        const qsizetype end = rest.indexOf(QLatin1Char(';'), eq + 1);
        const QString written = rest.mid(eq + 1, (end < 0 ? size : end) - eq - 1);
        value = written.trimmed();
        if (secretAttribute(key)) {
            addSecret(written);
            addSecret(value);
        }
        next = end < 0 ? size : end + 1;
    }
    if (key.isEmpty())
        fail(QStringLiteral("Atributo sem nome na conexão ODBC."));
    else
        m_attributes.append({key, value});
    return next;
}

qsizetype ConnectionString::parseBracedValue(const QString &rest, qsizetype start, bool secret, QString *value)
{
    // Braces keep ";" inside; "}}" is a "}".
    const qsizetype size = rest.size();
    qsizetype i = start + 1;
    bool closed = false;
    while (i < size) {
        if (rest.at(i) == QLatin1Char('}')) {
            if (i + 1 < size && rest.at(i + 1) == QLatin1Char('}')) {
                *value += QLatin1Char('}');
                i += 2;
                continue;
            }
            closed = true;
            break;
        }
        *value += rest.at(i++);
    }
    if (secret) {
        const QString written = rest.mid(start, (closed ? i + 1 : i) - start);
        addSecret(written);
        addSecret(written.mid(1, written.size() - (closed ? 2 : 1)));
        addSecret(*value);
    }
    if (!closed) {
        fail(QStringLiteral("Valor entre chaves sem '}' de fechamento na conexão ODBC."));
        return -1;
    }
    qsizetype pos = i + 1;
    while (pos < size && rest.at(pos) == QLatin1Char(' '))
        ++pos;
    if (pos < size && rest.at(pos) != QLatin1Char(';'))
        fail(QStringLiteral("Texto após '}' na conexão ODBC: separe os atributos com ';'."));
    const qsizetype next = rest.indexOf(QLatin1Char(';'), pos);
    return next < 0 ? size : next + 1;
}

QString ConnectionString::description() const
{
    switch (m_kind) {
    case Kind::SQLite:
        return QStringLiteral("arquivo SQLite %1").arg(m_path);
    case Kind::PostgreSQL:
        return QStringLiteral("banco PostgreSQL %1 em %2:%3")
            .arg(m_database, m_host.contains(QLatin1Char(':')) ? u'[' + m_host + u']' : m_host,
                 QString::number(m_port));
    case Kind::ODBC: {
        QStringList named;
        for (const auto &[key, value] : m_attributes)
            if (describingAttribute(key))
                named << key + u'=' + value;
        return named.isEmpty() ? QStringLiteral("banco ODBC")
                               : QStringLiteral("banco ODBC (%1)").arg(named.join(QStringLiteral(", ")));
    }
    case Kind::Invalid:
        break;
    }
    return QStringLiteral("conexão inválida");
}

QString ConnectionString::parameter(const QString &name) const
{
    for (const auto &[key, value] : m_parameters)
        if (key == name)
            return value;
    const Known *known = knownParameter(name);
    return known ? QString(known->fallback) : QString();
}

qint64 ConnectionString::milliseconds(const QString &name) const
{
    const Known *known = knownParameter(name);
    if (!known)
        return 0;
    const QString value = parameter(name);
    switch (known->kind) {
    case ValueKind::Seconds:
        return value.toLongLong() * 1000;
    case ValueKind::Milliseconds:
        return value.toLongLong();
    case ValueKind::Duration:
        return std::max<qint64>(0, durationMs(value));
    default:
        return 0;
    }
}

qint64 ConnectionString::answerTimeoutMs() const
{
    const qint64 statement = milliseconds(QStringLiteral("statement_timeout"));
    return statement > 0 ? statement + 5000 : 0;
}

qint64 ConnectionString::openingTimeoutMs() const
{
    const qint64 answer = answerTimeoutMs();
    return answer > 0 ? milliseconds(QStringLiteral("connect_timeout")) + answer : 0;
}

QString ConnectionString::postgresqlConnectOptions() const
{
    QStringList options;
    for (const char *name : {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                             "keepalives_count", "tcp_user_timeout", "sslmode"}) {
        const QString value = parameter(QLatin1String(name));
        if (!value.isEmpty())
            options << QLatin1String(name) + u'=' + value;
    }
    // Checked values without blanks or quotes: safe inside the quoted option.
    QStringList settings;
    for (const char *name : {"lock_timeout", "statement_timeout", "idle_in_transaction_session_timeout"})
        settings << QStringLiteral("-c %1=%2").arg(QLatin1String(name), parameter(QLatin1String(name)).remove(u' '));
    options << QStringLiteral("options='%1'").arg(settings.join(u' '));
    return options.join(u' ');
}

QString ConnectionString::odbcAttribute(const QString &key) const
{
    for (const auto &[name, value] : m_attributes)
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QString ConnectionString::scrub(QString text) const
{
    if (!m_text.trimmed().isEmpty()) {
        text.replace(m_text, description());
        text.replace(m_text.trimmed(), description());
    }
    for (const QString &secret : m_secrets)
        text.replace(secret, QStringLiteral("***"));
    return text;
}

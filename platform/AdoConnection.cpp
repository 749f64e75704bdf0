#include "AdoConnection.h"
#include "AdoCommand.h"
#include "Exception.h"
#include "OdbcDriver.h"

#include <algorithm>

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QUrl>

namespace {
QAtomicInt g_connectionSerial;

// The server went away: the session is gone, whatever the client library
// still believes.
bool sessionLost(AdoConnection::Dbms dbms, const QSqlError &error)
{
    if (dbms != AdoConnection::Dbms::PostgreSQL)
        return false;
    const QString code = error.nativeErrorCode();
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02")
        || code == QLatin1String("57P03"))
        return true;
    const QString text = error.databaseText() + QLatin1Char(' ') + error.driverText();
    return code.isEmpty()
        && (text.contains(QLatin1String("server closed the connection"))
            || text.contains(QLatin1String("no connection to the server"))
            || text.contains(QLatin1String("terminating connection"))
            || text.contains(QLatin1String("connection to server")));
}

AdoConnection::Dbms dbmsBehind(AdoConnection::Driver driver, const QSqlDatabase &db)
{
    switch (driver) {
    case AdoConnection::Driver::SQLite:
        return AdoConnection::Dbms::SQLite;
    case AdoConnection::Driver::PostgreSQL:
        return AdoConnection::Dbms::PostgreSQL;
    case AdoConnection::Driver::ODBC:
        return OdbcDriver::databaseBehind(db);
    case AdoConnection::Driver::None:
        break;
    }
    return AdoConnection::Dbms::Unknown;
}

EDatabaseError connectionError(const QString &what, const QSqlError &error)
{
    return EDatabaseError(what + (error.text().trimmed().isEmpty() ? QString() : QStringLiteral(": ") + error.text()),
                          error.nativeErrorCode(), error.driverText(), error.databaseText(),
                          EDatabaseError::Kind::Connection);
}
} // namespace

AdoConnection::AdoConnection(QString name)
    : m_name(std::move(name)),
      m_qtName(QStringLiteral("kal-%1-%2").arg(m_name).arg(g_connectionSerial.fetchAndAddOrdered(1)))
{
}

AdoConnection::~AdoConnection()
{
    for (AdoStatement *statement : m_statements)
        statement->unprepare();
    if (QSqlDatabase::contains(m_qtName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_qtName, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_qtName);
    }
}

void AdoConnection::setConnectionString(const QString &connectionString)
{
    m_connectionString = connectionString;
}

bool AdoConnection::connected() const
{
    return QSqlDatabase::contains(m_qtName) && QSqlDatabase::database(m_qtName, false).isOpen();
}

QSqlDatabase AdoConnection::database() const
{
    return QSqlDatabase::database(m_qtName, false);
}

void AdoConnection::setConnected(bool value)
{
    if (value == connected())
        return;
    if (!value) {
        // Statements are prepared again on the next open, which gets a driver
        // of its own: nothing left of this session can reach the next one.
        for (AdoStatement *statement : m_statements)
            statement->unprepare();
        {
            QSqlDatabase db = QSqlDatabase::database(m_qtName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_qtName);
        m_inTransaction = false;
        return;
    }

    if (beforeConnect)
        beforeConnect(*this);

    const QString cs = m_connectionString.trimmed();
    QString driverName;
    Driver driver = Driver::None;
    if (cs.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        driverName = QStringLiteral("QSQLITE");
        driver = Driver::SQLite;
    } else if (cs.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
               || cs.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
        driverName = QStringLiteral("QPSQL");
        driver = Driver::PostgreSQL;
    } else if (cs.startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive)) {
        driverName = QStringLiteral("QODBC");
        driver = Driver::ODBC;
    } else {
        throw EDatabaseError(QStringLiteral("Conexão com o banco de dados não configurada ou inválida: '%1'")
                                 .arg(redact(cs)),
                             {}, {}, {}, EDatabaseError::Kind::Connection);
    }
    if (!QSqlDatabase::isDriverAvailable(driverName))
        throw EDatabaseError(QStringLiteral("Driver de banco de dados %1 não instalado").arg(driverName), {}, {},
                             {}, EDatabaseError::Kind::Connection);

    {
        if (QSqlDatabase::contains(m_qtName))
            QSqlDatabase::removeDatabase(m_qtName);
        m_qtName = QStringLiteral("kal-%1-%2").arg(m_name).arg(g_connectionSerial.fetchAndAddOrdered(1));
        QSqlDatabase db = QSqlDatabase::addDatabase(driverName, m_qtName);
        if (driver == Driver::SQLite) {
            db.setDatabaseName(cs.mid(int(qstrlen("sqlite:"))));
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        } else if (driver == Driver::PostgreSQL) {
            const QUrl url(cs);
            db.setHostName(url.host());
            if (url.port() > 0)
                db.setPort(url.port());
            db.setUserName(url.userName(QUrl::FullyDecoded));
            db.setPassword(url.password(QUrl::FullyDecoded));
            db.setDatabaseName(url.path(QUrl::FullyDecoded).mid(1));
            db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        } else {
            db.setDatabaseName(cs.mid(int(qstrlen("odbc:"))));
        }
        if (!db.open()) {
            const QSqlError error = db.lastError();
            throw connectionError(QStringLiteral("Não foi possível conectar ao banco de dados"), error);
        }
    }
    m_driver = driver;
    m_dbms = dbmsBehind(driver, database());
    m_inTransaction = false;
    ++m_generation;
    try {
        if (afterConnect)
            afterConnect(*this);
    } catch (...) {
        // A session that could not be prepared is not a usable connection.
        setConnected(false);
        throw;
    }
}

bool AdoConnection::noteFailure(const QSqlError &error)
{
    if (!connected() || !sessionLost(m_dbms, error))
        return false;
    setConnected(false);
    return true;
}

QSqlError AdoConnection::nativeForm(const QSqlError &error, const QVariant &statementHandle) const
{
    if (m_driver != Driver::ODBC)
        return error;
    if (statementHandle.isValid())
        return OdbcDriver::nativeForm(error, m_dbms, statementHandle, OdbcDriver::HandleKind::Statement);
    const QSqlDatabase db = database();
    return OdbcDriver::nativeForm(error, m_dbms, db.driver() ? db.driver()->handle() : QVariant(),
                                  OdbcDriver::HandleKind::Connection);
}

void AdoConnection::attach(AdoStatement *statement)
{
    m_statements.push_back(statement);
}

void AdoConnection::detach(AdoStatement *statement)
{
    m_statements.erase(std::remove(m_statements.begin(), m_statements.end(), statement), m_statements.end());
}

bool AdoConnection::transactionStep(TransactionStep step, QSqlError *error)
{
    QSqlDatabase db = database();
    if (m_driver == Driver::ODBC && m_dbms == Dbms::SQLite) {
        // SQLite's ODBC driver keeps a transaction flag of its own that an
        // automatic rollback of SQLite (a full disk) leaves set: its next
        // transaction would never begin and every statement would commit on
        // its own. SQLite's own statements, as QSQLITE sends them, keep none.
        static const char *const statements[] = {"BEGIN", "COMMIT", "ROLLBACK"};
        QSqlQuery query(db);
        if (query.exec(QLatin1String(statements[int(step)])))
            return true;
        *error = nativeForm(query.lastError(), query.result()->handle());
        return false;
    }
    const bool done = step == TransactionStep::Begin    ? db.transaction()
                      : step == TransactionStep::Commit ? db.commit()
                                                        : db.rollback();
    if (!done)
        *error = nativeForm(db.lastError());
    return done;
}

void AdoConnection::beginTrans()
{
    if (!database().isOpen())
        throw EDatabaseError(QStringLiteral("Conexão com o banco de dados fechada"), {}, {}, {},
                             EDatabaseError::Kind::Connection);
    QSqlError error;
    if (!transactionStep(TransactionStep::Begin, &error)) {
        noteFailure(error);
        throw connectionError(QStringLiteral("Não foi possível iniciar a transação"), error);
    }
    m_inTransaction = true;
}

void AdoConnection::commitTrans()
{
    QSqlError error;
    if (!transactionStep(TransactionStep::Commit, &error)) {
        // A failed commit leaves nothing open that we could still commit.
        QSqlError ignored;
        transactionStep(TransactionStep::Rollback, &ignored);
        m_inTransaction = false;
        noteFailure(error);
        throw connectionError(QStringLiteral("Não foi possível confirmar a transação"), error);
    }
    m_inTransaction = false;
}

void AdoConnection::rollbackTrans()
{
    m_inTransaction = false;
    QSqlError error;
    if (!transactionStep(TransactionStep::Rollback, &error)) {
        noteFailure(error);
        throw connectionError(QStringLiteral("Não foi possível desfazer a transação"), error);
    }
}

void AdoConnection::execute(const QString &sql)
{
    QSqlDatabase db = database();
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        const QSqlError error = nativeForm(query.lastError(), query.result()->handle());
        query.finish();
        noteFailure(error);
        throw EDatabaseError(QStringLiteral("Erro ao executar comando: ") + error.text(), error.nativeErrorCode(),
                             error.driverText(), error.databaseText(), EDatabaseError::Kind::Statement);
    }
}

QString AdoConnection::redact(const QString &connectionString)
{
    // postgresql://user:secret@host -> postgresql://user:***@host ; PWD=secret; -> PWD=***;
    QString text = connectionString;
    static const QRegularExpression urlPassword(QStringLiteral("(://[^:/@\\s]*:)([^@\\s]*)(@)"));
    text.replace(urlPassword, QStringLiteral("\\1***\\3"));
    static const QRegularExpression odbcPassword(QStringLiteral("((?:PWD|PASSWORD)\\s*=\\s*)(\\{[^}]*\\}|[^;]*)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    text.replace(odbcPassword, QStringLiteral("\\1***"));
    return text;
}

// The connection's events and the flat transactions of the data module.
#include "ServerFixture.h"
#include "AdoCommand.h"
#include "Exception.h"

using DataModuleTest = ServerTest;

namespace {
int redCount(TestDb::Database &db)
{
    return db.count(QStringLiteral("SELECT COUNT(*) FROM NOVOCODIGO"));
}
void insertCounter(Srv_kal02700::TrdmCadRedz &rdm, const QString &key)
{
    AdoCommand cmd(QStringLiteral("ins"), &rdm.adcCadRedz);
    cmd.setCommandText(QStringLiteral("INSERT INTO NOVOCODIGO (CDCONTADOR, NRSEQUENCIAL) VALUES (:K, '1')"));
    cmd.paramByName(QStringLiteral("K")).setAsString(key);
    cmd.execute();
}
} // namespace

TEST_F(DataModuleTest, TransactionOperationsOnlyActWhenTheStateCallsForIt)
{
    // Nothing open: commit and roll back do nothing and raise nothing.
    EXPECT_NO_THROW(rdm().CommitTrans());
    EXPECT_NO_THROW(rdm().RollbackTrans());
    EXPECT_FALSE(rdm().adcCadRedz.inTransaction());

    // A second start joins the first; one commit keeps everything since it.
    rdm().StartTrans();
    insertCounter(rdm(), QStringLiteral("A"));
    rdm().StartTrans();
    insertCounter(rdm(), QStringLiteral("B"));
    rdm().CommitTrans();
    EXPECT_FALSE(rdm().adcCadRedz.inTransaction());
    EXPECT_EQ(redCount(db), 2);

    // A rollback removes what the open transaction wrote; a second is harmless.
    rdm().StartTrans();
    insertCounter(rdm(), QStringLiteral("C"));
    rdm().RollbackTrans();
    EXPECT_NO_THROW(rdm().RollbackTrans());
    EXPECT_EQ(redCount(db), 2);
}

TEST_F(DataModuleTest, ConnectingAnOpenConnectionFetchesNothingAgain)
{
    int fetched = 0;
    int prepared = 0;
    auto before = rdm().adcCadRedz.beforeConnect;
    auto after = rdm().adcCadRedz.afterConnect;
    rdm().adcCadRedz.beforeConnect = [&](AdoConnection &c) {
        ++fetched;
        before(c);
    };
    rdm().adcCadRedz.afterConnect = [&](AdoConnection &c) {
        ++prepared;
        after(c);
    };

    rdm().adcCadRedz.setConnected(true); // already open
    EXPECT_EQ(fetched, 0);
    EXPECT_EQ(prepared, 0);

    rdm().MtsDataModuleDeactivate(nullptr);
    EXPECT_FALSE(rdm().adcCadRedz.connected());
    rdm().MtsDataModuleActivate(nullptr);
    EXPECT_TRUE(rdm().adcCadRedz.connected());
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(prepared, 1);
    // Statements prepared before the reconnect still run.
    EXPECT_EQ(Srv_kal02700::getPesqCdImposto(18.0).toString(), QString());

    rdm().adcCadRedz.beforeConnect = before;
    rdm().adcCadRedz.afterConnect = after;
}

TEST_F(DataModuleTest, StatementsCarryTheirParametersByName)
{
    EXPECT_EQ(rdm().acmInsRedZ.paramNames().size(), 23);
    EXPECT_EQ(rdm().acmInsImpRedZ.paramNames().size(), 8);
    // The inner and outer query of the last coupon share two names.
    EXPECT_EQ(rdm().adqUltimoCupom.paramNames(),
              (QStringList{QStringLiteral("P_CDFILIAL"), QStringLiteral("P_CDCAIXA")}));
    EXPECT_EQ(rdm().acmUpdArqCat52.paramNames().first(), QStringLiteral("DSARQCAT52"));
}

TEST_F(DataModuleTest, AWrongConnectionStringIsReportedWithoutItsPassword)
{
    rdm().adcCadRedz.setConnected(false);
    SharedServicesHost::setConnectionString(QStringLiteral("postgresql://kal:segredo123@127.0.0.1:1/nada"));
    try {
        rdm().adcCadRedz.setConnected(true);
        FAIL() << "connected to a server that does not exist";
    } catch (const Exception &e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("segredo123"))) << e.message().toStdString();
        const QString text = ADOExceptionMessage(e, rdm().adcCadRedz, QString());
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(QStringLiteral("segredo123"))) << text.toStdString();
    }
    SharedServicesHost::setConnectionString(db.connectionString());
}

TEST_F(DataModuleTest, AStatementThatOutlivesItsConnectionNeverReachesIt)
{
    auto connection = std::make_unique<AdoConnection>(QStringLiteral("breve"));
    connection->setConnectionString(db.connectionString());
    connection->open();
    AdoQuery query(QStringLiteral("adqSobrevive"), connection.get());
    query.setCommandText(QStringLiteral("SELECT COUNT(*) AS QTREDUCOES FROM REDUCAOZ"));
    query.open();
    EXPECT_EQ(query.value(QStringLiteral("QTREDUCOES")).toInt(), 0);

    // The connection goes first: the statement forgets it, refuses to run,
    // and its own end (under the sanitizers) reads nothing freed.
    connection.reset();
    EXPECT_EQ(query.connection(), nullptr);
    EXPECT_THROW(query.open(), EDatabaseError);
}

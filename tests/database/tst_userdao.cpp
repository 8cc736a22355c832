/*
 * Exercises UserDao.loadOrCreateUser, which finds a user by account name and server or inserts a
 * new row, and renews the last login in both cases. Tests count the rows of the user table to tell
 * a found user from a created one. If the table cannot be used, the result is an empty user, and
 * the database reports the failures by signal.
 */
#include "DatabaseFixture.h"
#include "TestMain.h"

#include "database/UserDao.h"

#include <QSignalSpy>

class TestUserDao : public QObject
{
    Q_OBJECT
private slots:
    void rowsAreFoundOrCreated()
    {
        DatabaseFixture f;
        UserDao dao(f.open());

        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const User first = dao.loadOrCreateUser(QStringLiteral("anna"), QStringLiteral("EU"));
        QVERIFY(first.id() > 0);
        QCOMPARE(first.accountName(), QStringLiteral("anna"));
        QCOMPARE(first.serverId(), QStringLiteral("EU"));
        QVERIFY(first.lastLogin().toMSecsSinceEpoch() >= before);

        // Sets the login far into the past, so the check below passes only if the second call
        // renews it.
        QVERIFY(DatabaseFixture::run(QStringLiteral("UPDATE user SET last_login = 5")));
        const User again = dao.loadOrCreateUser(QStringLiteral("anna"), QStringLiteral("EU"));
        QCOMPARE(again.id(), first.id());
        QVERIFY(again.lastLogin().toMSecsSinceEpoch() >= before);

        const User otherServer = dao.loadOrCreateUser(QStringLiteral("anna"), QStringLiteral("US"));
        const User otherCase = dao.loadOrCreateUser(QStringLiteral("Anna"), QStringLiteral("EU"));
        QVERIFY(otherServer.id() != first.id());
        QVERIFY(otherCase.id() != first.id() && otherCase.id() != otherServer.id());
        // Three rows remain: anna on EU, anna on US and Anna on EU. The second call for anna on EU
        // added none, and names differing in case are different users.
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT count(*) FROM user")).toInt(), 3);
    }

    void namesAreBoundNotPasted()
    {
        DatabaseFixture f;
        UserDao dao(f.open());
        dao.loadOrCreateUser(QStringLiteral("anna"), QStringLiteral("EU"));
        // Pasted into the statement, this text would make the condition match anna's row, and no
        // second user would be created.
        const QString tricky = QStringLiteral("x' OR account_name='anna");
        const User user = dao.loadOrCreateUser(tricky, QStringLiteral("EU"));
        QCOMPARE(user.accountName(), tricky);
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT count(*) FROM user")).toInt(), 2);
    }

    void unusableDatabaseGivesEmptyUser()
    {
        DatabaseFixture f;
        R9Database *db = f.open();
        QVERIFY(DatabaseFixture::run(QStringLiteral("DROP TABLE user")));
        QSignalSpy failures(db, &R9Database::sqlQueryFailure);
        UserDao dao(db);
        const User user = dao.loadOrCreateUser(QStringLiteral("anna"), QStringLiteral("EU"));
        QCOMPARE(user.id(), qint64(0));
        QVERIFY(user.accountName().isEmpty() && user.serverId().isEmpty());
        QVERIFY(user.lastLogin().isNull());
        // At least two statements fail, so the DAO goes on after the first failure before it gives
        // up with an empty user.
        QVERIFY(failures.count() >= 2);
    }
};

CORVANE_TEST_MAIN(TestUserDao)
#include "tst_userdao.moc"

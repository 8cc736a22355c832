// The sample accounts that scripts/run.sh offers, logged in through the real
// login page of the built-in brand with the codes their file gives, so the
// README's accounts work as written.

#include "LoginViewFixture.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

// An upper limit only: the waits end as soon as their condition holds, so the full time is spent
// just on failure.
const int kLoginTimeoutMs = 20000;

// The second-factor page's combo rows.
const QMap<QString, int> kPageRows{{QStringLiteral("PHOTOTAN"), 0}, {QStringLiteral("MTAN"), 1},
                                   {QStringLiteral("ITAN"), 2}};

// A missing or unreadable file gives an empty array. That parses to an empty account list, which
// initTestCase() turns into a clear failure.
QByteArray sampleFile()
{
    QFile file(QFINDTESTDATA("../../devservice/sample/accounts.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads and parses the file anew on each call. Invalid JSON or a missing "accounts" key also ends
// as an empty array, without an error of its own.
QJsonArray sampleAccounts()
{
    return QJsonDocument::fromJson(sampleFile()).object().value(QStringLiteral("accounts")).toArray();
}

} // namespace

// One fixture serves the whole class: initTestCase() starts the service once, and the tests build
// a new login view on it as they need one. The same accounts file feeds the service and the test
// rows, so names, passwords and codes cannot drift apart.
class TestSampleAccounts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_brand = testLocations()->brand;
        QVERIFY(!sampleAccounts().isEmpty());
        QVERIFY2(f.start(sampleFile()), qPrintable(f.service.error()));
    }

    // Runs after each test and data row, also after a failed one, so an account left logged in
    // does not disturb the next row. The controller is tested first because a row can stop before
    // it has built a view.
    void cleanup()
    {
        if (f.controller && f.controller->isLoggedIn()) {
            // The spy must exist before doLogout(), or a signal sent during that call would be
            // missed.
            QSignalSpy out(f.controller.get(), &LoginController::loggedOut);
            f.controller->doLogout();
            QTRY_COMPARE_WITH_TIMEOUT(out.count(), 1, kLoginTimeoutMs);
        }
        f.clear();
    }

    // The login page takes every sample name and password as they are written.
    void everyAccountPassesTheLoginForm()
    {
        for (const QJsonValue &value : sampleAccounts()) {
            const QJsonObject account = value.toObject();
            // A new view for each account, so no text or state of the previous one can make the
            // form valid. Nothing is submitted here.
            f.makeView(m_brand);
            typeCredentials(account.value("username").toString(), account.value("password").toString());
            QVERIFY2(f.view->uiState() == LoginView::EnterUsernamePassword_Valid,
                     qPrintable(account.value("username").toString()));
        }
    }

    // Makes one row for each method that can be used: an account with active PHOTOTAN and MTAN
    // gives two rows, and each logs in separately. Accounts without a second factor are left out.
    void secondFactorLogins_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("kestrix");
        int accountsWithSecondFactor = 0;
        for (const QJsonValue &value : sampleAccounts()) {
            const QJsonObject account = value.toObject();
            const QJsonObject methods = account.value("secondFactor").toObject();
            if (methods.isEmpty())
                continue;
            ++accountsWithSecondFactor;
            const QString user = account.value("username").toString();
            // Kestrix is not among the page's rows, so it gets no row of its own; it only marks
            // the account's other rows for the second login without a code.
            const bool kestrix = methods.contains("kestrix");
            // An account with a second factor must offer a method the page can answer.
            bool answerable = false;
            for (auto it = methods.begin(); it != methods.end(); ++it) {
                const QJsonObject m = it.value().toObject();
                // A method without a "state" counts as active.
                if (!kPageRows.contains(it.key()) || m.value("state").toString("active") != "active")
                    continue;
                answerable = true;
                QTest::addRow("%s %s", qPrintable(user), qPrintable(it.key()))
                    << user << account.value("password").toString() << it.key() << m.value("code").toString()
                    << kestrix;
            }
            // The row carries an empty method, on which secondFactorLogins() fails with the
            // account's name, instead of the account dropping out unnoticed.
            if (!answerable)
                QTest::addRow("%s has no method the page offers", qPrintable(user))
                    << user << account.value("password").toString() << QString() << QString() << kestrix;
        }
        // Without this an accounts file that lost its second factors would leave no rows and
        // nothing tested.
        QVERIFY(accountsWithSecondFactor > 0);
    }

    void secondFactorLogins()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, method);
        QFETCH(QString, code);
        QFETCH(bool, kestrix);
        QVERIFY2(!method.isEmpty(), "the built-in brand's page cannot answer this account's second factor");
        QVERIFY2(!code.isEmpty(), "the accounts file gives no code");

        f.makeView(m_brand);
        QSignalSpy in(f.controller.get(), &LoginController::loggedIn);
        typeCredentials(username, password);
        QTest::keyClick(f.edit("passwordInput"), Qt::Key_Return);

        // The page shows up and the method it asked for by itself has its answer.
        auto *spinner = onPage<QFrame>("spinnerFrame");
        // Page 1 is the second-factor page. Waiting for the spinner to go as well keeps the method
        // from being changed while the page's own first request is still running.
        QVERIFY(QTest::qWaitFor([&]() { return f.page() == 1 && !spinner->isVisibleTo(page()); }, kLoginTimeoutMs));

        // Selecting the row that is already current emits no change signal in Qt, so for that
        // method the request the page made by itself is the one answered.
        onPage<QComboBox>("tanMethodComboBox")->setCurrentIndex(kPageRows.value(method));
        auto *request = onPage<QPushButton>("requestTanButton");
        // The button is not shown in each case, so it is clicked only where the page offers it;
        // the input line is then awaited either way.
        if (request->isVisibleTo(page()))
            QTest::mouseClick(request, Qt::LeftButton);
        auto *input = onPage<QLineEdit>("tanInputLine");
        QVERIFY(QTest::qWaitFor([&]() { return input->isVisibleTo(page()); }, kLoginTimeoutMs));
        QTest::keyClicks(input, code);
        // An input mask or length limit could drop characters without notice. Comparing here shows
        // that before the wrong code is sent.
        QCOMPARE(input->text(), code);
        QTest::keyClick(input, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&]() { return in.count() > 0; }, kLoginTimeoutMs));
        if (!kestrix)
            return;

        // The typed code set Kestrix up for this device: the next login needs no code.
        QSignalSpy out(f.controller.get(), &LoginController::loggedOut);
        f.controller->doLogout();
        QTRY_COMPARE_WITH_TIMEOUT(out.count(), 1, kLoginTimeoutMs);
        // Forgets the first login, so that the wait below can end only with the second.
        in.clear();
        // Made after the logout, so a page switch belonging to the logout is not counted. No
        // change at all then means that the second-factor page never came up.
        QSignalSpy pages(f.w<QStackedWidget>("stackedWidget"), &QStackedWidget::currentChanged);
        typeCredentials(username, password);
        QTest::keyClick(f.edit("passwordInput"), Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&]() { return in.count() > 0; }, kLoginTimeoutMs));
        QCOMPARE(pages.count(), 0);
    }

private:
    void typeCredentials(const QString &user, const QString &password)
    {
        f.type("usernameInput", user);
        f.type("passwordInput", password);
    }
    // Looked up on each call and not kept, because makeView() replaces the view and a stored
    // pointer would dangle.
    VeltoTwoFactorView *page() const { return f.view->findChild<VeltoTwoFactorView *>(); }
    // Gives null if no child has both this name and this type, so T must match the widget's class
    // or one of its bases.
    template <typename T>
    T *onPage(const char *name) const
    {
        return page()->findChild<T *>(QLatin1String(name));
    }

    LoginViewFixture f;
    QString m_brand;
};

LOGIN_TEST_MAIN(TestSampleAccounts)
#include "tst_sampleaccounts.moc"

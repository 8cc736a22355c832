// The first-run wizard of the real client program, driven by real key
// presses on a virtual X display, as a user at the keyboard drives it.

#include "DevService.h"
#include "RealClient.h"
#include "TestMain.h"

#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

const QByteArray kAccounts = R"({"accounts": [{"username": "plain", "password": "plain-pw"}]})";

} // namespace

class TestWizardKeys : public QObject
{
    Q_OBJECT

private:
    DevService m_service;
    std::unique_ptr<RealClient> m_client;

    // Presses a key and waits until the client logs what it did with it.
    bool pressAndWaitFor(const QString &key, const QString &line)
    {
        const int mark = m_client->mark();
        RealClient::key(key);
        return m_client->waitForLog(mark, line);
    }

    static QString page(int position) { return QStringLiteral("WizardView::showPage: position %1 of 5").arg(position); }

private slots:
    void initTestCase()
    {
        const QString missing = RealClient::missing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        // A free port; the client finds the stand-in through its settings.
        QVERIFY2(m_service.start(kAccounts), qPrintable(m_service.error()));
        m_client = std::make_unique<RealClient>(m_service.url(), m_service.caCertificatePath());
        QSettings settings(m_client->settingsPath(), QSettings::IniFormat);
        // A remembered name: the window opens with the focus in the password field.
        settings.setValue("account/save_username", true);
        settings.setValue("account/saved_username", "plain");
    }

    void cleanupTestCase() { m_client.reset(); }

    void cleanup()
    {
        if (QTest::currentTestFailed() && m_client)
            qInfo("client log:\n%s", qPrintable(m_client->log().right(4000)));
    }

    void arrowKeysTurnThePages()
    {
        const int started = m_client->mark();
        QVERIFY(m_client->start());
        QVERIFY(m_client->waitForLog(started, QStringLiteral("R9Application::on_getClientVersion: current:"), 60000));

        // Typed where the window put the focus, then Return: the first login opens the wizard.
        RealClient::xdotool({"type", "--delay", "40", "plain-pw"});
        QVERIFY(pressAndWaitFor(QStringLiteral("Return"), page(1)));

        // Right and Left turn the pages whichever button holds the focus.
        for (int position = 2; position <= 5; ++position)
            QVERIFY2(pressAndWaitFor(QStringLiteral("Right"), page(position)), qPrintable(page(position)));
        QVERIFY(pressAndWaitFor(QStringLiteral("Left"), page(4)));
        RealClient::key(QStringLiteral("Tab")); // the focus moves on to another button or box
        QVERIFY(pressAndWaitFor(QStringLiteral("Right"), page(5)));
        // On the last page Right does nothing; Return takes the default button, Finish.
        const int mark = m_client->mark();
        RealClient::key(QStringLiteral("Right"));
        QTest::qWait(500);
        QVERIFY(!m_client->log().mid(mark).contains("WizardView::showPage"));
        QVERIFY(pressAndWaitFor(QStringLiteral("Return"), QStringLiteral("WizardView::finish")));

        QVERIFY(m_client->stop());
    }
};

CORVANE_TEST_MAIN(TestWizardKeys)
#include "tst_wizardkeys.moc"

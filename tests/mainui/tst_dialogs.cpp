// The session and service dialogs and the About box.
#include "mainui/AboutDialog.h"
#include "mainui/CrashReportDialog.h"
#include "mainui/ProxyAuthDialog.h"
#include "mainui/QuotaExceededDialog.h"
#include "mainui/SessionTerminatedDialog.h"
#include "mainui/UpgradeClientDialog.h"
#include "mainui/widgets/PushButton.h"

#include "core/BrandingTranslator.h"
#include "core/ConfigurationManager.h"
#include "core/DirUtil.h"

#include "RecordingShell.h"
#include "TestMain.h"
#include "TestTranslator.h"
#include "UrlRecorder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>

namespace {

// The name must belong to an existing QLabel child: findChild gives null for an unknown name, and
// the result is dereferenced at once.
QString labelText(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLabel *>(QLatin1String(name))->text();
}

// Sets nothing but the safe's name, which is the part of the action that the quota test looks for
// in the dialog's text.
SyncAction actionInSafe(const QString &safeName)
{
    SyncAction action;
    action.safeName = safeName;
    return action;
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // The translator stays installed for the whole class, so later dialogs can take their texts
    // through it. A translator installed after it is asked first, which crashReportWithoutYes
    // relies on.
    void initTestCase() { QCoreApplication::installTranslator(&brand); }
    // QtTest calls this before each test and each data row. Without it, a setting written by one
    // row of upgrade() would still be there for the next, and the row that tests the default needs
    // the key to be absent.
    void init() { QSettings().clear(); }
    void quotaShowsLatestSafe();
    void quotaUpgradeOpensPage();
    void sessionTerminatedKeepsText();
    void upgrade_data();
    void upgrade();
    void upgradeDownload();
    void upgradeTextFitsWhenShownAgain();
    void crashReport();
    void crashReportWithoutYes_data();
    void crashReportWithoutYes();
    void proxyAnswers_data();
    void proxyAnswers();
    void aboutIsOneWindow();

private:
    // A member and not a local, because the application keeps just a pointer to an installed
    // translator.
    TestTranslator brand;
    // Shared by the two tests that follow a link, so each of them empties the list before its
    // click.
    UrlRecorder recorder;
};

void TestDialogs::quotaShowsLatestSafe()
{
    QuotaExceededDialog dialog(nullptr, Qt::Sheet);
    dialog.showForAction(actionInSafe(QStringLiteral("First")));
    // The dialog is still open from the first call, so the new name has to replace the old one in
    // a visible window. The name looks like markup in order to show that it comes through
    // unchanged.
    dialog.showForAction(actionInSafe(QStringLiteral("<i>Team</i>")));
    QVERIFY(dialog.isVisible());
    QCOMPARE(labelText(&dialog, "infoLabel"),
             QStringLiteral("Synchronization failed: There is not enough free space in your Vault '<i>Team</i>'. "
                            "Please delete some documents or upgrade your Vault."));
    // The name is the service's text, never markup.
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("infoLabel"))->textFormat(), Qt::PlainText);
    QVERIFY(dialog.findChild<PushButton *>(QStringLiteral("closeButton"))->isCancelButton());
    QTest::mouseClick(dialog.findChild<PushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

void TestDialogs::quotaUpgradeOpensPage()
{
    QuotaExceededDialog dialog;
    dialog.showForAction(actionInSafe(QStringLiteral("Private")));
    // While the handler is set, QDesktopServices passes https addresses to the recorder's "open"
    // slot, found by name, and no browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    recorder.urls.clear();
    QTest::mouseClick(dialog.findChild<PushButton *>(QStringLiteral("upgradeButton")), Qt::LeftButton);
    // Taken out before the checks: a failing QCOMPARE returns from the test at once and would
    // leave the handler set for the tests after it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // The whole list is compared, so opening the page twice would fail as well.
    QCOMPARE(recorder.urls, QList<QUrl>{QUrl(QStringLiteral("https://shop.example/upgrade"))});
    QVERIFY(!dialog.isVisible());
}

void TestDialogs::sessionTerminatedKeepsText()
{
    SessionTerminatedDialog dialog(nullptr, Qt::Sheet);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Not Online"));
    const QString text = labelText(&dialog, "infoLabel");
    QVERIFY(text.contains(QStringLiteral("down.\nPlease log in again.")));
    // Two rounds of show and close: the text must be the same each time, so showing the dialog
    // must neither add to it nor reset it.
    for (int i = 0; i < 2; ++i) {
        dialog.show();
        QCOMPARE(labelText(&dialog, "infoLabel"), text);
        QTest::mouseClick(dialog.findChild<PushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }
}

void TestDialogs::upgrade_data()
{
    QTest::addColumn<bool>("required");
    // A QVariant and not a bool, because there are three cases: an invalid value means that the
    // setting isn't written at all, which tests the default.
    QTest::addColumn<QVariant>("checkUpdates");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("closeText");

    QTest::newRow("optional, checks by default") << false << QVariant() << true << "Skip";
    // The one row in which the dialog stays hidden. Its button text is expected all the same, so
    // the texts are filled in even when nothing is shown.
    QTest::newRow("optional, checks off") << false << QVariant(false) << false << "Skip";
    // A required upgrade overrides the setting: the dialog appears although checks are off, and
    // its button says "Cancel" where an optional one says "Skip".
    QTest::newRow("required, checks off") << true << QVariant(false) << true << "Cancel";
    QTest::newRow("required, checks on") << true << QVariant(true) << true << "Cancel";
}

void TestDialogs::upgrade()
{
    QFETCH(bool, required);
    QFETCH(QVariant, checkUpdates);
    QFETCH(bool, shown);
    QFETCH(QString, closeText);
    if (checkUpdates.isValid())
        QSettings().setValue(QStringLiteral("app/check_updates"), checkUpdates);

    UpgradeClientDialog dialog(nullptr, Qt::Sheet);
    ClientVersionTO_v1 version;
    // The version carries a tag to show that it is escaped. Unlike the quota label, this label's
    // text holds HTML, so "<" must arrive as "&lt;" or the tag would be taken as markup.
    version.versionLatest = QStringLiteral("2.0 <img src=x>");
    dialog.showForUpgrade(version, required);
    QCOMPARE(dialog.isVisible(), shown);
    QCOMPARE(dialog.findChild<PushButton *>(QStringLiteral("closeButton"))->text(), closeText);
    const QString text = labelText(&dialog, "textLabel");
    QVERIFY2(text.contains(QStringLiteral("Test Client 2.0 &lt;img src=x&gt; is now available")), qPrintable(text));
    // Holds in both directions: the sentence must be there for a required upgrade and must be
    // missing for an optional one.
    QCOMPARE(text.contains(QStringLiteral("is not supported anymore")), required);
}

void TestDialogs::upgradeDownload()
{
    UpgradeClientDialog dialog;
    // Passing true for required shows the dialog whatever the update setting says, so the click
    // below reaches a visible button.
    dialog.showForUpgrade(ClientVersionTO_v1(), true);
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    recorder.urls.clear();
    QTest::mouseClick(dialog.findChild<PushButton *>(QStringLiteral("updateButton")), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(recorder.urls, QList<QUrl>{QUrl(QStringLiteral("https://get.example/client"))});
    QVERIFY(!dialog.isVisible());
}

// The client keeps one upgrade dialog; a required upgrade after an optional
// one has a longer text, which must be shown whole.
void TestDialogs::upgradeTextFitsWhenShownAgain()
{
    UpgradeClientDialog dialog(nullptr, Qt::Sheet);
    ClientVersionTO_v1 version;
    version.versionLatest = QStringLiteral("12.0.1");
    // The text grows in the second round and shrinks in the third, so a size kept from an earlier
    // round shows up either way.
    for (bool required : {false, true, false}) {
        dialog.showForUpgrade(version, required);
        // Layout changes are posted as events; without this the sizes below could be those from
        // before the new text.
        QCoreApplication::processEvents();
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("textLabel"));
        // heightForWidth is the height the wrapped text needs at the label's present width. A
        // lower label would cut off lines.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        // The label's rectangle in the dialog's own coordinates. A label can be high enough and
        // still run past the edge of the dialog, which the check on the next line catches.
        const QRect shown(label->mapTo(&dialog, QPoint(0, 0)), label->size());
        QVERIFY2(dialog.rect().contains(shown), qPrintable(QStringLiteral("required %1").arg(required)));
    }
}

void TestDialogs::crashReport()
{
    CrashReportDialog dialog(nullptr, Qt::Sheet);
    // A path that doesn't exist makes "Yes" end in a debug message, so no file manager opens
    // during the test.
    dialog.setDumpFilePath(QStringLiteral("/nonexistent/crash.dmp"));
    dialog.show();
    // The object names don't match what the buttons say: "closeButton" reads "Yes" and
    // "showButton" reads "Close". The variables follow the visible text, and the style sheet check
    // below uses them the same way.
    auto *yes = dialog.findChild<PushButton *>(QStringLiteral("closeButton"));
    auto *close = dialog.findChild<PushButton *>(QStringLiteral("showButton"));
    QCOMPARE(yes->text(), QStringLiteral("Yes"));
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QVERIFY(labelText(&dialog, "infoLabel").contains(QStringLiteral("subject=Crash%20Dump%20Report")));

    // Must come before the click. The test also fails if the message never arrives, so this line
    // proves that "Yes" hands the path on to DirUtil.
    QTest::ignoreMessage(QtDebugMsg, "DirUtil::showInGraphicalShell: path does not exist: '/nonexistent/crash.dmp'");
    QTest::mouseClick(yes, Qt::LeftButton);
    // "Yes" leaves the dialog open; it is "Close" that hides it.
    QVERIFY(dialog.isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());

    // The velto sheet offers only Close.
    QFile sheet(QStringLiteral(":/res/style/velto/dialogs.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    dialog.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    // Shown again because the click on "Close" hid the dialog, and isVisible() is false for every
    // child of a hidden window.
    dialog.show();
    QVERIFY(!yes->isVisible());
    QVERIFY(close->isVisible());
}

// The built-in brand hides "Yes": its text offers what is left, a link that
// shows the dump in the file manager, reached here as by keyboard.
void TestDialogs::crashReportWithoutYes_data()
{
    QTest::addColumn<QString>("language");
    // The button's name as the text in that language would quote it, with that language's
    // quotation marks. The test checks that it does not occur.
    QTest::addColumn<QString>("hiddenButton");
    QTest::newRow("English") << "en" << "\"YES\"";
    QTest::newRow("German") << "de" << "„Ja“";
}

void TestDialogs::crashReportWithoutYes()
{
    QFETCH(QString, language);
    QFETCH(QString, hiddenButton);
    ConfigurationManager config;
    config.load(QStringLiteral(":/config.json"));
    auto *inner = new QTranslator;
    QVERIFY(inner->load(QStringLiteral("velto_") + language, QStringLiteral(":/trl")));
    BrandingTranslator veltoTexts(&config, language, inner);
    // Installed after the class-wide translator and therefore asked before it. It is removed as
    // soon as the dialog has been built, so lookups from then on no longer reach it.
    QCoreApplication::installTranslator(&veltoTexts);
    // Shared, because the recorder itself is moved into DirUtil while the test still has to read
    // what it noted.
    auto calls = std::make_shared<RecordingShell::Calls>();
    DirUtil::setGraphicalShell(std::make_unique<RecordingShell>(calls));
    QTemporaryDir dumps;
    QFile dump(dumps.filePath(QStringLiteral("corvaneclient_1.1.0_crash_dump_a1.dmp")));
    QVERIFY(dump.open(QIODevice::WriteOnly));
    dump.close();

    CrashReportDialog dialog(nullptr, Qt::Sheet);
    QCoreApplication::removeTranslator(&veltoTexts);
    // The dialog gets the folder and not the dump inside it; the same folder is expected from the
    // recorder at the end.
    dialog.setDumpFilePath(dumps.path());
    QFile sheet(QStringLiteral(":/res/style/velto/dialogs.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    dialog.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    dialog.show();
    QVERIFY(!dialog.findChild<PushButton *>(QStringLiteral("closeButton"))->isVisible());
    auto *info = dialog.findChild<QLabel *>(QStringLiteral("infoLabel"));
    QVERIFY2(!info->text().contains(hiddenButton), qPrintable(info->text()));
    QVERIFY(info->text().contains(QStringLiteral("mailto:support@calvenor.example?subject=Crash%20Dump%20Report")));
    // No "${" may be left, so every placeholder in the text has been replaced.
    QVERIFY(!info->text().contains(QLatin1String("${")));

    // A widget gets the keyboard focus only in the active window, so activation comes first. The
    // focus may arrive later through events, hence the waiting check.
    QApplication::setActiveWindow(&dialog);
    info->setFocus();
    QTRY_VERIFY(info->hasFocus());
    // Tab reaches the first link, Return follows it.
    QTest::keyClick(info, Qt::Key_Tab);
    // A label selects the link that has the keyboard focus, so a selection that isn't empty shows
    // that Tab has reached one.
    QVERIFY(!info->selectedText().isEmpty());
    QTest::keyClick(info, Qt::Key_Return);
    QCOMPARE(calls->folders, QStringList{dumps.path()});
    QVERIFY(dialog.isVisible());
    // Takes the recorder out again, so calls made by later tests don't end up in it.
    DirUtil::setGraphicalShell(nullptr);
}

void TestDialogs::proxyAnswers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    // Empty fields don't hold back OK: the dialog is accepted without a user name or password.
    QTest::newRow("ok with empty fields") << "ok" << int(QDialog::Accepted);
    QTest::newRow("cancel") << "cancel" << int(QDialog::Rejected);
    QTest::newRow("escape") << "escape" << int(QDialog::Rejected);
    QTest::newRow("window closed") << "close" << int(QDialog::Rejected);
}

void TestDialogs::proxyAnswers()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    ProxyAuthDialog dialog;
    dialog.setInfoText(QStringLiteral("The web proxy server 'proxy' (port: 3128 type: HttpProxy) requires "
                                      "authentication."));
    // exec() blocks in its own event loop, so the answer has to be queued beforehand; the zero
    // timer fires once that loop runs. The lambda may capture by reference because exec() returns
    // before the locals go out of scope.
    QTimer::singleShot(0, &dialog, [&] {
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        if (how == QLatin1String("ok"))
            buttons->button(QDialogButtonBox::Ok)->click();
        else if (how == QLatin1String("cancel"))
            buttons->button(QDialogButtonBox::Cancel)->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
    });
    QCOMPARE(dialog.exec(), result);
    // Nothing is typed in any row, so both values must be empty however the dialog ends.
    QCOMPARE(dialog.getUsername(), QString());
    QCOMPARE(dialog.getPassword(), QString());
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("passwordInput"))->echoMode(), QLineEdit::Password);
}

void TestDialogs::aboutIsOneWindow()
{
    AboutDialog *about = AboutDialog::instance();
    QCOMPARE(AboutDialog::instance(), about);
    about->show();
    QTest::mouseClick(about->findChild<PushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    QVERIFY(!about->isVisible());
    // The same pointer after closing: the click hides the window but doesn't delete it, so
    // pointers to it stay usable.
    QCOMPARE(AboutDialog::instance(), about);
    const QLabel *info = about->findChild<QLabel *>(QStringLiteral("infoLabel"));
    QVERIFY(info->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The six leading spaces are part of the expected text.
    QVERIFY(info->text().startsWith(QStringLiteral("      Version: ")));
}

CORVANE_GUI_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"

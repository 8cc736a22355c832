/*
 * Drives the password entry dialog and the suggestion dialog through their widgets, then checks
 * what they show, which remote calls are made and what ends up in the model. Each test builds its
 * dialog on the stack, finds widgets by object name and clicks or types into them. The entry
 * dialog works on a controller that is built anew for each test over a recording remote, so a test
 * plays the service's reply itself by calling the stored callback. Dialogs that open from a click
 * are answered by a handler registered before that click.
 */
#include "FailingRandom.h" // before any other OpenSSL header

#include "passwords/CreateViewEditPasswordDialog.h"
#include "passwords/PasswordController.h"
#include "passwords/PasswordStrengthIndicator.h"
#include "passwords/PasswordViewModel.h"
#include "passwords/SuggestPasswordDialog.h"

#include "FakeSession.h"
#include "LogCapture.h"
#include "ModalHelper.h"
#include "RecordingPasswordRI.h"
#include "../mainui/R9TestMain.h"
#include "TestSettingsStore.h"

#include "mainui/widgets/PushButton.h"
#include "syncui/widgets/ComboBox.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSlider>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

template<typename T = QWidget>
T *child(QObject *parent, const char *name)
{
    // Gives null unless a descendant has both this object name and type T. The callers use the
    // result unchecked, so the names in the tests must match those set in the dialogs.
    return parent->findChild<T *>(QString::fromLatin1(name));
}

bool shown(QObject *parent, const char *name)
{
    // isHidden() tells whether the widget itself was hidden, so it also works for a dialog that
    // was never shown. isVisible() would be false for all its children then.
    return !child(parent, name)->isHidden();
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void modes_data();
    void modes();
    void viewThenEdit();
    void strengthMeterKeepsItsPlace();
    void viewTruncatesLongPassword();
    void blankTitleSendsNothing();
    void saveWaitsForReply_data();
    void saveWaitsForReply();
    void saveAndAddAnother();
    void logoutKeepsTypedValues_data();
    void logoutKeepsTypedValues();
    void suggestionReplacesPassword();

    void suggestOpensMemorizable();
    void suggestRandomAndSlider();
    void suggestAllClasses();
    void suggestClosesOnLogout();
    void suggestWithoutRandomGivesNothing();

private:
    // Members are destroyed in reverse order, so the controller goes before the session and the
    // remote whose addresses it was given. Keep it declared last.
    std::unique_ptr<TestSettingsStore> store;
    FakeSession session;
    RecordingPasswordRI remote;
    R9Application *app = R9Application::instance();
    std::unique_ptr<PasswordController> controller;
};

// QtTest calls this before every test and again for every data row, so no row sees the calls or
// callbacks of the one before.
void TestDialogs::init()
{
    store.reset(new TestSettingsStore);
    session.key = QByteArray(32, 'k');
    // Assigning a fresh recorder drops the recorded calls, saved entries and callback but keeps
    // the object's address, which the controller receives on the next line.
    remote = RecordingPasswordRI();
    controller.reset(new PasswordController(&session, &remote, nullptr, app));
}

// Also runs when a failed check has made a test return early.
void TestDialogs::cleanup()
{
    // A test that stopped early may leave a handler waiting for a dialog that never came. Dropped
    // here, it can't answer a dialog of the next test.
    cancelPendingModals();
    controller.reset();
    store.reset();
}

// The three flags are the expected state for each mode: viewButtons covers the copy, open and edit
// buttons and also the read-only fields, and save covers the suggest button too.
void TestDialogs::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("viewButtons");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("another");

    QTest::newRow("view") << int(PasswordViewModel::View) << "Password Entry" << true << false << false;
    QTest::newRow("edit") << int(PasswordViewModel::Edit) << "Edit password" << false << true << false;
    QTest::newRow("create") << int(PasswordViewModel::Create) << "Add password" << false << true << true;
}

void TestDialogs::modes()
{
    QFETCH(int, mode);
    QFETCH(QString, title);
    QFETCH(bool, viewButtons);
    QFETCH(bool, save);
    QFETCH(bool, another);

    PasswordViewModel model(QStringLiteral("Mail"), QStringLiteral("pw"), QStringLiteral("mail.example"),
                            QStringLiteral("anna"), QStringLiteral("note"), mode);
    // The dialog is never shown in this test. Its state is complete after construction, which is
    // why the checks go through shown() and not through isVisible().
    CreateViewEditPasswordDialog dialog(controller.get(), &model, nullptr, app);
    QCOMPARE(dialog.windowTitle(), title);
    // One check serves six widgets, so the name is passed as the failure message to tell which one
    // is wrong.
    for (const char *name : {"userCopyBtn", "pwdCopyBtn", "urlOpenBtn", "editButton", "divider1", "divider4"})
        QVERIFY2(shown(&dialog, name) == viewButtons, name);
    QCOMPARE(shown(&dialog, "saveButton"), save);
    QCOMPARE(shown(&dialog, "suggestBtn"), save);
    QCOMPARE(shown(&dialog, "anotherButton"), another);
    QVERIFY(shown(&dialog, "cancelButton"));
    QVERIFY(shown(&dialog, "showPwdCheckBox"));
    // View is the mode that has the view buttons, so the same flag tells whether the fields are
    // read-only: true for the view row, false for edit and create.
    for (const char *name : {"titleEdit", "userEdit", "pwdEdit", "urlEdit"})
        QCOMPARE(child<QLineEdit>(&dialog, name)->isReadOnly(), viewButtons);
    QCOMPARE(child<QPlainTextEdit>(&dialog, "commentEdit")->isReadOnly(), viewButtons);
    QCOMPARE(child<QLineEdit>(&dialog, "titleEdit")->maxLength(), 256);
    QCOMPARE(child<QLineEdit>(&dialog, "pwdEdit")->echoMode(), QLineEdit::Password);
    QVERIFY(child<PushButton>(&dialog, "cancelButton")->isCancelButton());
}

// Compares positions inside the dialog before and after the meter appears, so the meter has to
// keep its space reserved while it is hidden.
void TestDialogs::strengthMeterKeepsItsPlace()
{
    PasswordViewModel model(QString(), QString(), QString(), QString(), QString(), PasswordViewModel::Create);
    CreateViewEditPasswordDialog dialog(controller.get(), &model, nullptr, app);
    dialog.show();
    // Positions mean something only after the window has been laid out on screen, and isVisible()
    // needs a shown parent.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *meter = child<QWidget>(&dialog, "pwdStrengthIndicator");
    auto *url = child<QLineEdit>(&dialog, "urlEdit");
    auto *comment = child<QPlainTextEdit>(&dialog, "commentEdit");
    QVERIFY(!meter->isVisible());
    // mapTo() gives the position relative to the dialog, so a move of the window itself or nested
    // containers don't disturb the comparison.
    const QPoint urlAt = url->mapTo(&dialog, QPoint());
    const QPoint commentAt = comment->mapTo(&dialog, QPoint());

    // The first character shows the meter, the last one deleted hides it: nothing below moves.
    QTest::keyClick(child<QLineEdit>(&dialog, "pwdEdit"), Qt::Key_A);
    QVERIFY(meter->isVisible());
    // A layout change is posted, not done at once. Delivering the pending layout requests here
    // makes any shift happen before the positions are compared; without it the old positions would
    // still be read and the check would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCOMPARE(url->mapTo(&dialog, QPoint()), urlAt);
    QCOMPARE(comment->mapTo(&dialog, QPoint()), commentAt);
    QTest::keyClick(child<QLineEdit>(&dialog, "pwdEdit"), Qt::Key_Backspace);
    QVERIFY(!meter->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCOMPARE(url->mapTo(&dialog, QPoint()), urlAt);
    dialog.reject();
}

// The edit button switches the same dialog in place: the model changes its mode, the buttons are
// swapped and the password stays filled in.
void TestDialogs::viewThenEdit()
{
    PasswordViewModel model(QStringLiteral("Mail"), QStringLiteral("pw"), QString(), QString(), QString(),
                            PasswordViewModel::View);
    CreateViewEditPasswordDialog dialog(controller.get(), &model, nullptr, app);
    dialog.show();
    QTest::mouseClick(child<PushButton>(&dialog, "editButton"), Qt::LeftButton);
    QCOMPARE(model.mode(), int(PasswordViewModel::Edit));
    QCOMPARE(child<QLineEdit>(&dialog, "pwdEdit")->text(), QStringLiteral("pw"));
    QVERIFY(!child<QLineEdit>(&dialog, "titleEdit")->isReadOnly());
    QVERIFY(shown(&dialog, "saveButton") && shown(&dialog, "suggestBtn"));
    QVERIFY(!shown(&dialog, "anotherButton") && !shown(&dialog, "editButton") && !shown(&dialog, "pwdCopyBtn"));
    // After the switch the whole title is selected, so typing replaces it.
    QCOMPARE(child<QLineEdit>(&dialog, "titleEdit")->selectedText(), QStringLiteral("Mail"));
}

// Shows the same 200-character password in both modes. Edit must keep it whole, since the field's
// text is what gets saved, while view may cut it to the field's width.
void TestDialogs::viewTruncatesLongPassword()
{
    const QString password = QString(200, QLatin1Char('W'));
    PasswordViewModel model(QStringLiteral("Long"), password, QString(), QString(), QString(), PasswordViewModel::Edit);
    CreateViewEditPasswordDialog dialog(controller.get(), &model, nullptr, app);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Edit always shows the whole password.
    QCOMPARE(child<QLineEdit>(&dialog, "pwdEdit")->text(), password);

    PasswordViewModel viewed(QStringLiteral("Long"), password, QString(), QString(), QString(), PasswordViewModel::View);
    CreateViewEditPasswordDialog view(controller.get(), &viewed, nullptr, app);
    view.show();
    // The cut depends on the real width of the field, which is known only once the window has been
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The text is checked with the box ticked, when the field shows plain characters and not the
    // masking ones.
    child<QCheckBox>(&view, "showPwdCheckBox")->setChecked(true);
    auto *field = child<QLineEdit>(&view, "pwdEdit");
    QCOMPARE(field->echoMode(), QLineEdit::Normal);
    const QString shownText = field->text();
    QVERIFY2(shownText.endsWith(QStringLiteral("... (truncated)")), qPrintable(shownText));
    // The suffix \"... (truncated)\" has 15 characters: three dots, a space and 11 for the
    // bracketed word. What is left before it must be an unchanged beginning of the password.
    QVERIFY(password.startsWith(shownText.left(shownText.size() - 15)));
    // Measures the text in the field's own font; the shortened text with its suffix has to stay
    // under 90 percent of the width.
    QVERIFY(field->fontMetrics().horizontalAdvance(shownText) < 0.9 * field->width());
    // Copy still takes the whole password.
    QTest::mouseClick(child<PushButton>(&view, "pwdCopyBtn"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), password);
}

// A title of spaces only counts as blank: the user gets a message box and a red border, and no
// remote call is made. The second half shows that the dialog recovers from this.
void TestDialogs::blankTitleSendsNothing()
{
    PasswordViewModel model(QString(), QStringLiteral("pw"), QString(), QString(), QString(), PasswordViewModel::Create);
    CreateViewEditPasswordDialog dialog(controller.get(), &model, nullptr, app);
    dialog.show();
    child<QLineEdit>(&dialog, "titleEdit")->setText(QStringLiteral("   "));
    BoxAnswer box;
    // Registered before the click, because the box is opened and answered while mouseClick() is
    // still running; box.seen is read right after it.
    answerBox(&box, QMessageBox::Ok);
    QTest::mouseClick(child<PushButton>(&dialog, "saveButton"), Qt::LeftButton);
    QVERIFY(box.seen);
    QCOMPARE(box.title, QStringLiteral("Invalid Data"));
    QCOMPARE(box.text, QStringLiteral("You entered invalid data"));
    QVERIFY(remote.calls.isEmpty());
    QCOMPARE(child<QLineEdit>(&dialog, "titleEdit")->styleSheet(), QStringLiteral("border: 1px solid red"));

    // A title with one visible character passes and is sent with its outer spaces, so blankness is
    // tested without trimming what is stored. The red border goes away with the successful check.
    child<QLineEdit>(&dialog, "titleEdit")->setText(QStringLiteral(" a "));
    QTest::mouseClick(child<PushButton>(&dialog, "saveButton"), Qt::LeftButton);
    QCOMPARE(remote.calls, QStringList{"createPassword"});
    QCOMPARE(remote.saved.first().title(), QStringLiteral(" a "));
    QCOMPARE(child<QLineEdit>(&dialog, "titleEdit")->styleSheet(), QString());
}

void TestDialogs::saveWaitsForReply_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("error");
    QTest::newRow("create") << int(PasswordViewModel::Create) << "createPassword" << "Unable to save password";
    QTest::newRow("update") << int(PasswordViewModel::Edit) << "updatePassword" << "Unable to edit password";
}

// Walks one dialog through a failed save and then a successful one. The remote only records the
// call, so the dialog stays in its waiting state until the test invokes saveCallback.
void TestDialogs::saveWaitsForReply()
{
    QFETCH(int, mode);
    QFETCH(QString, call);
    QFETCH(QString, error);
    PasswordViewModel model(QStringLiteral("T"), QStringLiteral("pw"), QString(), QString(), QString(), mode);
    // The id starts as 8 so that the 31 from the reply further down can be seen to replace it.
    model.setPwdId(QStringLiteral("8"));
    CreateViewEditPasswordDialog dialog(controller.get(), &model, nullptr, app);
    // open() returns at once, unlike exec(), so the test can go on clicking while the dialog is
    // up.
    dialog.open();
    auto *save = child<PushButton>(&dialog, "saveButton");
    LogCapture log;
    QTest::mouseClick(save, Qt::LeftButton);
    // The second click lands while the first save is still pending and must not send another call,
    // so the list holds exactly one entry.
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(remote.calls, QStringList{call});
    QVERIFY(!save->isEnabled());
    QVERIFY(shown(&dialog, "savingProgressBar"));

    // On an error the dialog stays open with its values and can be saved again. The label shows
    // only the general text, while the detail \"slow\" goes to the log.
    remote.saveCallback(Result<EmptyPasswordTO>(EC_TIMEOUT, QStringLiteral("slow")));
    QVERIFY(save->isEnabled());
    QVERIFY(!shown(&dialog, "savingProgressBar"));
    QVERIFY(shown(&dialog, "errorLabel"));
    QCOMPARE(child<QLabel>(&dialog, "errorLabel")->text(), error);
    QVERIFY(log.contains(QtCriticalMsg, error + QStringLiteral(": slow")));
    QVERIFY(dialog.isVisible());

    // The retry has to work on the same dialog. The callback is stored anew by this click, so it
    // must come before the second reply.
    QTest::mouseClick(save, Qt::LeftButton);
    EmptyPasswordTO stored;
    QVERIFY(stored.fromJson(QJsonObject{{"id", "31"}, {"title", "T"}, {"username", ""}, {"url", ""}, {"comment", ""}}));
    remote.saveCallback(Result<EmptyPasswordTO>(stored));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(model.pwdId(), QStringLiteral("31"));
    // An ordinary save must leave this flag unset; saveAndAddAnother() checks the opposite case.
    QVERIFY(!dialog.isAddAnother());
}

void TestDialogs::saveAndAddAnother()
{
    PasswordViewModel model(QStringLiteral("T"), QStringLiteral("pw"), QString(), QString(), QString(),
                            PasswordViewModel::Create);
    CreateViewEditPasswordDialog dialog(controller.get(), &model, nullptr, app);
    dialog.open();
    QTest::mouseClick(child<PushButton>(&dialog, "anotherButton"), Qt::LeftButton);
    EmptyPasswordTO stored;
    QVERIFY(stored.fromJson(QJsonObject{{"id", "2"}, {"title", "T"}, {"username", ""}, {"url", ""}, {"comment", ""}}));
    // The dialog closes with the same result as after a normal save, so isAddAnother() is the only
    // thing here that tells the two apart.
    remote.saveCallback(Result<EmptyPasswordTO>(stored));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.isAddAnother());
}

void TestDialogs::logoutKeepsTypedValues_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("create") << int(PasswordViewModel::Create);
    QTest::newRow("view") << int(PasswordViewModel::View);
}

// A logout closes the dialog as rejected, yet the fields are first written back to the model and
// nothing is sent. isClosedByLogout() lets a caller tell this from a cancel by the user.
void TestDialogs::logoutKeepsTypedValues()
{
    QFETCH(int, mode);
    PasswordViewModel model(QStringLiteral("old"), QStringLiteral("pw"), QString(), QString(), QString(), mode);
    CreateViewEditPasswordDialog dialog(controller.get(), &model, nullptr, app);
    dialog.open();
    // setText() also works on a read-only field, so the view row can change its values in the same
    // way as the create row.
    child<QLineEdit>(&dialog, "titleEdit")->setText(QStringLiteral("typed"));
    child<QPlainTextEdit>(&dialog, "commentEdit")->setPlainText(QStringLiteral("a note"));
    // Another state change must leave the dialog open; only the logout that follows may close it.
    announceAppState(STATE_LOGGED_IN);
    QVERIFY(dialog.isVisible());
    announceAppState(STATE_LOGGED_OUT);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.isClosedByLogout());
    QCOMPARE(model.title(), QStringLiteral("typed"));
    QCOMPARE(model.comment(), QStringLiteral("a note"));
    QCOMPARE(model.password(), QStringLiteral("pw"));
    QVERIFY(remote.calls.isEmpty());
}

// Accepting a suggestion fills the password field, cancelling leaves it alone, and the strength
// indicator follows the field's content.
void TestDialogs::suggestionReplacesPassword()
{
    PasswordViewModel model(QStringLiteral("T"), QString(), QString(), QString(), QString(), PasswordViewModel::Create);
    CreateViewEditPasswordDialog dialog(controller.get(), &model, nullptr, app);
    dialog.show();
    auto *indicator = child<PasswordStrengthIndicator>(&dialog, "pwdStrengthIndicator");
    QVERIFY(indicator->isHidden());

    QString suggested;
    // The handler runs inside the click below, while the suggestion dialog is open. It has to read
    // the password before pressing OK and has to close the dialog, or the click would not return.
    whenModal<SuggestPasswordDialog>([&](SuggestPasswordDialog *suggest) {
        suggested = suggest->password();
        child<PushButton>(suggest, "okButton")->click();
    });
    QTest::mouseClick(child<PushButton>(&dialog, "suggestBtn"), Qt::LeftButton);
    QCOMPARE(suggested.size(), 12);
    QCOMPARE(child<QLineEdit>(&dialog, "pwdEdit")->text(), suggested);
    QVERIFY(!indicator->isHidden());

    // The field already holds the first suggestion, so a cancelled second one must not overwrite
    // it.
    whenModal<SuggestPasswordDialog>([&](SuggestPasswordDialog *suggest) { child<PushButton>(suggest, "cancelButton")->click(); });
    QTest::mouseClick(child<PushButton>(&dialog, "suggestBtn"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>(&dialog, "pwdEdit")->text(), suggested);

    child<QLineEdit>(&dialog, "pwdEdit")->clear();
    QVERIFY(indicator->isHidden());
}

void TestDialogs::suggestOpensMemorizable()
{
    SuggestPasswordDialog dialog(nullptr, app);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Generate Password"));
    QCOMPARE(child<ComboBox>(&dialog, "typeComboBox")->currentText(), QStringLiteral("Memorizable Password"));
    QVERIFY(!shown(&dialog, "settingsContainerWidget"));
    // The lookahead demands exactly two digits anywhere, and the rest demands 12 lowercase letters
    // or digits. In \"bada12cefigo\" the group takes \"bada1\" and then \"2\", and the remaining
    // letters reach the end.
    QVERIFY(QRegularExpression("\\A(?=(?:\\D*\\d){2}\\D*\\z)[a-z0-9]{12}\\z").match(dialog.password()).hasMatch());
    QVERIFY(child<QLineEdit>(&dialog, "pwdLineEdit")->isReadOnly());
    QVERIFY(child<PushButton>(&dialog, "okButton")->isEnabled());
    QVERIFY(!child<QLabel>(&dialog, "strengthValueLabel")->text().isEmpty());

    const QString first = dialog.password();
    child<PushButton>(&dialog, "refreshBtn")->click();
    QVERIFY(dialog.password() != first);
}

// Choosing the second type reveals the settings and at once yields a new password of 12 letters.
// Each move of the slider then makes one of the new length.
void TestDialogs::suggestRandomAndSlider()
{
    SuggestPasswordDialog dialog(nullptr, app);
    child<ComboBox>(&dialog, "typeComboBox")->setCurrentIndex(1);
    QVERIFY(shown(&dialog, "settingsContainerWidget"));
    QVERIFY(QRegularExpression("\\A[a-zA-Z]{12}\\z").match(dialog.password()).hasMatch());
    auto *slider = child<QSlider>(&dialog, "pwdLengthSlider");
    slider->setFocus();
    // Home and End jump to the ends of the slider's range, so the two keys pin the limits of 1 and
    // 32 characters.
    QTest::keyClick(slider, Qt::Key_Home);
    QCOMPARE(slider->value(), 1);
    QCOMPARE(dialog.password().size(), 1);
    QCOMPARE(child<QLabel>(&dialog, "pwdLengthLabel")->text(), QStringLiteral("1"));
    QTest::keyClick(slider, Qt::Key_End);
    QCOMPARE(dialog.password().size(), 32);
}

// Ticking the lowercase box takes the capitals out: the pattern below allows only a-z among the
// letters.
void TestDialogs::suggestAllClasses()
{
    SuggestPasswordDialog dialog(nullptr, app);
    child<ComboBox>(&dialog, "typeComboBox")->setCurrentIndex(1);
    for (const char *box : {"lowercaseCheckBox", "numbersCheckBox", "specialCharsCheckBox"})
        child<QCheckBox>(&dialog, box)->setChecked(true);
    child<QSlider>(&dialog, "pwdLengthSlider")->setValue(32);
    QString seen;
    // 40 passwords of 32 characters give 1280 characters. A single password could lack a digit or
    // a special character by chance, but a sample of this size practically cannot.
    for (int i = 0; i < 40; ++i) {
        child<PushButton>(&dialog, "refreshBtn")->click();
        seen += dialog.password();
    }
    QVERIFY(QRegularExpression("\\A[a-z0-9\\\\!@#$%&*()=+{}\\[\\]><.,:;/-]+\\z").match(seen).hasMatch());
    QVERIFY(seen.contains(QRegularExpression("[0-9]")));
    // The first pattern has already limited the characters to the allowed ones, so anything
    // outside a-z and 0-9 here is one of the special characters.
    QVERIFY(seen.contains(QRegularExpression("[^a-z0-9]")));
}

void TestDialogs::suggestClosesOnLogout()
{
    SuggestPasswordDialog dialog(nullptr, app);
    dialog.open();
    announceAppState(STATE_LOGGED_OUT);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestDialogs::suggestWithoutRandomGivesNothing()
{
    LogCapture log;
    // The third argument replaces the source of random bytes. The exception must not leave the
    // dialog: it comes up with an empty password, OK disabled and a warning in the log. The log
    // capture starts first, since nothing is clicked after construction.
    SuggestPasswordDialog dialog(nullptr, app, [](int) -> QByteArray { throw std::runtime_error("no entropy"); });
    QCOMPARE(dialog.password(), QString());
    QVERIFY(!child<PushButton>(&dialog, "okButton")->isEnabled());
    QVERIFY(!log.texts(QtWarningMsg).isEmpty());
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it for the slots to be found.
CORVANE_R9_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"

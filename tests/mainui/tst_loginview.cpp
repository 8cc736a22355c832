#include "LogCapture.h"
#include "LoginViewFixture.h"

#include "SubstitutingTranslator.h"
#include "UrlRecorder.h"

#include "mainui/CapsLockProbe.h"

#include <QDesktopServices>

#include <QSignalSpy>
#include <QtTest>

namespace {

// The view's own behaviour is tested with every login step held by the
// stand-in, so only the signals the test sends reach the view.
const QByteArray kAccounts = R"({"accounts": [{"username": "alice", "password": "alice-pw"}]})";

// Added to connection and service errors only while the status feature is on. It brings its own
// leading blank, so the texts before it end without one.
const QString kStatusLink = QStringLiteral("&nbsp;<a href=\"${URL_STATUS}\" style=\"color: black;\">Check status</a>");

} // namespace

class TestLoginView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test and each data row, so a test may leave its view in whatever state it
    // ends in.
    void init();
    void cleanup();

    void typedFieldsGiveState_data();
    void typedFieldsGiveState();
    void validatorsRefuseKeystrokes_data();
    void validatorsRefuseKeystrokes();
    void loginStartsOnlyFromValidStates();
    void loginFailedShowsRow_data();
    void loginFailedShowsRow();
    void loginStepTexts_data();
    void loginStepTexts();
    void smsFrameFlow();
    void kestrixIsChosenOnce_data();
    void kestrixIsChosenOnce();
    void refusedKestrixFallsBackToTheForm_data();
    void refusedKestrixFallsBackToTheForm();
    void refusedSmsRequestIsShown();
    void veltoPageFlow();
    void lateChallengeOfLeftAttemptIsDropped();
    void optionClicks_data();
    void optionClicks();
    void masterBoxSetsAll();
    void charCodes_data();
    void charCodes();
    void rememberedValuesLoadAndSave();
    void failingStoreKeepsViewGoing();
    void autoLoginOncePerConfirmation();
    void confirmationWhileTheStoreIsRead();
    void wrongPasswordLeavesTheFocusInItsField();
    void revealedPasswordIsHiddenAfterLogout();
    void capsLockIndicator();
    void signupButtonByBrand_data();
    void signupButtonByBrand();
    void helpAndSignupOpenTheirPages();

private:
    // A started login gets no answer, so the view stays in its waiting state until the test emits
    // the signal it wants to examine.
    void holdLogins() { f.service.control(QStringLiteral("/__control/fault"), {{"endpoint", "login"}, {"hang", true}}); }
    // The default name has the length the view asks for. The password is not the account's own,
    // which makes no difference while logins are held.
    void startAttempt(const QString &user = QStringLiteral("alice"), const QString &password = QStringLiteral("pw"));
    // False asks for the second factor for the first time; true asks again because the previous
    // answer was refused.
    void emitTanRequired(bool userError) { emit f.controller->tanRequired(userError); }
    // Valid credentials without a started attempt: the controller then has no
    // attempt that a second-factor call could fail, and the test sends its answers.
    void fillValid()
    {
        // setText() emits textChanged as typing does, so the view's state follows, but it does not
        // go through the validator.
        f.edit("usernameInput")->setText(QStringLiteral("alice"));
        f.edit("passwordInput")->setText(QStringLiteral("pw"));
    }
    // The velto brand and one other, for the second-factor rows that differ by brand.
    static void brandRows()
    {
        // Call it from a _data slot only, since QTest adds columns and rows to the table of the
        // test that is about to run.
        QTest::addColumn<QString>("brand");
        QTest::newRow("velto") << "velto";
        QTest::newRow("other brand") << "orbelin";
    }
    // A login that offers a stored Kestrix value first and waits for its answer.
    void waitForKestrix(const QString &brand)
    {
        // Takes the place of the view made by init(), which has the default brand.
        f.makeView(brand);
        fillValid();
        // The methods must be announced before tanRequired, because the view picks one when that
        // signal arrives. SMS and MTAN are there as well so that either brand has a form to fall
        // back to.
        emit f.controller->twoFactorMethodsChanged({{TwoFactorMethod::KESTRIX, TwoFactorMethodState::ACTIVE},
                                                    {TwoFactorMethod::SMS, TwoFactorMethodState::ACTIVE},
                                                    {TwoFactorMethod::MTAN, TwoFactorMethodState::ACTIVE}});
        emitTanRequired(false);
        // A failing QCOMPARE leaves only this helper, not the test. Callers therefore check
        // currentTestFailed() before they go on.
        QCOMPARE(f.view->uiState(), LoginView::Wait4MtanResponse);
    }

    LoginViewFixture f;
};

void TestLoginView::initTestCase()
{
    QVERIFY2(f.start(kAccounts), qPrintable(f.service.error()));
}

void TestLoginView::init()
{
    holdLogins();
    f.makeView();
}

void TestLoginView::cleanup()
{
    // Takes away the lambda of capsLockIndicator(), which refers to a local variable of that test
    // and must not be called once the test has ended.
    CapsLockProbe::setOverride({});
    f.clear();
}

// The compares around the click show that the fields allowed a login and that the click started it
// at once. As in waitForKestrix(), a failure here returns from the helper only.
void TestLoginView::startAttempt(const QString &user, const QString &password)
{
    f.edit("usernameInput")->setText(user);
    f.edit("passwordInput")->setText(password);
    QCOMPARE(f.view->uiState(), LoginView::EnterUsernamePassword_Valid);
    QTest::mouseClick(f.w("loginButton"), Qt::LeftButton);
    QCOMPARE(f.view->uiState(), LoginView::Wait4UsernamePasswordLoginResponse);
}

void TestLoginView::typedFieldsGiveState_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("state");

    // Nothing typed: no text change, so the view stays in its first state.
    QTest::newRow("both empty") << "" << "" << int(LoginView::Initial);
    // The limit for the name lies between this row and the next: three characters are too few,
    // four are enough.
    QTest::newRow("three-character name") << "bob" << "pw" << int(LoginView::EnterUsernamePassword_Invalid);
    QTest::newRow("four-character name") << "bobo" << "pw" << int(LoginView::EnterUsernamePassword_Valid);
    QTest::newRow("no password") << "alice" << "" << int(LoginView::EnterUsernamePassword_Invalid);
    // Blanks count as a password: the view does not trim it, since blanks may be part of the real
    // one.
    QTest::newRow("password of blanks") << "alice" << "   " << int(LoginView::EnterUsernamePassword_Valid);
    QTest::newRow("name of 50") << QString(50, 'n') << "pw" << int(LoginView::EnterUsernamePassword_Valid);
}

// Whatever state the typing gives, the form itself stays the same: no code frame, no cancel button
// and no status line.
void TestLoginView::typedFieldsGiveState()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, state);

    f.type("usernameInput", user);
    f.type("passwordInput", password);
    QCOMPARE(int(f.view->uiState()), state);
    QVERIFY(f.shown("loginFrame"));
    QVERIFY(!f.shown("mtanFrame"));
    QVERIFY(f.shown("helpButton"));
    QVERIFY(!f.shown("cancelButton"));
    QVERIFY(f.edit("usernameInput")->isEnabled());
    QVERIFY(f.edit("passwordInput")->isEnabled());
    QVERIFY(!f.shown("progressInfo"));
}

// Typed is what goes in key by key, kept is what the field holds afterwards. A refused key is
// dropped and the following ones still count.
void TestLoginView::validatorsRefuseKeystrokes_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");

    // The blank is refused and the keys after it are taken, so "al ice" becomes "alice" and does
    // not stop at "al".
    QTest::newRow("blank in the user name") << "usernameInput" << "al ice" << "alice";
    QTest::newRow("257th password character") << "passwordInput" << QString(257, 'p') << QString(256, 'p');
    QTest::newRow("SMS code upper-cased") << "smsCodeInput" << "ab1c" << "AB1C";
    QTest::newRow("fifth SMS character") << "smsCodeInput" << "ab1cd" << "AB1C";
    // Both punctuation marks are dropped, which leaves two characters: text that is still too
    // short may stand in the field.
    QTest::newRow("punctuation in the SMS code") << "smsCodeInput" << "a.b-" << "AB";
}

void TestLoginView::validatorsRefuseKeystrokes()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, kept);

    // The code field belongs to the SMS form, so the view needs a brand that uses it and must have
    // been asked for a second factor. Otherwise typing there would not lead to a code state.
    if (field == QLatin1String("smsCodeInput")) {
        f.makeView(QStringLiteral("orbelin"));
        emitTanRequired(false);
    }
    // The buffer behind qPrintable() lives only to the end of the statement, so it is made anew
    // for each call and never kept.
    f.type(qPrintable(field), typed);
    QCOMPARE(f.edit(qPrintable(field))->text(), kept);
    // Only the full four characters count as a valid code; the row that keeps "AB" makes no claim
    // about the state.
    if (kept == QLatin1String("AB1C"))
        QCOMPARE(f.view->uiState(), LoginView::EnterMtan_Valid);
}

void TestLoginView::loginStartsOnlyFromValidStates()
{
    QSignalSpy requests(f.controller.get(), &LoginController::progress);
    f.type("usernameInput", QStringLiteral("bob"));
    f.type("passwordInput", QStringLiteral("pw"));
    // With a three-letter name neither the Return key nor the button may start a login, and the
    // fields stay enabled.
    QTest::keyClick(f.edit("passwordInput"), Qt::Key_Return);
    QTest::mouseClick(f.w("loginButton"), Qt::LeftButton);
    QCOMPARE(f.view->uiState(), LoginView::EnterUsernamePassword_Invalid);
    QVERIFY(f.edit("usernameInput")->isEnabled());

    // One more letter makes "bobo", which is long enough. Return in the name field then starts the
    // login as it does in the password field.
    f.type("usernameInput", QStringLiteral("o"));
    QTest::keyClick(f.edit("usernameInput"), Qt::Key_Return);
    QCOMPARE(f.view->uiState(), LoginView::Wait4UsernamePasswordLoginResponse);
    QVERIFY(!f.edit("usernameInput")->isEnabled());
    QVERIFY(!f.edit("passwordInput")->isEnabled());
    // The password hash for the lock screen was made from the typed password.
    QVERIFY(R9Application::instance()->checkPasswordHash(QStringLiteral("pw")));
}

// The waiting column tells whether the failure answers the password or comes later, after a second
// factor was asked for. The error column selects the label name that marks an error.
void TestLoginView::loginFailedShowsRow_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<bool>("statusFeature");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("state");

    const int failed = LoginView::LoginFailed;
    // The argument goes inside the braces: more.arg("URL_HELP") gives a link to ${URL_HELP}, which
    // is compared with its mark unreplaced.
    const QString more = QStringLiteral(" &nbsp;&nbsp;&nbsp;<a href=\"${%1}\" style=\"color: black;\">More &gt;</a>");
    // The one row that is shown as plain progress, not as an error, and without the status link
    // although the feature is on.
    QTest::newRow("1 internal") << 1 << true << true << "Internal error." + more.arg("URL_DOWNLOAD") << false << failed;
    QTest::newRow("4 connect, status on") << 4 << true << true << "Unable to connect to ${SERVICE_NAME}." + kStatusLink << true << failed;
    QTest::newRow("25 connect, status off") << 25 << true << false << "Unable to connect to ${SERVICE_NAME}." << true << failed;
    // A failed certificate check names itself, never a time-out or a lost connection.
    QTest::newRow("13 server identity") << 13 << true << true << "The identity of the ${SERVICE_NAME} server could not be verified." + kStatusLink << true << failed;
    QTest::newRow("14 main window timeout") << 14 << true << true << "Timeout while contacting ${SERVICE_NAME}." + kStatusLink << true << failed;
    QTest::newRow("5 timeout, status off") << 5 << false << false << "Timeout while contacting ${SERVICE_NAME}." << true << failed;
    QTest::newRow("11 internet") << 11 << true << true << "Unable to connect to the Internet." + kStatusLink << true << failed;
    // An error on the user's own side gets no status link even with the feature on, as the state
    // of the service would not explain it.
    QTest::newRow("12 proxy") << 12 << true << true << "Proxy authentication required." << true << failed;
    // The only row with both links; their order is part of the expected text.
    QTest::newRow("15 unavailable") << 15 << true << true << "${SERVICE_NAME} service currently not available." + more.arg("URL_HELP") + kStatusLink << true << failed;
    QTest::newRow("16 not supported") << 16 << true << true << "Client not supported." + more.arg("URL_DOWNLOAD") << true << failed;
    QTest::newRow("17 outdated") << 17 << true << true << "Client outdated." + more.arg("URL_DOWNLOAD") << true << failed;
    // Code 18 depends on the moment. As the first answer it means wrong credentials and leads back
    // to the input state; later the password has already been accepted, so only a general failure
    // is shown.
    QTest::newRow("18 first answer") << 18 << true << true << "Invalid username or password" << true << int(LoginView::EnterUsernamePassword_Invalid);
    QTest::newRow("18 later") << 18 << false << true << "Login failed" << true << failed;
    QTest::newRow("19 expired") << 19 << true << true << "Account is expired." + more.arg("URL_SUBSCRIPTION") << true << failed;
    QTest::newRow("20 inherited") << 20 << true << true << "Inheritance executed." + more.arg("URL_INHERITANCE") << true << failed;
    QTest::newRow("21 locked") << 21 << true << true << "Account locked." + more.arg("URL_SUPPORT") << true << failed;
    // Codes without a text of their own, negative ones included, fall back to this message. Its
    // trailing blanks stay even when the link is left out, as the next row shows.
    QTest::newRow("2 unknown") << 2 << true << true << "Internal error. &nbsp;&nbsp;" + kStatusLink << true << failed;
    QTest::newRow("negative unknown") << -3 << true << false << "Internal error. &nbsp;&nbsp;" << true << failed;
}

void TestLoginView::loginFailedShowsRow()
{
    QFETCH(int, code);
    QFETCH(bool, waiting);
    QFETCH(bool, statusFeature);
    QFETCH(QString, text);
    QFETCH(bool, error);
    QFETCH(int, state);

    // The configuration is shared by the tests and is set after init() has built the view, so the
    // view has to read it later than that.
    testLocations()->config->setBool(QStringLiteral("feature/status"), statusFeature);
    if (waiting) {
        startAttempt();
    } else {
        // Stands for an attempt that is past the password: the view is asked for a second factor
        // without a login having been started.
        f.view->setLoginControlsEnabled(true);
        emitTanRequired(false); // a second factor was asked for
    }
    // The cast lets numbers through that the enum may not name, such as -3. The service's own text
    // carries markup and must not reach the status line.
    emit f.controller->loginFailed(ErrorCode(code), QStringLiteral("service text <b>not shown</b>"));
    // Removed before the compares, because a failing QCOMPARE returns from the test and would
    // leave the value behind for the next row.
    testLocations()->config->remove(QStringLiteral("feature/status"));

    QCOMPARE(f.status(), text);
    QCOMPARE(f.statusName(), error ? QStringLiteral("progressInfoError") : QStringLiteral("progressInfo"));
    QCOMPARE(int(f.view->uiState()), state);
    QVERIFY(f.edit("usernameInput")->isEnabled());
    QVERIFY(f.edit("passwordInput")->isEnabled());
}

void TestLoginView::loginStepTexts_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("text");

    // The position in the array is the numeric value of the step, so a step added in the middle of
    // the enum moves all texts after it. For example, value 26 is "Invalid 2-factor code".
    const char *const texts[] = {"Contacting server...", "Prepare to log in...", "Logging in...", "Login successful",
                                 "Calculating keys...", "Loading account data...", "Checking for notifications...",
                                 "Load passwords...", "Performing authentication...",
                                 "Performing 2-factor authentication...", "Performing mobile TAN authentication...",
                                 "Performing initial Kestrix authentication...", "Performing Kestrix authentication...",
                                 "Initializing mobile device...", "Logging in...", "Sign up...",
                                 "Establishing secure connection...", "Signed up for new account",
                                 "2-factor authentication is off...", "Logout...", "Logged out", "Login failed (K)",
                                 "Login failed (M1)", "Login failed (PUB_A)", "Login failed (USERKEY)",
                                 "Login failed (XSRF)", "Invalid 2-factor code", "Invalid Kestrix value"};
    // The bound 28 is the length of the array, and the "above" row is the first value past it.
    // Both change together with the array.
    for (int step = 0; step < 28; ++step)
        QTest::addRow("%d", step) << step << QString::fromLatin1(texts[step]);
    QTest::newRow("below") << -1 << QString();
    QTest::newRow("above") << 28 << QString();
}

void TestLoginView::loginStepTexts()
{
    QFETCH(int, step);
    QFETCH(QString, text);

    // The text function is checked alone first, so a wrong text can be told from a view that fails
    // to show it. Values outside the range give an empty string.
    QCOMPARE(loginStepText(ILoginRI::Step(step)), text);
    if (step == ILoginRI::LOGIN_SUCCESSFUL)
        return; // holds the GUI thread; measured in the login benchmark
    emit f.controller->progress(ILoginRI::Step(step));
    QCOMPARE(f.status(), text);
    QCOMPARE(f.statusName(), QStringLiteral("progressInfo"));
}

// Walks the SMS form through one attempt: incomplete code, complete code, waiting, refusal and
// cancel.
void TestLoginView::smsFrameFlow()
{
    f.makeView(QStringLiteral("orbelin"));
    fillValid();
    emitTanRequired(false);
    // The code field is empty, so the form starts in the state for an incomplete code.
    QCOMPARE(f.view->uiState(), LoginView::EnterMtan_Invalid);
    QCOMPARE(f.page(), 0);
    QVERIFY(f.shown("mtanFrame"));
    QVERIFY(!f.shown("loginFrame"));
    QVERIFY(f.shown("cancelButton"));
    QVERIFY(!f.shown("helpButton"));
    QVERIFY(f.w("loginButton")->isEnabled());

    emit f.controller->smsCodeReferenceChanged(QStringLiteral("<b>REF-1</b>"));
    // The reference comes from the service. With plain text format its tags are shown as
    // characters and are not rendered.
    QCOMPARE(f.w<QLabel>("smsRefText")->text(), QStringLiteral("<b>REF-1</b>"));
    QCOMPARE(f.w<QLabel>("smsRefText")->textFormat(), Qt::PlainText);

    f.type("smsCodeInput", QStringLiteral("ab1"));
    // Three characters are one too few, so Return must leave the state unchanged.
    QTest::keyClick(f.edit("smsCodeInput"), Qt::Key_Return);
    QCOMPARE(f.view->uiState(), LoginView::EnterMtan_Invalid);
    f.type("smsCodeInput", QStringLiteral("c"));
    QCOMPARE(f.view->uiState(), LoginView::EnterMtan_Valid);
    QTest::keyClick(f.edit("smsCodeInput"), Qt::Key_Return);
    QCOMPARE(f.view->uiState(), LoginView::Wait4MtanResponse);

    // The progress signal writes the refusal into the status line, and the tanRequired after it
    // must not wipe it out.
    emit f.controller->progress(ILoginRI::INVALID_TAN);
    emitTanRequired(true);
    QCOMPARE(f.view->uiState(), LoginView::BadMtanResponse);
    // The view's own focusWidget() works without an active window, unlike the one of QApplication.
    QCOMPARE(f.view->focusWidget(), f.edit("smsCodeInput"));
    f.edit("smsCodeInput")->clear();
    // Back in state 5 from 8 the status line keeps the refusal.
    QCOMPARE(f.view->uiState(), LoginView::EnterMtan_Invalid);
    QCOMPARE(f.status(), QStringLiteral("Invalid 2-factor code"));

    QTest::mouseClick(f.w("cancelButton"), Qt::LeftButton);
    QVERIFY(f.shown("loginFrame"));
    QVERIFY(!f.shown("mtanFrame"));
    // Cancelling empties the name too, since nothing is remembered in this test.
    QCOMPARE(f.edit("usernameInput")->text(), QString());
}

void TestLoginView::kestrixIsChosenOnce_data()
{
    brandRows();
}

void TestLoginView::kestrixIsChosenOnce()
{
    QFETCH(QString, brand);
    waitForKestrix(brand);
    // The helper's checks return only from the helper, so without this the test would go on with a
    // view in the wrong state.
    if (QTest::currentTestFailed())
        return;
    // While the stored value is being checked the user sees no form to fill in.
    QCOMPARE(f.page(), 0);
    QVERIFY(!f.shown("mtanFrame"));

    // The method is still listed as active, but its value was just refused. The view must now ask
    // the user; offering the same value again could go on without end.
    emitTanRequired(true);
    QCOMPARE(f.view->uiState(), LoginView::BadMtanResponse);
    if (brand == QLatin1String("velto"))
        QCOMPARE(f.page(), 1);
    else
        QVERIFY(f.shown("mtanFrame"));
}

void TestLoginView::refusedKestrixFallsBackToTheForm_data()
{
    brandRows();
}

// Differs from kestrixIsChosenOnce() in the signal: here the request for the method fails, so no
// second tanRequired comes and the view must open the form by itself.
void TestLoginView::refusedKestrixFallsBackToTheForm()
{
    QFETCH(QString, brand);
    waitForKestrix(brand);
    if (QTest::currentTestFailed())
        return;

    // The stored value's method is refused: the user answers with a code instead.
    emit f.controller->tanMethodFailed(TwoFactorMethod::KESTRIX, EC_RESPONSE_STATUS, QStringLiteral("refused"));
    QVERIFY(f.view->uiState() != LoginView::Wait4MtanResponse);
    if (brand == QLatin1String("velto")) {
        QCOMPARE(f.page(), 1);
    } else {
        QCOMPARE(f.page(), 0);
        QVERIFY(f.shown("mtanFrame"));
        // Without the cancel button the user could not leave the form.
        QVERIFY(f.shown("cancelButton"));
    }
}

void TestLoginView::refusedSmsRequestIsShown()
{
    f.makeView(QStringLiteral("orbelin"));
    // Not awaiting a second factor: a stray refusal shows nothing.
    emit f.controller->tanMethodFailed(TwoFactorMethod::SMS, EC_TIMEOUT, QStringLiteral("late"));
    QVERIFY(f.status().isEmpty());

    // The same signal is sent again, this time with the form open, and now it has to be shown. The
    // text is the view's own, not the "late" that came with the signal.
    fillValid();
    emitTanRequired(false);
    QVERIFY(f.shown("mtanFrame"));
    emit f.controller->tanMethodFailed(TwoFactorMethod::SMS, EC_TIMEOUT, QStringLiteral("late"));
    QCOMPARE(f.status(), QStringLiteral("The SMS code could not be requested."));
    QCOMPARE(f.statusName(), QStringLiteral("progressInfoError"));
    QTest::mouseClick(f.w("cancelButton"), Qt::LeftButton);
    QVERIFY(f.shown("loginFrame"));
    // The error belongs to the cancelled attempt and must not stay on the login form.
    QVERIFY(f.status().isEmpty());
}

// Takes the page through request, answer, sending, refusal and Escape, and checks on the way that
// its layout holds.
void TestLoginView::veltoPageFlow()
{
    auto *page = f.view->findChild<VeltoTwoFactorView *>();
    QSignalSpy requested(page, &VeltoTwoFactorView::requestTanMethod);
    fillValid();
    // This label shows rich text, so the markup in the number has to be escaped: "<i>" is expected
    // as "&lt;i&gt;" below.
    emit f.controller->mobileNumberChanged(QStringLiteral("+00 <i>1</i>"));
    emit f.controller->twoFactorMethodsChanged({{TwoFactorMethod::MTAN, TwoFactorMethodState::ACTIVE}});
    emitTanRequired(false);
    QCOMPARE(f.page(), 1);
    QCOMPARE(f.view->uiState(), LoginView::EnterMtan_Invalid);
    QCOMPARE(requested.count(), 0); // mobileTAN waits for "Request TAN"

    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("requestTanButton")), Qt::LeftButton);
    QCOMPARE(requested.count(), 1);
    // The signal also tells the page that its request was answered; only then does the text about
    // the sent TAN appear.
    emit f.controller->smsCodeReferenceChanged(QStringLiteral("REF"));
    QCOMPARE(veltoLabel(f.view.get(), "mtanLabel")->text(),
             QStringLiteral("The TAN was sent to +00 &lt;i&gt;1&lt;/i&gt;. Please enter the TAN in the form field:"));
    // The block stands in the middle of the page, its wrapped texts whole.
    f.view->resize(540, 620);
    f.view->show();
    // Positions and sizes are settled only after the window is on the screen and its layouts have
    // run.
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    const auto *block = page->findChild<QWidget *>(QStringLiteral("selectionFrame"));
    // Worked out anew at each try, since the layout may still be moving. Centres are whole pixels,
    // for example x = 269 for a width of 540, so a difference of one is allowed.
    const auto middle = [&] { return block->mapTo(f.view.get(), block->rect().center()).x(); };
    QTRY_VERIFY2(qAbs(middle() - f.view->rect().center().x()) <= 1,
                 qPrintable(QStringLiteral("%1 of %2").arg(middle()).arg(f.view->width())));
    for (const char *name : {"introductionLabel", "mtanLabel"}) {
        QLabel *label = veltoLabel(f.view.get(), name);
        // heightForWidth() is what the wrapped text needs at the label's present width; a greater
        // value than the height would mean lines cut off.
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(), name);
    }

    QSignalSpy sent(page, &VeltoTwoFactorView::sendTan);
    QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("tanInputLine")), QStringLiteral("123456"));
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("proceedButton")), Qt::LeftButton);
    QCOMPARE(sent.count(), 1);
    // Sending the TAN goes back to the login page, which shows the progress while the answer is
    // awaited.
    QCOMPARE(f.page(), 0);
    QCOMPARE(f.view->uiState(), LoginView::Wait4MtanResponse);

    emitTanRequired(true);
    QCOMPARE(f.page(), 1);
    QTest::keyClick(page, Qt::Key_Escape);
    QCOMPARE(f.page(), 0);
    // Compares by the order of the enum and accepts this state and those before it, as the exact
    // one depends on what the fields hold after the reset.
    QVERIFY(f.view->uiState() <= LoginView::EnterUsernamePassword_Valid);
}

void TestLoginView::lateChallengeOfLeftAttemptIsDropped()
{
    auto *page = f.view->findChild<VeltoTwoFactorView *>();
    fillValid();
    emit f.controller->twoFactorMethodsChanged({{TwoFactorMethod::ITAN, TwoFactorMethodState::ACTIVE}});
    emitTanRequired(false);
    // Escape leaves the attempt after its iTAN request has gone out, so an answer to that request
    // is still to come.
    QTest::keyClick(page, Qt::Key_Escape);

    emit f.controller->iTanChanged(QStringLiteral("index 042"));
    // If the page kept this challenge, the next attempt would show an index for which the service
    // no longer expects a TAN.
    QCOMPARE(veltoLabel(f.view.get(), "itanLabel")->text(), QString());

    // Leaving the attempt has reset the form, so it is filled again before the second one.
    fillValid();
    emit f.controller->twoFactorMethodsChanged({{TwoFactorMethod::ITAN, TwoFactorMethodState::ACTIVE}});
    // Made after the first attempt's request, so it counts only the request of the new attempt.
    QSignalSpy requested(page, &VeltoTwoFactorView::requestTanMethod);
    emitTanRequired(false);
    // The new attempt asks for its own challenge instead of showing the old one.
    QCOMPARE(requested.count(), 1);
    // The input line stays hidden until the new challenge arrives.
    QVERIFY(!page->findChild<QLineEdit *>(QStringLiteral("tanInputLine"))->isVisibleTo(page));
}

void TestLoginView::optionClicks_data()
{
    QTest::addColumn<QStringList>("clicks");
    // For example, "110" stands for name and password remembered without automatic login.
    QTest::addColumn<QString>("boxes"); // remember user, remember password, auto login: 1 checked
    QTest::addColumn<int>("master");
    // Listed in alphabetical order, because the stored keys are sorted before the compare.
    QTest::addColumn<QStringList>("keys");

    // The options build on each other: automatic login needs the password, and the password needs
    // the name. Checking one therefore checks those it depends on.
    QTest::newRow("auto login checks all")
        << QStringList{"autoLoginAtStartCheckBox"} << "111" << int(Qt::Checked)
        << QStringList{"account/save_password", "account/save_username", "app/auto_login"};
    QTest::newRow("password checks user name")
        << QStringList{"rememberPasswordCheckBox"} << "110" << int(Qt::PartiallyChecked)
        << QStringList{"account/save_password", "account/save_username"};
    QTest::newRow("user name alone") << QStringList{"rememberUsernameCheckBox"} << "100" << int(Qt::PartiallyChecked)
                                     << QStringList{"account/save_username"};
    // The same chain backwards: without the name neither the password nor the automatic login can
    // remain.
    QTest::newRow("unchecking user name clears all")
        << QStringList{"autoLoginAtStartCheckBox", "rememberUsernameCheckBox"} << "000" << int(Qt::Unchecked)
        << QStringList{};
    QTest::newRow("unchecking password clears auto login")
        << QStringList{"autoLoginAtStartCheckBox", "rememberPasswordCheckBox"} << "100" << int(Qt::PartiallyChecked)
        << QStringList{"account/save_username"};
}

void TestLoginView::optionClicks()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, boxes);
    QFETCH(int, master);
    QFETCH(QStringList, keys);

    // The stored password lets the last compare tell rows apart that end alike: "100" after two
    // clicks has switched the password off and must lose it, while "100" after one click never had
    // it on and keeps it.
    f.keychain->values.clear();
    f.store->savePassword(f.serverPrefix(), QStringLiteral("Alice"), QStringLiteral("stored"));
    f.edit("usernameInput")->setText(QStringLiteral("Alice"));
    f.action(QStringLiteral("Extended login options"))->trigger();
    // A check box reacts only on its mark and its label. A point near the left edge hits it even
    // if the widget is much wider than its text.
    for (const QString &name : clicks)
        QTest::mouseClick(f.box(qPrintable(name)), Qt::LeftButton, {}, QPoint(5, 5));

    const QString checked = QString(QLatin1Char(f.box("rememberUsernameCheckBox")->isChecked() ? '1' : '0'))
                            + QLatin1Char(f.box("rememberPasswordCheckBox")->isChecked() ? '1' : '0')
                            + QLatin1Char(f.box("autoLoginAtStartCheckBox")->isChecked() ? '1' : '0');
    QCOMPARE(checked, boxes);
    QCOMPARE(int(f.box("masterAutoLoginCheckBox")->checkState()), master);
    // An option that is off has its key removed instead of being stored as false, so the list of
    // keys is enough to compare. The server entry is no login option and is taken out.
    QStringList stored = QSettings().allKeys();
    stored.removeAll(QStringLiteral("net/server"));
    stored.sort();
    QCOMPARE(stored, keys);
    // Switching the remembered password off forgets the stored one.
    QCOMPARE(f.store->loadPassword(f.serverPrefix(), QStringLiteral("Alice")).isEmpty(), boxes.at(1) == '0' && clicks.size() > 1);
}

void TestLoginView::masterBoxSetsAll()
{
    // The box sums up the other three: unchecked for none, checked for all, partly checked in
    // between.
    QCheckBox *master = f.box("masterAutoLoginCheckBox");
    QTest::mouseClick(master, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(master->checkState(), Qt::Checked);
    QVERIFY(f.box("rememberUsernameCheckBox")->isChecked());
    QVERIFY(f.box("rememberPasswordCheckBox")->isChecked());
    QVERIFY(f.box("autoLoginAtStartCheckBox")->isChecked());
    QVERIFY(QSettings().value("app/auto_login").toBool());

    f.action(QStringLiteral("Extended login options"))->trigger();
    QTest::mouseClick(f.box("autoLoginAtStartCheckBox"), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(master->checkState(), Qt::PartiallyChecked);
    // A click on the partly checked box checks all three again and shows it checked.
    QTest::mouseClick(master, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(master->checkState(), Qt::Checked);
    QVERIFY(f.box("autoLoginAtStartCheckBox")->isChecked());
    // From fully checked the next click goes to unchecked, not to the partial state that a
    // three-state box would otherwise pass through.
    QTest::mouseClick(master, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(master->checkState(), Qt::Unchecked);
    QVERIFY(!QSettings().contains("account/save_username"));
}

void TestLoginView::charCodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("codes");
    // "a" is one byte in UTF-8, 61, and the euro sign is three, e2 82 ac.
    QTest::newRow("a€") << QString::fromUtf8("a€") << "61 e2 82 ac";
    QTest::newRow("empty") << QString() << QString();
    // The key sign takes four bytes in UTF-8 but two units in a QString, so the length shown for
    // this row is 3.
    QTest::newRow("four-byte character") << QString::fromUtf8("x\xF0\x9F\x94\x91") << "78 f0 9f 94 91";
}

void TestLoginView::charCodes()
{
    QFETCH(QString, text);
    QFETCH(QString, codes);

    QCOMPARE(LoginView::utf8CharCodes(text), codes);
    // Two actions share this text; index 0 belongs to the name field and index 1 to the password
    // field.
    f.action(QStringLiteral("Show Character Codes"), 0)->trigger();
    f.action(QStringLiteral("Show Character Codes"), 1)->trigger();
    QVERIFY(f.shown("usernameHelperFrame"));
    for (const char *field : {"usernameInput", "passwordInput"}) {
        // setText() with an unchanged text emits no textChanged. Setting "x" first makes sure that
        // the empty row causes a change and updates the label.
        f.edit(field)->setText(QStringLiteral("x"));
        f.edit(field)->setText(text);
    }
    // The number in brackets is the length in QString units, not in bytes: the first row gives
    // "[2] UTF-8: 61 e2 82 ac".
    const QString line = QStringLiteral("[%1] UTF-8: ").arg(text.size()) + codes;
    QCOMPARE(f.w<QLabel>("usernameCharCodesLabel")->text(), line);
    QCOMPARE(f.w<QLabel>("passwordCharCodesLabel")->text(), line);
}

void TestLoginView::rememberedValuesLoadAndSave()
{
    // Saved after a login with both options on: the names as typed, each its own key.
    QSettings().setValue("account/save_username", true);
    QSettings().setValue("account/save_password", true);
    // Built again because the view from init() came before these settings.
    f.makeView();
    f.edit("usernameInput")->setText(QStringLiteral("Alice"));
    f.edit("passwordInput")->setText(QStringLiteral("upper"));
    // Saving hangs on this signal alone, so no real login is needed.
    emit f.controller->loggedIn();
    QCOMPARE(QSettings().value("account/saved_username").toString(), QStringLiteral("Alice"));
    QCOMPARE(f.store->loadPassword(f.serverPrefix(), QStringLiteral("Alice")), QStringLiteral("upper"));
    QCOMPARE(f.edit("usernameInput")->text(), QStringLiteral("Alice"));
    QCOMPARE(f.edit("passwordInput")->text(), QStringLiteral("upper"));

    // The same name in lower case is another key in the store: saving it must not overwrite the
    // password kept for "Alice".
    f.edit("usernameInput")->setText(QStringLiteral("alice"));
    f.edit("passwordInput")->setText(QStringLiteral("lower"));
    emit f.controller->loggedIn();
    QCOMPARE(f.store->loadPassword(f.serverPrefix(), QStringLiteral("Alice")), QStringLiteral("upper"));
    QCOMPARE(f.store->loadPassword(f.serverPrefix(), QStringLiteral("alice")), QStringLiteral("lower"));
    QCOMPARE(f.edit("usernameInput")->text(), QStringLiteral("alice"));

    // Remember the name only: the next login forgets that name's password.
    QSettings().remove("account/save_password");
    // The new view takes the name "alice" from the settings but no password, as that option is now
    // off.
    f.makeView();
    emit f.controller->loggedIn();
    QCOMPARE(QSettings().value("account/saved_username").toString(), QStringLiteral("alice"));
    QCOMPARE(f.store->loadPassword(f.serverPrefix(), QStringLiteral("alice")), QString());
    // Only the password of the name that logged in is forgotten; the entry for the other spelling
    // stays.
    QCOMPARE(f.store->loadPassword(f.serverPrefix(), QStringLiteral("Alice")), QStringLiteral("upper"));
}

void TestLoginView::failingStoreKeepsViewGoing()
{
    QSettings().setValue("account/save_username", true);
    QSettings().setValue("account/saved_username", QStringLiteral("alice"));
    QSettings().setValue("account/save_password", true);
    f.keychain->failAll = 5;
    // Created before the view, because the stored password is read while the view is built and the
    // first warning comes from there.
    LogCapture log;
    f.makeView();
    // The name comes from QSettings and not from the keychain, so it is filled in even though the
    // password cannot be read.
    QCOMPARE(f.edit("usernameInput")->text(), QStringLiteral("alice"));
    QCOMPARE(f.edit("passwordInput")->text(), QString());
    f.edit("passwordInput")->setText(QStringLiteral("typed"));
    emit f.controller->loggedIn();
    f.action(QStringLiteral("Extended login options"))->trigger();
    f.edit("usernameInput")->setText(QStringLiteral("alice"));
    // Switches the option off, which tries to delete the stored password and gives the third kind
    // of warning.
    QTest::mouseClick(f.box("rememberPasswordCheckBox"), Qt::LeftButton, {}, QPoint(5, 5));

    const QStringList warnings = log.texts(QtWarningMsg);
    // The store may be read more than once, when the view is built and when it resets itself, so
    // the number is left open. Saving and clearing happen once each here.
    QVERIFY(warnings.filter(QStringLiteral("Unable to restore saved password: ")).size() >= 1);
    QCOMPARE(warnings.filter(QStringLiteral("LoginView::saveToSettings: Failed to store password")).size(), 1);
    QCOMPARE(warnings.filter(QStringLiteral("LoginView::on_rememberPasswordCheckBox_toggled: Failed to clear password")).size(), 1);
    // A failure to store the password must not write the password itself into the log.
    QVERIFY(log.texts().filter(QStringLiteral("typed")).isEmpty());
}

void TestLoginView::autoLoginOncePerConfirmation()
{
    QSettings().setValue("account/save_username", true);
    QSettings().setValue("account/saved_username", QStringLiteral("alice"));
    QSettings().setValue("account/save_password", true);
    QSettings().setValue("app/auto_login", true);
    f.store->savePassword(f.serverPrefix(), QStringLiteral("alice"), QStringLiteral("stored"));
    f.makeView();
    // The filled fields would allow a login, but the view waits for the service to confirm the
    // client.
    QCOMPARE(f.view->uiState(), LoginView::EnterUsernamePassword_Valid);

    emit R9Application::instance()->serverConnectionConfirmed();
    QCOMPARE(f.view->uiState(), LoginView::Wait4UsernamePasswordLoginResponse);

    // After a logout the stored password is filled in again. Without a new confirmation this must
    // not log the user straight back in.
    emit f.controller->loggedOut(); // a logout in the same run
    QCOMPARE(f.view->uiState(), LoginView::EnterUsernamePassword_Valid);
    // Handles the events that are already waiting, so a login that was only queued would show up
    // in the next compare.
    QTest::qWait(0);
    QCOMPARE(f.view->uiState(), LoginView::EnterUsernamePassword_Valid);

    emit R9Application::instance()->serverConnectionConfirmed();
    QCOMPARE(f.view->uiState(), LoginView::Wait4UsernamePasswordLoginResponse);

    // Without the stored password nothing starts.
    f.keychain->values.clear();
    f.makeView();
    emit R9Application::instance()->serverConnectionConfirmed();
    // With no stored password the fields are incomplete, and the confirmation passes without
    // effect.
    QCOMPARE(f.view->uiState(), LoginView::EnterUsernamePassword_Invalid);
}

// The service's confirmation may arrive while the reset after a logout
// waits for the stored password: the automatic login follows once the
// fields are filled, not a "no" from half-filled fields.
void TestLoginView::confirmationWhileTheStoreIsRead()
{
    QSettings().setValue("account/save_username", true);
    QSettings().setValue("account/saved_username", QStringLiteral("alice"));
    QSettings().setValue("account/save_password", true);
    QSettings().setValue("app/auto_login", true);
    f.store->savePassword(f.serverPrefix(), QStringLiteral("alice"), QStringLiteral("stored"));
    f.makeView();
    // Uses up one confirmation first, so that the login further down can only come from the one
    // sent during the read.
    emit R9Application::instance()->serverConnectionConfirmed();
    QCOMPARE(f.view->uiState(), LoginView::Wait4UsernamePasswordLoginResponse);

    LogCapture log;
    f.keychain->duringType = KeychainWrapper::JobType::Read;
    // Runs from inside the next read job, that is, while the reset has filled only part of the
    // form.
    f.keychain->duringNext = [] { emit R9Application::instance()->serverConnectionConfirmed(); };
    emit f.controller->loggedOut();
    // Shows that the hook was really run and dropped; otherwise the test could pass without the
    // overlap it is about.
    QVERIFY(!f.keychain->duringNext);
    QCOMPARE(f.edit("passwordInput")->text(), QStringLiteral("stored"));
    QCOMPARE(f.view->uiState(), LoginView::Wait4UsernamePasswordLoginResponse);
    QVERIFY(log.texts().filter(QStringLiteral("Do not login automatically")).isEmpty());
}

// The fields are disabled while the attempt runs, which moves the focus
// on; a refused password brings it back to its field for the next try.
void TestLoginView::wrongPasswordLeavesTheFocusInItsField()
{
    f.makeView();
    f.view->show();
    // Key presses and focus changes are only reliable once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(f.view.get()));
    f.type("usernameInput", QStringLiteral("alice"));
    f.type("passwordInput", QStringLiteral("wrong"));
    // Fixes the starting point, so that the compare at the end speaks of a return to this field.
    f.edit("passwordInput")->setFocus();
    QTest::keyClick(f.edit("passwordInput"), Qt::Key_Return);
    QCOMPARE(f.view->uiState(), LoginView::Wait4UsernamePasswordLoginResponse);
    QVERIFY(f.view->focusWidget() != f.edit("passwordInput"));
    emit f.controller->loginFailed(ErrorCode(18), QStringLiteral("wrong password"));
    QCOMPARE(f.view->uiState(), LoginView::EnterUsernamePassword_Invalid);
    QCOMPARE(f.view->focusWidget(), f.edit("passwordInput"));
}

// A password shown in clear must not stay readable after a logout, when the store fills it in
// again for whoever sits at the screen.
void TestLoginView::revealedPasswordIsHiddenAfterLogout()
{
    QSettings().setValue("account/save_username", true);
    QSettings().setValue("account/save_password", true);
    f.makeView();
    f.edit("usernameInput")->setText(QStringLiteral("alice"));
    f.edit("passwordInput")->setText(QStringLiteral("secret"));
    f.action(QStringLiteral("Show Password"))->trigger();
    f.action(QStringLiteral("Show Character Codes"), 1)->trigger();
    QCOMPARE(f.edit("passwordInput")->echoMode(), QLineEdit::Normal);
    // 73 65 63 are the first three letters of "secret", which shows that the codes reveal the
    // password as much as the clear text does.
    QVERIFY(f.w<QLabel>("passwordCharCodesLabel")->text().contains(QStringLiteral("73 65 63")));

    // This signal stores the password, and only because of that can the logout fill it in again.
    emit f.controller->loggedIn();
    emit f.controller->loggedOut();
    QCOMPARE(f.edit("passwordInput")->text(), QStringLiteral("secret")); // filled in from the store
    QCOMPARE(f.edit("passwordInput")->echoMode(), QLineEdit::Password);
    QVERIFY(!f.action(QStringLiteral("Show Password"))->isChecked());
    QVERIFY(!f.action(QStringLiteral("Show Character Codes"), 0)->isChecked());
    QVERIFY(!f.action(QStringLiteral("Show Character Codes"), 1)->isChecked());
    // The field holds text again, so an empty label means that the codes are switched off and not
    // just that there is nothing to show.
    QCOMPARE(f.w<QLabel>("passwordCharCodesLabel")->text(), QString());
    QVERIFY(!f.shown("passwordHelperFrame"));
}

void TestLoginView::capsLockIndicator()
{
    bool locked = true;
    // Set before the view is built, so its first look already finds the key locked. The reference
    // lets the test change the answer later.
    CapsLockProbe::setOverride([&locked]() { return locked; });
    f.makeView();
    QVERIFY(f.shown("capsLockLabel"));
    locked = false;
    // Nothing tells the view about the change. It has to find out by asking again, hence the wait
    // with a limit of three seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!f.shown("capsLockLabel"), 3000);
}

void TestLoginView::signupButtonByBrand_data()
{
    QTest::addColumn<QString>("brand");
    QTest::addColumn<bool>("signup");
    QTest::addColumn<bool>("overlays");
    QTest::newRow("velto") << "velto" << false << true;
    QTest::newRow("lumbrin") << "lumbrin" << false << false;
    QTest::newRow("orbelin") << "orbelin" << true << false;
}

void TestLoginView::signupButtonByBrand()
{
    QFETCH(QString, brand);
    QFETCH(bool, signup);
    QFETCH(bool, overlays);
    f.makeView(brand);
    QCOMPARE(f.shown("signupButton"), signup);
    // The overlay is a label placed inside the input field, so counting the field's label children
    // shows whether the brand uses it.
    QCOMPARE(f.edit("usernameInput")->findChildren<QLabel *>().size(), overlays ? 1 : 0);
}

void TestLoginView::helpAndSignupOpenTheirPages()
{
    SubstitutingTranslator substitution;
    // Has to be in place before the clicks, because the page addresses are built from marks that
    // this translator replaces.
    QCoreApplication::installTranslator(&substitution);
    UrlRecorder catcher;
    // Sends https links to the recorder, so no browser opens during the test.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    f.makeView(QStringLiteral("orbelin"));
    QTest::mouseClick(f.w("helpButton"), Qt::LeftButton);
    QTest::mouseClick(f.w("signupButton"), Qt::LeftButton);
    // The handler and the translator are locals of this function. Both are taken out before the
    // compare, which may return early and would leave Qt with pointers to destroyed objects.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCoreApplication::removeTranslator(&substitution);
    // The list also fixes the order and the number: one page for each click, help first.
    QCOMPARE(catcher.urls, (QList<QUrl>{QUrl(QStringLiteral("https://www.calvenor.example/corvane/help/syncing.html")),
                                        QUrl(QStringLiteral("https://www.calvenor.example/corvane/signup"))}));
}

// As the class is declared in a .cpp file, its moc output has to be included after it.
LOGIN_TEST_MAIN(TestLoginView)
#include "tst_loginview.moc"

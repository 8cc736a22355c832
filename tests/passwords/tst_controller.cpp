/*
 * Tests the password controller against a fake session, a remote that records requests and a clock
 * set by hand, so that no server takes part. A test calls the controller, looks at what the remote
 * recorded, and plays the reply by calling the callback the remote kept. Settings are the second
 * meeting point: tests write and read the same keys as the controller. init() builds a new
 * controller for each test row and cleanup() takes it down. The lock tests move the manual clock,
 * while the clipboard tests wait in real time with a delay of one second.
 */
#include "FailingRandom.h" // before any other OpenSSL header

#include "passwords/PasswordController.h"

#include "FakeSession.h"
#include "ManualClock.h"
#include "RecordingPasswordRI.h"
#include "../mainui/R9TestMain.h"
#include "TestSettingsStore.h"

#include "connection/base/AesCbcHelper.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSettings>
#include <QToolTip>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

// 32 bytes, so the controller can use it as it is; shorter and longer keys have tests of their
// own.
const QByteArray Key(32, '\x42');
// 32 hex digits give the 16 raw bytes of one AES block. A fixed value makes encrypted() return the
// same record each time.
const QByteArray Iv = QByteArray::fromHex("00112233445566778899aabbccddeeff");

// Builds the record a server would send for entry 7. It is encrypted with Key, so the controller
// can read it only while session.key holds that same key.
SinglePasswordTO encrypted(const QString &clear)
{
    QString hex;
    AesCbcHelper(Key).encryptToHex(clear, hex, Iv);
    SinglePasswordTO record;
    record.setId(QStringLiteral("7"));
    record.setPassword(hex);
    record.setTransportIv(Iv);
    return record;
}

QClipboard *clipboard()
{
    return QGuiApplication::clipboard();
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the test of
// the same name, and init() and cleanup() run around each row.
class TestController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lockMinutes_data();
    void lockMinutes();
    void lockTimeout_data();
    void lockTimeout();
    void everyOperationStamps();
    void lockingDoesNotStampUnlockingDoes();
    void autoUnlockAtConstruction();
    void transportFormOfCreateAndSearch();
    void shortLoginKeyIsPaddedAsTheServiceDoes();
    void nothingSentWithoutKeyOrRandom_data();
    void nothingSentWithoutKeyOrRandom();
    void clipboardFetch_data();
    void clipboardFetch();
    void nonDecimalIdDoesNothing();
    void clipboardClearedAfterDelay();
    void ownWriteReportedTwiceStillCleared();
    void foreignTextAndUsernameKept_data();
    void foreignTextAndUsernameKept();
    void logoutAndQuitClearOnlyOwn_data();
    void logoutAndQuitClearOnlyOwn();
    void openUrlWebAddressesOnly_data();
    void openUrlWebAddressesOnly();
    void answersOfAnEndedLoginAreDropped();

private:
    std::unique_ptr<TestSettingsStore> store;
    FakeSession session;
    RecordingPasswordRI remote;
    // Read when the test object is constructed, so the application must already exist by then.
    R9Application *app = R9Application::instance();
    ManualClock clock;
    // Declared after the session, the remote and the clock it uses, so it would also be destroyed
    // before them.
    std::unique_ptr<PasswordController> controller;
};

// The store comes first because the controller reads settings in its constructor. Assigning new
// objects to the remote and the clock drops recorded calls, kept callbacks and moved time from the
// row before.
void TestController::init()
{
    store.reset(new TestSettingsStore);
    session.key = Key;
    remote = RecordingPasswordRI();
    clock = ManualClock();
    controller.reset(new PasswordController(&session, &remote, nullptr, app));
    controller->setClock(clock.function());
    clipboard()->clear();
}

// The controller goes first, while the settings it may use still exist.
void TestController::cleanup()
{
    controller.reset();
    store.reset();
}

// Zero and negative minutes are stored as -1 and read back as -1. Other values are stored in
// seconds: 2 becomes 120.
void TestController::lockMinutes_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("read");
    QTest::newRow("0 never locks") << 0 << -1 << -1;
    QTest::newRow("-5 never locks") << -5 << -1 << -1;
    QTest::newRow("2") << 2 << 120 << 2;
}

void TestController::lockMinutes()
{
    QFETCH(int, minutes);
    QFETCH(int, stored);
    QFETCH(int, read);
    controller->setLockMinutes(minutes);
    QCOMPARE(QSettings().value("password/lockSeconds").toInt(), stored);
    QCOMPARE(controller->getLockMinutes(), read);
    // Written behind the controller's back: it must read the setting anew, and 90 seconds count as
    // one whole minute, rounded down.
    QSettings().setValue("password/lockSeconds", 90);
    QCOMPARE(controller->getLockMinutes(), 1);
}

// The time has run out when more than lockSeconds have passed since the stamp: with 90, t + 90 is
// still open and t + 91 is not. An invalid QVariant means the setting is left unwritten. Without a
// stamp the answer is "expired"; with a clock set back it is not.
void TestController::lockTimeout_data()
{
    QTest::addColumn<QVariant>("lockSeconds");
    QTest::addColumn<QVariant>("stamp");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<bool>("expired");

    const qint64 t = 1700000000;
    const qint64 y2040 = 2208988800; // 2040-01-01, beyond 32 bits signed
    QTest::newRow("never") << QVariant(-1) << QVariant(t) << t + 100000 << false;
    QTest::newRow("0, same second") << QVariant(0) << QVariant(t) << t << false;
    QTest::newRow("0, a second later") << QVariant(0) << QVariant(t) << t + 1 << true;
    QTest::newRow("90, at 90") << QVariant(90) << QVariant(t) << t + 90 << false;
    QTest::newRow("90, at 91") << QVariant(90) << QVariant(t) << t + 91 << true;
    QTest::newRow("default 60, no stamp") << QVariant() << QVariant() << t << true;
    QTest::newRow("clock set back") << QVariant(60) << QVariant(t) << t - 100000 << false;
    QTest::newRow("2040, fresh") << QVariant(60) << QVariant(y2040) << y2040 + 30 << false;
    QTest::newRow("2040, run out") << QVariant(60) << QVariant(y2040) << y2040 + 61 << true;
}

void TestController::lockTimeout()
{
    QFETCH(QVariant, lockSeconds);
    QFETCH(QVariant, stamp);
    QFETCH(qint64, now);
    QFETCH(bool, expired);

    QSettings settings;
    if (lockSeconds.isValid())
        settings.setValue("password/lockSeconds", lockSeconds);
    if (stamp.isValid()) {
        // The stamp is written by the controller itself with the clock set to that moment, so the
        // row for 2040 also tests how large values are stored.
        clock.now = stamp.toLongLong();
        controller->touchLastOperation();
    }
    settings.sync();
    clock.now = now;
    QCOMPARE(controller->isLockTimeoutExpired(), expired);
    // Asking about the timeout must not move the stamp. The 64-bit read would show a stamp cut to
    // 32 bits.
    if (stamp.isValid())
        QCOMPARE(store->open()->value("password/lastOperationTimestamp").toLongLong(), stamp.toLongLong());
}

// Moving the clock by 10 before each call gives each operation its own expected stamp; one that
// fails to write leaves the value of the call before and is noticed. The empty callbacks are never
// called, as the remote is not answered here.
void TestController::everyOperationStamps()
{
    const QList<std::function<void()>> operations{
        [&] { controller->getPasswords({}); },
        [&] { controller->getPassword(3, {}); },
        [&] { controller->createPassword(PasswordViewModel(QStringLiteral("t")), {}); },
        [&] { controller->updatePassword(PasswordViewModel(QStringLiteral("t")), {}); },
        [&] { controller->checkBreached(QStringLiteral("x"), {}); },
        [&] { controller->deletePassword(QStringLiteral("3"), {}); },
    };
    for (const auto &operation : operations) {
        clock.advance(10);
        operation();
        QCOMPARE(QSettings().value("password/lastOperationTimestamp").toLongLong(), clock.now);
    }
    QCOMPARE(remote.calls.size(), 6);
}

// Locking 100 seconds after the stamp leaves it alone, while unlocking writes the current time.
// Without that, the old stamp could make the safe count as expired right after it was unlocked.
void TestController::lockingDoesNotStampUnlockingDoes()
{
    controller->touchLastOperation();
    const qint64 first = clock.now;
    clock.advance(100);
    controller->setLocked(true);
    QVERIFY(controller->isLocked());
    QCOMPARE(QSettings().value("password/lastOperationTimestamp").toLongLong(), first);
    controller->setLocked(false);
    QVERIFY(!controller->isLocked());
    QCOMPARE(QSettings().value("password/lastOperationTimestamp").toLongLong(), clock.now);
}

// A stored lock holds for a new controller. After auto unlock is set on that one, the next
// controller starts unlocked although nobody called setLocked(false).
void TestController::autoUnlockAtConstruction()
{
    QSettings().setValue("password/locked", true);
    PasswordController locked(&session, &remote, nullptr, app);
    QVERIFY(locked.isLocked());
    locked.setAutoUnlock(true);
    PasswordController unlocked(&session, &remote, nullptr, app);
    QVERIFY(!unlocked.isLocked());
}

// A created entry carries its IV as 32 hex digits and its password as lower-case hex, so the IV
// goes through fromHex() before decrypting. The umlauts and the check mark show that text beyond
// ASCII survives the round trip.
void TestController::transportFormOfCreateAndSearch()
{
    PasswordViewModel model(QStringLiteral("T"), QStringLiteral("pässwörd ✓"), QStringLiteral("u"),
                            QStringLiteral("n"), QStringLiteral("c"));
    controller->createPassword(model, {});
    QCOMPARE(remote.saved.size(), 1);
    const PasswordTO sent = remote.saved.first();
    QCOMPARE(sent.transportIv().size(), 32);
    QCOMPARE(sent.password(), sent.password().toLower());
    QCOMPARE(controller->decryptPassword(sent.password(), QByteArray::fromHex(sent.transportIv())),
             QStringLiteral("pässwörd ✓"));
    QCOMPARE(sent.title(), QStringLiteral("T"));
    // A new entry has no id yet.
    QVERIFY(sent.id().isEmpty());

    controller->checkBreached(QStringLiteral("x"), {});
    // Unlike a saved entry, a search carries the IV as 16 raw bytes, not as hex.
    QCOMPARE(remote.searched.first().transportIv().size(), 16);
    // A fresh IV for every encryption.
    controller->createPassword(model, {});
    QVERIFY(remote.saved.at(1).transportIv() != sent.transportIv());
}

void TestController::shortLoginKeyIsPaddedAsTheServiceDoes()
{
    // A login whose K has a zero top byte leaves a 31-byte key; the service pads it with a zero.
    const QByteArray shortKey(31, '\x42');
    session.key = shortKey;
    controller->createPassword(PasswordViewModel(QStringLiteral("T"), QStringLiteral("secret")), {});
    QCOMPARE(remote.saved.size(), 1);
    const PasswordTO sent = remote.saved.first();
    QString clear;
    // Decrypts with a key padded by hand instead of asking the controller. A controller that put
    // the zero in front would still read its own output, but not pass here: the zero belongs at
    // the end, 31 + 1 = 32 bytes.
    QVERIFY(AesCbcHelper(shortKey + QByteArray(1, '\0'))
                .decryptFromHex(sent.password(), clear, QByteArray::fromHex(sent.transportIv())));
    QCOMPARE(clear, QStringLiteral("secret"));
}

// A missing key, a key one byte too long, and a good key without random numbers for the IV: in
// each case the entry cannot be encrypted.
void TestController::nothingSentWithoutKeyOrRandom_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("failingRandom");
    QTest::newRow("no key") << QByteArray() << false;
    QTest::newRow("overlong key") << QByteArray(33, 'k') << false;
    QTest::newRow("failing random") << Key << true;
}

void TestController::nothingSentWithoutKeyOrRandom()
{
    QFETCH(QByteArray, key);
    QFETCH(bool, failingRandom);
    session.key = key;
    // Held until the end of the test, so it also covers the decryption below; null in the rows
    // that keep normal random numbers.
    std::unique_ptr<FailingRandom> failing(failingRandom ? new FailingRandom : nullptr);

    int failures = 0;
    // Generic because the three calls return two different result types. QVERIFY leaves just the
    // lambda here, so an unexpected success is reported and also missing from the count.
    auto count = [&](const auto &r) {
        QVERIFY(!r.isOk());
        ++failures;
    };
    PasswordViewModel model(QStringLiteral("T"), QStringLiteral("secret"));
    model.setPwdId(QStringLiteral("4"));
    controller->createPassword(model, [&](const Result<EmptyPasswordTO> &r) { count(r); });
    controller->updatePassword(model, [&](const Result<EmptyPasswordTO> &r) { count(r); });
    controller->checkBreached(QStringLiteral("secret"), [&](const Result<PasswordIdListTO> &r) { count(r); });
    // The failures come later, as a reply would.
    QCOMPARE(failures, 0);
    // Runs the event loop, which delivers the three waiting failures; until now nothing has given
    // them a chance to arrive.
    QTRY_COMPARE(failures, 3);
    QVERIFY(remote.calls.isEmpty());
    // Decrypting needs a key but no random numbers, so it works in the "failing random" row and
    // fails in the two rows with a bad key.
    bool ok = true;
    controller->decryptPassword(encrypted(QStringLiteral("a")).password(), Iv, &ok);
    QCOMPARE(ok, key == Key);
}

// Both kinds of failure give the same tooltip and leave the earlier clipboard text in place.
void TestController::clipboardFetch_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("decrypts");
    QTest::addColumn<QString>("clipboardText");
    QTest::addColumn<QString>("tooltip");

    QTest::newRow("copied") << true << true << "s3cret" << "Password copied to clipboard";
    QTest::newRow("does not decrypt") << true << false << "before" << "Failed to retrieve password from server!";
    QTest::newRow("server fails") << false << true << "before" << "Failed to retrieve password from server!";
}

void TestController::clipboardFetch()
{
    QFETCH(bool, answer);
    QFETCH(bool, decrypts);
    QFETCH(QString, clipboardText);
    QFETCH(QString, tooltip);

    clipboard()->setText(QStringLiteral("before"));
    controller->loadPasswordForClipboard(QPoint(10, 10), QStringLiteral("7"), QStringLiteral("******"));
    // The id arrives as text and goes out as a number, and the waiting tooltip is up before any
    // answer.
    QCOMPARE(remote.requestedIds, QList<qint32>{7});
    QCOMPARE(QToolTip::text(), QStringLiteral("Retrieving remote password..."));

    SinglePasswordTO record = encrypted(QStringLiteral("s3cret"));
    // Cuts the ciphertext to 16 hex digits and adds "00", which makes 9 bytes. That is no multiple
    // of the 16-byte AES block, so decryption must fail.
    if (!decrypts)
        record.setPassword(record.password().left(16) + QStringLiteral("00"));
    remote.getCallback(answer ? Result<SinglePasswordTO>(record) : Result<SinglePasswordTO>(EC_TIMEOUT, "late"));
    QCOMPARE(clipboard()->text(), clipboardText);
    QCOMPARE(QToolTip::text(), tooltip);
}

// "7x" is refused as a whole, not read as 7. The tooltip of the earlier copy stays, which shows
// that the refused call displayed nothing.
void TestController::nonDecimalIdDoesNothing()
{
    controller->setClipboardTimeoutSeconds(1);
    controller->copyPasswordToClipboard(QStringLiteral("mine"), QPoint());
    controller->loadPasswordForClipboard(QPoint(), QStringLiteral("7x"), QString());
    QVERIFY(remote.calls.isEmpty());
    QCOMPARE(QToolTip::text(), QStringLiteral("Password copied to clipboard"));
    // The clearing of the earlier copy still runs.
    QTRY_COMPARE_WITH_TIMEOUT(clipboard()->text(), QString(), 3000);
}

void TestController::clipboardClearedAfterDelay()
{
    controller->setClipboardTimeoutSeconds(1);
    controller->copyPasswordToClipboard(QStringLiteral("mine"), QPoint());
    const QMimeData *data = clipboard()->mimeData(QClipboard::Clipboard);
    QCOMPARE(data->text(), QStringLiteral("mine"));
    // History tools skip entries marked as secret.
    QCOMPARE(data->data("x-kde-passwordManagerHint"), QByteArray("secret"));
    // Where the system has a separate selection clipboard, pasted with the middle mouse button,
    // the password must not land there as well.
    if (clipboard()->supportsSelection())
        QVERIFY(clipboard()->text(QClipboard::Selection) != QStringLiteral("mine"));
    // Half of the one-second delay: the text must still be there. The check after it allows up to
    // three seconds, so a slow machine does not fail the test.
    QTest::qWait(500);
    QCOMPARE(clipboard()->text(), QStringLiteral("mine"));
    QTRY_COMPARE_WITH_TIMEOUT(clipboard()->text(), QString(), 3000);
}

// The controller has to recognise its own text when a change is reported. If it took the repeated
// signal for another program's copy, it would give up the clearing and the password would stay.
void TestController::ownWriteReportedTwiceStillCleared()
{
    controller->setClipboardTimeoutSeconds(1);
    controller->copyPasswordToClipboard(QStringLiteral("mine"), QPoint());
    // Some platforms report one write twice.
    emit clipboard()->dataChanged();
    emit clipboard()->dataChanged();
    QTRY_COMPARE_WITH_TIMEOUT(clipboard()->text(), QString(), 3000);
}

void TestController::foreignTextAndUsernameKept_data()
{
    QTest::addColumn<bool>("asUsername");
    QTest::newRow("other program's text") << false;
    QTest::newRow("user name") << true;
}

// Once the password has been replaced, its clearing must not hit the new text, even when the
// controller itself copied that text as a user name. The wait of 1500 ms goes past the one-second
// delay.
void TestController::foreignTextAndUsernameKept()
{
    QFETCH(bool, asUsername);
    controller->setClipboardTimeoutSeconds(1);
    controller->copyPasswordToClipboard(QStringLiteral("mine"), QPoint());
    if (asUsername)
        controller->copyUsernameToClipboard(QPoint(), QStringLiteral("7"), QStringLiteral("other"));
    else
        clipboard()->setText(QStringLiteral("other"));
    QTest::qWait(1500);
    QCOMPARE(clipboard()->text(), QStringLiteral("other"));
}

void TestController::logoutAndQuitClearOnlyOwn_data()
{
    QTest::addColumn<bool>("quit");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("left");
    QTest::newRow("logout, ours") << false << false << "";
    QTest::newRow("logout, replaced") << false << true << "other";
    QTest::newRow("quit, ours") << true << false << "";
    QTest::newRow("quit, replaced") << true << true << "other";
}

// No waiting happens here, so the clearing comes from the logout or the end of the controller, not
// from the timer. Text from elsewhere must survive both.
void TestController::logoutAndQuitClearOnlyOwn()
{
    QFETCH(bool, quit);
    QFETCH(bool, replaced);
    QFETCH(QString, left);
    controller->copyPasswordToClipboard(QStringLiteral("mine"), QPoint());
    if (replaced)
        clipboard()->setText(QStringLiteral("other"));
    if (quit) {
        // Stands for quitting: no login is announced, and the controller is destroyed with its
        // text possibly still on the clipboard. cleanup() then resets an already empty pointer,
        // which does nothing.
        announceAppState(STATE_LOGGED_OUT);
        controller.reset();
    } else {
        // Announcing a login must leave the clipboard alone; the change to logged out is what
        // clears it.
        announceAppState(STATE_LOGGED_IN);
        QCOMPARE(clipboard()->text(), replaced ? QStringLiteral("other") : QStringLiteral("mine"));
        announceAppState(STATE_LOGGED_OUT);
    }
    QCOMPARE(clipboard()->text(), left);
}

void TestController::openUrlWebAddressesOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opened");
    QTest::newRow("bare host") << "example.org" << "http://example.org";
    QTest::newRow("https") << "https://example.org/a" << "https://example.org/a";
    QTest::newRow("file") << "file:///etc/passwd" << "";
    QTest::newRow("local path") << "/usr/bin/xterm" << "";
    QTest::newRow("other scheme") << "smb://host/share" << "";
}

void TestController::openUrlWebAddressesOnly()
{
    QFETCH(QString, text);
    QFETCH(QString, opened);
    QList<QUrl> urls;
    // Takes the place of the real browser and records what would have been opened.
    controller->setUrlOpener([&](const QUrl &url) {
        urls << url;
        return true;
    });
    controller->openUrlInBrowser(QPoint(), QStringLiteral("1"), text);
    QCOMPARE(QToolTip::text(), QStringLiteral("Opening Web Address in browser"));
    QCOMPARE(urls.isEmpty() ? QString() : urls.first().toString(), opened);
}

// The login that asked has ended (the login controller moves the session on
// at logout): its answers reach nobody, those of the next login do.
void TestController::answersOfAnEndedLoginAreDropped()
{
    QStringList heard;
    controller->getPasswords([&](const Result<EmptyPasswordsTO> &) { heard << QStringLiteral("list"); });
    const Callback<EmptyPasswordsTO> late = remote.listCallback;
    controller->deletePassword(QStringLiteral("7"),
                               [&](const Result<Nothing> &) { heard << QStringLiteral("delete"); });
    // Both requests were sent under the old login. Moving the generation on makes their answers
    // stale, even though both report success.
    session.advanceLoginGeneration();
    late(Result<EmptyPasswordsTO>(EmptyPasswordsTO()));
    remote.deleteCallback(Result<Nothing>(Nothing()));
    QCOMPARE(heard, QStringList());

    // Asked under the new login, so the answer gets through: dropping applies to the old requests,
    // not to the controller from then on.
    controller->getPasswords([&](const Result<EmptyPasswordsTO> &) { heard << QStringLiteral("list"); });
    remote.listCallback(Result<EmptyPasswordsTO>(EmptyPasswordsTO()));
    QCOMPARE(heard, QStringList{QStringLiteral("list")});
}

// Supplies main() for this test program. The class is declared in a .cpp file, so its moc output
// has to be included below it.
CORVANE_R9_TEST_MAIN(TestController)
#include "tst_controller.moc"

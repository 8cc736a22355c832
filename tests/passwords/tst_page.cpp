/*
 * Runs the password page on a real PasswordController, with a recorded remote interface, a fake
 * session and a clock moved by hand. Building the page sends the list request; a test then plays
 * the service by calling the stored callback with a result of its own, and checks the table, the
 * labels and the recorded calls. Dialogs hold up the code that opens them, so their answer is
 * registered with whenModal() or answerBox() before the step that opens them. The page is torn
 * down before the controller it uses.
 */
#include "passwords/CreateViewEditPasswordDialog.h"
#include "passwords/LockedOverlay.h"
#include "passwords/PasswordCellDelegate.h"
#include "passwords/PasswordController.h"
#include "passwords/PasswordsView.h"

#include "FakeSession.h"
#include "ManualClock.h"
#include "ModalHelper.h"
#include "RecordingPasswordRI.h"
#include "../mainui/R9TestMain.h"
#include "TestSettingsStore.h"

#include "connection/base/AesCbcHelper.h"
#include "core/ServerInfo.h"
#include "core/SettingsStorage.h"
#include "mainui/widgets/PushButton.h"
#include "mainui/widgets/ToolButton.h"
#include "syncui/widgets/TableView.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QtTest>

#include <memory>

namespace {

// Shared by the session and secret(), so the controller can decrypt what secret() encrypts.
const QByteArray Key(32, '\x21');

// Ids count from 1 in the order given, not in the sorted order of the table: {"Mail", "Bank"}
// makes Mail id 1 and Bank id 2, yet Bank is shown first.
EmptyPasswordsTO listOf(const QStringList &titles, int max)
{
    QJsonArray entries;
    for (int i = 0; i < titles.size(); ++i)
        entries.append(QJsonObject{{"id", QString::number(i + 1)},
                                   {"title", titles.at(i)},
                                   {"username", "user" + QString::number(i + 1)},
                                   {"url", "https://site" + QString::number(i + 1) + ".example"},
                                   {"comment", "note " + QString::number(i + 1)}});
    EmptyPasswordsTO list;
    list.fromJson(QJsonObject{{"passwordsMax", max}, {"passwords", entries}});
    return list;
}

// The undecryptable form loses its last 32 hex digits, which is one AES block of 16 bytes, so the
// end of the ciphertext is missing.
SinglePasswordTO secret(const QString &id, const QString &clear, bool decryptable = true)
{
    const QByteArray iv = QByteArray::fromHex("0f0e0d0c0b0a09080706050403020100");
    QString hex;
    AesCbcHelper(Key).encryptToHex(clear, hex, iv);
    SinglePasswordTO record;
    record.setId(id);
    record.setPassword(decryptable ? hex : hex.left(hex.size() - 32));
    // This record holds the IV as raw bytes, while a saved record holds it as hex digits; the edit
    // test therefore converts the saved one before decrypting.
    record.setTransportIv(iv);
    return record;
}

// The service's answer to a save: the entry with its id, but without a password.
EmptyPasswordTO stored(const QString &id, const QString &title)
{
    EmptyPasswordTO e;
    e.fromJson(QJsonObject{{"id", id}, {"title", title}, {"username", ""}, {"url", ""}, {"comment", ""}});
    return e;
}

} // namespace

class TestPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void usageTexts_data();
    void usageTexts();
    void limitReachedAndUnknown();
    void rowsShowTextsAndMaskedPassword();
    void tableReadsWholeAtPageWidth_data();
    void tableReadsWholeAtPageWidth();
    void viewByDoubleClickEditByButton();
    void undecryptablePasswordOpensNoDialog();
    void spaceClicksCellButton();
    void deleteAsksFirst();
    void textSearchChoiceClearsText();
    void passwordSearchWaitsAndDropsStaleReply();
    void passwordSearchSpinnerEndsWithTheWait();
    void deleteQuestionShowsTitleAsText();
    void usageUnknownBeforeFirstLoad();
    void editOfRefusedIdShowsFailure();
    void timedLockInertShortcutsAndUnlock();
    void logoutKeepsUnsavedEntryForSameAccount();

private:
    PasswordsView *makePage();
    TableView *table() const { return page->findChild<TableView *>("passwordsTableView"); }
    QLineEdit *search() const { return page->findChild<QLineEdit *>("searchEdit"); }
    QString usage() const { return page->findChild<QLabel *>("passwordRestrictionsLabel")->text(); }

    std::unique_ptr<TestSettingsStore> store;
    FakeSession session;
    RecordingPasswordRI remote;
    R9Application *app = R9Application::instance();
    ManualClock clock;
    QSettings storageSettings;
    // Points at storageSettings, which must be declared first so that it is built earlier and
    // destroyed later.
    SettingsStorage storage{&storageSettings};
    std::unique_ptr<PasswordController> controller;
    // Declared last so that it is destroyed before the controller, should cleanup() not have
    // released it already.
    std::unique_ptr<PasswordsView> page;
};

// The remote and the clock are members that live through all tests, so they are overwritten with
// fresh values here; otherwise calls recorded by one test would show up in the counts of the next.
void TestPage::init()
{
    store.reset(new TestSettingsStore);
    session.key = Key;
    remote = RecordingPasswordRI();
    // The password that ends the lock in timedLockInertShortcutsAndUnlock().
    app->savePasswordHash(QStringLiteral("login-pw"));
    clock = ManualClock();
    controller.reset(new PasswordController(&session, &remote, nullptr, app));
    controller->setClock(clock.function());
}

// A test can end with a handler still waiting for its dialog, as
// undecryptablePasswordOpensNoDialog() does, so these are cancelled first. The rest goes in the
// reverse order of its making, the page before the controller it holds a pointer to.
void TestPage::cleanup()
{
    cancelPendingModals();
    page.reset();
    controller.reset();
    store.reset();
}

// The new page is built before reset() deletes an old one, so for a moment both exist. A test that
// needs the old page gone first calls page.reset() itself, as the logout test does.
PasswordsView *TestPage::makePage()
{
    page.reset(new PasswordsView(controller.get(), &storage, app, app));
    page->resize(900, 500);
    return page.get();
}

// The limit is named up to 9999. At 10000 only the number of entries is given and the upgrade link
// disappears. The row with one entry covers the singular.
void TestPage::usageTexts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("link");
    QTest::newRow("none") << 0 << 5 << "Used 0 passwords of 5 available" << true;
    QTest::newRow("one") << 1 << 5 << "Used 1 password of 5 available" << true;
    QTest::newRow("9999") << 2 << 9999 << "Used 2 passwords of 9999 available" << true;
    QTest::newRow("10000") << 2 << 10000 << "Number of passwords: 2" << false;
}

void TestPage::usageTexts()
{
    QFETCH(int, count);
    QFETCH(int, max);
    QFETCH(QString, text);
    QFETCH(bool, link);
    makePage();
    // Building the page has sent this one request. Until it is answered, Refresh stays disabled.
    QCOMPARE(remote.calls, QStringList{"getPasswords"});
    QVERIFY(!page->findChild<PushButton *>("refreshButton")->isEnabled());
    QStringList titles;
    for (int i = 0; i < count; ++i)
        titles << QStringLiteral("t%1").arg(i);
    remote.listCallback(Result<EmptyPasswordsTO>(listOf(titles, max)));
    QCOMPARE(usage(), text);
    // The page is not shown in this test, so isVisible() would be false for every child;
    // isHidden() tells whether the label itself was hidden.
    QCOMPARE(!page->findChild<QLabel *>("upgradeLinkLabel")->isHidden(), link);
    QVERIFY(page->findChild<PushButton *>("refreshButton")->isEnabled());

    // A failed reload keeps rows and usage.
    QTest::mouseClick(page->findChild<PushButton *>("refreshButton"), Qt::LeftButton);
    // Answers the reload that the click started, this time with a failure.
    remote.listCallback(Result<EmptyPasswordsTO>(EC_TIMEOUT, QStringLiteral("late")));
    QCOMPARE(page->findChild<QLabel *>("lastSyncLabel")->text(), QStringLiteral("Failed to retrieve passwords!"));
    QCOMPARE(usage(), text);
    QCOMPARE(table()->model()->rowCount(), count);
}

void TestPage::limitReachedAndUnknown()
{
    makePage();
    // Before the first answer the limit is unknown: adding is offered, the service decides.
    whenModal<CreateViewEditPasswordDialog>([](CreateViewEditPasswordDialog *d) { d->reject(); });
    // Returns only after the handler registered above has rejected the dialog.
    page->addNewPassword();
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // Two entries with a limit of 2: the next one is refused with a message box in place of the
    // dialog.
    remote.listCallback(Result<EmptyPasswordsTO>(listOf({"a", "b"}, 2)));
    BoxAnswer box;
    answerBox(&box, QMessageBox::Ok);
    QTest::mouseClick(page->findChild<ToolButton *>("addPasswordButton"), Qt::LeftButton);
    QVERIFY(box.seen);
    QCOMPARE(box.title, QStringLiteral("Password quota exceeded"));
}

void TestPage::rowsShowTextsAndMaskedPassword()
{
    makePage();
    remote.listCallback(Result<EmptyPasswordsTO>(listOf({"b", "A", "c"}, 10)));
    // Checks the consistency of the model for as long as it lives and reports any breach as a test
    // failure.
    QAbstractItemModelTester tester(table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModel *proxy = table()->model();
    QCOMPARE(proxy->rowCount(), 3);
    // Sorted by title, case-insensitively.
    QCOMPARE(proxy->index(0, 0).data().toString(), QStringLiteral("A"));
    QCOMPARE(proxy->index(2, 0).data().toString(), QStringLiteral("c"));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(proxy->index(row, 2).data().toString(), QStringLiteral("******"));
    // Row 0 is "A", the second title given to listOf(), hence "note 2" here and id 2 below. The
    // address column hands out the entry's id under Qt::UserRole.
    QCOMPARE(proxy->index(0, 4).data(Qt::ToolTipRole).toString(), QStringLiteral("note 2"));
    QCOMPARE(proxy->index(0, 3).data(Qt::UserRole).toString(), QStringLiteral("2"));
    QCOMPARE(proxy->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Web Address"));
}

void TestPage::tableReadsWholeAtPageWidth_data()
{
    // The two narrow widths are each 206 px less than their window: 800 - 594 and 900 - 694.
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("empty");
    // The page in the main window at 800 and 900 px, and a wide window.
    for (int width : {594, 694, 1200}) {
        QTest::addRow("%d empty", width) << width << true;
        QTest::addRow("%d with entries", width) << width << false;
    }
}

void TestPage::tableReadsWholeAtPageWidth()
{
    QFETCH(int, width);
    QFETCH(bool, empty);
    makePage();
    page->resize(width, 548);
    remote.listCallback(Result<EmptyPasswordsTO>(listOf(empty ? QStringList() : QStringList{"Mail", "Bank"}, 10)));
    // The column widths depend on the real viewport, so the page has to be on screen before they
    // are measured.
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QHeaderView *header = table()->horizontalHeader();
    // Equal lengths mean that the columns fill the viewport exactly, with neither a gap nor
    // anything to scroll to. The layout may settle late, hence the polling.
    QTRY_COMPARE(header->length(), table()->viewport()->width());
    QCOMPARE(table()->horizontalScrollBar()->maximum(), 0);
    QVERIFY(!page->findChild<QScrollBar *>("passwordsTableViewScrollBar")->isVisible());
    if (width >= 1200) { // room enough: the starting widths, the comment takes the rest
        QCOMPARE(header->sectionSize(0), 200);
        QCOMPARE(header->sectionSize(1), 180);
        QCOMPARE(header->sectionSize(3), 120);
        QVERIFY(header->sectionSize(4) >= 300);
    }
    if (empty)
        return;
    // An entry keeps one line, filtered or not: a wrapped address grew it.
    const int line = table()->fontMetrics().height();
    // Measured before filtering, as the height that the rows must keep afterwards.
    const int unfiltered = table()->rowHeight(0);
    QVERIFY2(unfiltered < 3 * line, qPrintable(QString::number(unfiltered)));
    // Both "Mail" and "Bank" contain an "a", so the filter is active while both rows stay to be
    // measured.
    QTest::keyClicks(search(), QStringLiteral("a"));
    QCOMPARE(table()->model()->rowCount(), 2);
    for (int row = 0; row < 2; ++row)
        QCOMPARE(table()->rowHeight(row), unfiltered);
}

void TestPage::viewByDoubleClickEditByButton()
{
    makePage();
    page->show();
    remote.listCallback(Result<EmptyPasswordsTO>(listOf({"Mail", "Bank"}, 10)));
    // Row 1 of the sorted table is "Mail", id 1.
    emit table()->doubleClicked(table()->model()->index(1, 3));
    // The table holds the id as text, but the request carries it as a number.
    QCOMPARE(remote.requestedIds, QList<qint32>{1});

    QString title;
    QString field;
    whenModal<CreateViewEditPasswordDialog>([&](CreateViewEditPasswordDialog *d) {
        title = d->windowTitle();
        field = d->findChild<QLineEdit *>("pwdEdit")->text();
        d->reject();
    });
    // The dialog opens and the handler runs inside this call, so title and field are already
    // filled on the next line.
    remote.getCallback(Result<SinglePasswordTO>(secret("1", "m4il-pw")));
    QCOMPARE(title, QStringLiteral("Password Entry"));
    QCOMPARE(field, QStringLiteral("m4il-pw"));

    // The delegate of the title column announces a click on its edit button with selected().
    // Emitting the signal directly spares the test from finding the button on screen.
    auto *edit = qobject_cast<PasswordCellDelegate *>(table()->itemDelegateForColumn(0));
    QVERIFY(edit);
    emit edit->selected(QPoint(), QStringLiteral("1"), QStringLiteral("Mail"));
    // The edit asks for the password again; what was fetched for viewing is not reused.
    QCOMPARE(remote.requestedIds.size(), 2);
    whenModal<CreateViewEditPasswordDialog>([&](CreateViewEditPasswordDialog *d) {
        title = d->windowTitle();
        d->findChild<QLineEdit *>("titleEdit")->setText(QStringLiteral("Mail 2"));
        d->findChild<PushButton *>("saveButton")->click();
        // The click has stored this callback. It is answered from within the handler, while the
        // dialog is still open.
        remote.saveCallback(Result<EmptyPasswordTO>(stored("1", "Mail 2")));
    });
    remote.getCallback(Result<SinglePasswordTO>(secret("1", "m4il-pw")));
    QCOMPARE(title, QStringLiteral("Edit password"));
    QCOMPARE(remote.calls.last(), QStringLiteral("updatePassword"));
    QCOMPARE(remote.saved.last().id(), QStringLiteral("1"));
    // Only the title was changed, yet the update carries the password as well, encrypted.
    // Decrypting it shows that the old one was kept.
    QCOMPARE(controller->decryptPassword(remote.saved.last().password(),
                                         QByteArray::fromHex(remote.saved.last().transportIv())),
             QStringLiteral("m4il-pw"));
    QStringList titles;
    for (int row = 0; row < table()->model()->rowCount(); ++row)
        titles << table()->model()->index(row, 0).data().toString();
    // The renamed entry takes the place of the old row; an appended one would make three.
    QCOMPARE(titles, (QStringList{"Bank", "Mail 2"}));
}

void TestPage::undecryptablePasswordOpensNoDialog()
{
    makePage();
    remote.listCallback(Result<EmptyPasswordsTO>(listOf({"Mail"}, 10)));
    auto *edit = qobject_cast<PasswordCellDelegate *>(table()->itemDelegateForColumn(0));
    emit edit->selected(QPoint(), QStringLiteral("1"), QStringLiteral("Mail"));
    BoxAnswer box;
    answerBox(&box, QMessageBox::Ok);
    // This handler is not expected to run. It records a dialog that opens against expectation and
    // closes it, so the test does not hang.
    bool dialogOpened = false;
    whenModal<CreateViewEditPasswordDialog>([&](CreateViewEditPasswordDialog *d) {
        dialogOpened = true;
        d->reject();
    });
    remote.getCallback(Result<SinglePasswordTO>(secret("1", "m4il-pw", false)));
    QVERIFY(box.seen);
    QCOMPARE(box.text, QStringLiteral("Failed to retrieve password from server for editing!"));
    // Gives a dialog opened from the event loop time to appear before its absence is checked.
    QTest::qWait(50);
    QVERIFY(!dialogOpened);
    QVERIFY(!remote.calls.contains("updatePassword"));
}

void TestPage::spaceClicksCellButton()
{
    makePage();
    page->show();
    remote.listCallback(Result<EmptyPasswordsTO>(listOf({"Mail"}, 10)));
    // Emptied first, so that the text found later can only come from the button.
    QGuiApplication::clipboard()->clear();
    table()->setFocus();
    table()->setCurrentIndex(table()->model()->index(0, 1));
    // The button belongs to the current cell and may be created after the cell is selected, so the
    // key has to wait for it.
    QTRY_VERIFY(table()->indexWidget(table()->model()->index(0, 1)));
    // The key is sent to the table, which passes it to the button of the user name column; that
    // button copies "user1".
    QTest::keyClick(table(), Qt::Key_Space);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("user1"));

    // The comment column has no button: the key goes on to the table.
    table()->setCurrentIndex(table()->model()->index(0, 4));
    QTest::keyClick(table(), Qt::Key_Return);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("user1"));
}

void TestPage::deleteAsksFirst()
{
    makePage();
    remote.listCallback(Result<EmptyPasswordsTO>(listOf({"Mail", "Bank"}, 10)));
    auto *button = page->findChild<ToolButton *>("deletePasswordButton");

    // One answer is used up by each message box, so the same object is registered anew before
    // every step that opens one.
    BoxAnswer box;
    answerBox(&box, QMessageBox::Ok);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(box.title, QStringLiteral("No password selected"));

    table()->selectRow(0); // Bank, id 2
    answerBox(&box, QMessageBox::No);
    QTest::mouseClick(button, Qt::LeftButton);
    // The question names the entry in the sorted row, and the id checked further down belongs to
    // it too: row 0 is Bank, id 2, although Mail came first in the list.
    QCOMPARE(box.text, QStringLiteral("Are you sure you want to delete password Bank ?"));
    QVERIFY(!remote.calls.contains("deletePassword"));

    answerBox(&box, QMessageBox::Yes);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(remote.deletedIds, QStringList{"2"});
    remote.deleteCallback(Result<Nothing>(Nothing()));
    QCOMPARE(table()->model()->rowCount(), 1);
    // The count drops from 2 to 1 without the list being fetched again; the limit is still the one
    // from the first answer.
    QCOMPARE(usage(), QStringLiteral("Used 1 password of 10 available"));

    table()->selectRow(0);
    answerBox(&box, QMessageBox::Yes);
    QTest::mouseClick(button, Qt::LeftButton);
    // Registered after the question has been answered and before the failure arrives, because the
    // failure opens a box of its own.
    answerBox(&box, QMessageBox::Ok);
    remote.deleteCallback(Result<Nothing>(EC_TIMEOUT, QStringLiteral("late")));
    QCOMPARE(box.title, QStringLiteral("Delete failed"));
    // After a failed deletion the entry stays in the table.
    QCOMPARE(table()->model()->rowCount(), 1);
}

void TestPage::textSearchChoiceClearsText()
{
    makePage();
    remote.listCallback(Result<EmptyPasswordsTO>(listOf({"Mail", "Bank", "Shop"}, 10)));
    // The star stands for any text and case is ignored, so "m*il" finds "Mail" and neither of the
    // others.
    QTest::keyClicks(search(), QStringLiteral("m*il"));
    QCOMPARE(table()->model()->rowCount(), 1);
    QVERIFY(table()->property("class").toStringList().contains("filtered"));
    page->findChild<QComboBox *>("searchFieldsComboBox")->setCurrentIndex(1);
    // Changing the search field empties the text, which lifts the filter and brings back all three
    // rows.
    QCOMPARE(search()->text(), QString());
    QCOMPARE(table()->model()->rowCount(), 3);
    QVERIFY(!table()->property("class").toStringList().contains("filtered"));
    QTest::keyClicks(search(), QStringLiteral("note"));
    // Every entry has "note" in its comment, so finding none shows that only the chosen field is
    // searched.
    QCOMPARE(table()->model()->rowCount(), 0);
}

void TestPage::passwordSearchWaitsAndDropsStaleReply()
{
    makePage();
    remote.listCallback(Result<EmptyPasswordsTO>(listOf({"Mail", "Bank", "Shop"}, 10)));
    // This choice searches by password. The typed text is itself a password, so the field hides it
    // and the service does the search.
    page->findChild<QComboBox *>("searchFieldsComboBox")->setCurrentIndex(4);
    QTest::keyClicks(search(), QStringLiteral("hun"));
    QCOMPARE(search()->echoMode(), QLineEdit::Password);
    QTest::qWait(700);
    QTest::keyClicks(search(), QStringLiteral("t"));
    QTest::qWait(700);
    // By now 1400 ms have passed since the first letters but only 700 ms since the "t": each key
    // starts the wait afresh, and "hun" is never sent.
    QVERIFY(!remote.calls.contains("checkBreached"));
    QTRY_VERIFY(remote.calls.contains("checkBreached"));
    QCOMPARE(remote.calls.count("checkBreached"), 1);
    // The search text travels encrypted. Its IV is raw bytes and needs no conversion.
    QCOMPARE(controller->decryptPassword(remote.searched.last().password(), remote.searched.last().transportIv()),
             QStringLiteral("hunt"));
    // Copied because the next search overwrites searchCallback.
    auto firstReply = remote.searchCallback;

    // The text changes before the answer comes: that answer is stale.
    QTest::keyClicks(search(), QStringLiteral("er"));
    // Id 3 is "Shop", the third title given to listOf().
    PasswordIdListTO ids;
    ids.fromJson(QJsonObject{{"password-ids", QJsonArray{3}}});
    firstReply(Result<PasswordIdListTO>(ids));
    // Had the stale answer been applied, only "Shop" would be left.
    QCOMPARE(table()->model()->rowCount(), 3);

    QTRY_COMPARE(remote.calls.count("checkBreached"), 2);
    remote.searchCallback(Result<PasswordIdListTO>(ids));
    QCOMPARE(table()->model()->rowCount(), 1);
    QCOMPARE(table()->model()->index(0, 0).data().toString(), QStringLiteral("Shop"));

    PasswordIdListTO none;
    none.fromJson(QJsonObject{{"password-ids", QJsonArray()}});
    // An answer without ids means that no entry matches, so the table empties; it does not mean
    // that the filter is off.
    QTest::keyClicks(search(), QStringLiteral("2"));
    QTRY_COMPARE(remote.calls.count("checkBreached"), 3);
    remote.searchCallback(Result<PasswordIdListTO>(none));
    QCOMPARE(table()->model()->rowCount(), 0);
}

void TestPage::passwordSearchSpinnerEndsWithTheWait()
{
    makePage();
    remote.listCallback(Result<EmptyPasswordsTO>(listOf({"Mail", "Bank", "Shop"}, 10)));
    auto *choice = page->findChild<QComboBox *>("searchFieldsComboBox");
    auto *spinner = page->findChild<QLabel *>("searchFeedbackIndicatorLabel");
    QVERIFY(spinner->isHidden());

    // Another choice within the wait: nothing is sent, not even an empty search.
    choice->setCurrentIndex(4);
    QTest::keyClicks(search(), QStringLiteral("hunt"));
    QVERIFY(!spinner->isHidden());
    choice->setCurrentIndex(1);
    QVERIFY(spinner->isHidden());
    // Time in which a search still pending would show up in the recorded calls.
    QTest::qWait(1300);
    QCOMPARE(remote.calls.count("checkBreached"), 0);

    // Emptying the field within the wait: the same.
    choice->setCurrentIndex(4);
    QTest::keyClicks(search(), QStringLiteral("hunt"));
    search()->clear();
    QVERIFY(spinner->isHidden());
    QTest::qWait(1300);
    QCOMPARE(remote.calls.count("checkBreached"), 0);

    // A reply dropped because the choice changed meanwhile still ends the spinner.
    QTest::keyClicks(search(), QStringLiteral("hunt"));
    // The count runs on through the whole test: this is the first search that gets sent, and the
    // later checks expect 2 and 3.
    QTRY_COMPARE(remote.calls.count("checkBreached"), 1);
    QVERIFY(!spinner->isHidden());
    choice->setCurrentIndex(0);
    PasswordIdListTO ids;
    ids.fromJson(QJsonObject{{"password-ids", QJsonArray{3}}});
    remote.searchCallback(Result<PasswordIdListTO>(ids));
    QVERIFY(spinner->isHidden());
    // The ids in the dropped answer would have left one row.
    QCOMPARE(table()->model()->rowCount(), 3);

    // A stale reply while the newer text still waits leaves the spinner on.
    choice->setCurrentIndex(4);
    QTest::keyClicks(search(), QStringLiteral("abc"));
    QTRY_COMPARE(remote.calls.count("checkBreached"), 2);
    // Kept so that it can be answered after the text has changed to "abcd", whose own search is
    // still waiting.
    auto stale = remote.searchCallback;
    QTest::keyClicks(search(), QStringLiteral("d"));
    stale(Result<PasswordIdListTO>(ids));
    QVERIFY(!spinner->isHidden());
    QTRY_COMPARE(remote.calls.count("checkBreached"), 3);
    // A failed answer to the newest search ends the spinner just as a good one does.
    remote.searchCallback(Result<PasswordIdListTO>(EC_TIMEOUT, QStringLiteral("late")));
    QVERIFY(spinner->isHidden());
}

void TestPage::deleteQuestionShowsTitleAsText()
{
    makePage();
    remote.listCallback(Result<EmptyPasswordsTO>(listOf({"<b>Bank</b> &amp; Co"}, 10)));
    table()->selectRow(0);
    // Starts with the value that must not come back, so the test also fails if the box never
    // opens.
    Qt::TextFormat format = Qt::RichText;
    QString text;
    whenModal<QMessageBox>([&](QMessageBox *box) {
        format = box->textFormat();
        text = box->text();
        box->button(QMessageBox::No)->click();
    });
    QTest::mouseClick(page->findChild<ToolButton *>("deletePasswordButton"), Qt::LeftButton);
    QCOMPARE(format, Qt::PlainText);
    // Tags and the entity appear letter for letter, as the title was typed.
    QCOMPARE(text, QStringLiteral("Are you sure you want to delete password <b>Bank</b> &amp; Co ?"));
}

void TestPage::usageUnknownBeforeFirstLoad()
{
    makePage();
    // With no answer yet, neither a count nor a limit is shown.
    QCOMPARE(usage(), QString());
    QVERIFY(page->findChild<QLabel *>("upgradeLinkLabel")->isHidden());

    // An entry made before the list arrived: still no limit to name.
    whenModal<CreateViewEditPasswordDialog>([&](CreateViewEditPasswordDialog *d) {
        d->findChild<QLineEdit *>("titleEdit")->setText(QStringLiteral("Early"));
        d->findChild<PushButton *>("saveButton")->click();
        remote.saveCallback(Result<EmptyPasswordTO>(stored("7", "Early")));
    });
    // The list request sent by the page is still open; it is answered only further down.
    page->addNewPassword();
    QCOMPARE(table()->model()->rowCount(), 1);
    QCOMPARE(usage(), QString());
    QVERIFY(page->findChild<QLabel *>("upgradeLinkLabel")->isHidden());

    remote.listCallback(Result<EmptyPasswordsTO>(listOf({"Early", "Bank"}, 5)));
    // The late list replaces the rows. Had the entry with id 7 been kept beside it, three
    // passwords would be counted.
    QCOMPARE(usage(), QStringLiteral("Used 2 passwords of 5 available"));
    QVERIFY(!page->findChild<QLabel *>("upgradeLinkLabel")->isHidden());
}

void TestPage::editOfRefusedIdShowsFailure()
{
    makePage();
    // The service takes a numeric id, and "x7" is not one. The list still accepts the entry,
    // because there an id only has to be a string.
    QJsonArray entries{QJsonObject{{"id", "x7"}, {"title", "Odd"}, {"username", ""}, {"url", ""}, {"comment", ""}}};
    EmptyPasswordsTO list;
    list.fromJson(QJsonObject{{"passwordsMax", 10}, {"passwords", entries}});
    remote.listCallback(Result<EmptyPasswordsTO>(list));
    QCOMPARE(table()->model()->rowCount(), 1);

    auto *edit = qobject_cast<PasswordCellDelegate *>(table()->itemDelegateForColumn(0));
    BoxAnswer box;
    answerBox(&box, QMessageBox::Ok);
    emit edit->selected(QPoint(), QStringLiteral("x7"), QStringLiteral("Odd"));
    // Polled, since the failure may be reported from the event loop after the signal has returned.
    QTRY_VERIFY(box.seen);
    QCOMPARE(box.title, QStringLiteral("Error"));
    QCOMPARE(box.text, QStringLiteral("Failed to retrieve password from server for editing!"));
    // The id was refused before any request was made.
    QVERIFY(remote.requestedIds.isEmpty());
}

void TestPage::timedLockInertShortcutsAndUnlock()
{
    makePage();
    page->show();
    // Focus and shortcuts work only in an active window.
    page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    remote.listCallback(Result<EmptyPasswordsTO>(listOf({"Mail"}, 10)));
    QVERIFY(!page->findChild<LockedOverlay *>());

    // Only the clock moves; the page notices the elapsed time once the event loop runs, so no real
    // waiting is needed.
    clock.advance(61);
    QTRY_VERIFY(page->findChild<LockedOverlay *>());
    QVERIFY(controller->isLocked());
    QVERIFY(!page->findChild<QFrame *>("contentFrame")->isEnabled());
    QLineEdit *field = page->findChild<LockedOverlay *>()->findChild<QLineEdit *>("passwordEdit");
    QTRY_VERIFY(field->hasFocus());

    // New, Refresh and Find do nothing while locked.
    const int calls = remote.calls.size();
    QTest::keyClick(field, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_F5);
    QTest::keyClick(field, Qt::Key_F, Qt::ControlModifier);
    QTest::qWait(50);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(remote.calls.size(), calls);
    QVERIFY(field->hasFocus());

    QTest::keyClicks(field, QStringLiteral("nope"));
    QTest::keyClick(field, Qt::Key_Return);
    // Return is ignored while the field shakes after a wrong password, so the shake has to be over
    // before the right one is entered.
    QTest::qWait(700);
    QVERIFY(controller->isLocked());
    // Replaces the text, as the refused password is still in the field.
    field->setText(QStringLiteral("login-pw"));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(!controller->isLocked());
    QTRY_VERIFY(!page->findChild<LockedOverlay *>());
    QVERIFY(page->findChild<QFrame *>("contentFrame")->isEnabled());
    // Unlocking hands the keyboard back to the search field.
    QTRY_VERIFY(search()->hasFocus());

    QTest::keyClick(search(), Qt::Key_F5);
    // Exactly one more call: the shortcut works again, and the unlocking itself fetched nothing.
    QCOMPARE(remote.calls.size(), calls + 1);
}

void TestPage::logoutKeepsUnsavedEntryForSameAccount()
{
    ServerInfo server(QStringLiteral("TEST"), QString(), QString(), QString(), true);
    storage.setUser(&server, QStringLiteral("alice"));
    makePage();
    whenModal<CreateViewEditPasswordDialog>([&](CreateViewEditPasswordDialog *d) {
        d->findChild<QLineEdit *>("titleEdit")->setText(QStringLiteral("half typed"));
        // The logout arrives while the dialog is open. It closes the dialog and puts the unsaved
        // entry aside for the current account, so addNewPassword() returns.
        announceAppState(STATE_LOGGED_OUT);
    });
    page->addNewPassword();
    // The old page must be gone before the next login is played.
    page.reset();

    // The page of the next login of the same account offers it again, once.
    storage.setUser(&server, QStringLiteral("alice"));
    QString reopened;
    // Registered before the page is built, because the new page opens the kept entry by itself.
    whenModal<CreateViewEditPasswordDialog>([&](CreateViewEditPasswordDialog *d) {
        reopened = d->findChild<QLineEdit *>("titleEdit")->text();
        d->reject();
    });
    makePage();
    QCOMPARE(reopened, QStringLiteral("half typed"));
    page.reset();
    // The kept entry was handed out when the dialog reopened, so nothing is left for a second
    // page.
    QVERIFY(storage.restore(new QObject(this)).isEmpty());

    // Another account never sees it.
    whenModal<CreateViewEditPasswordDialog>([&](CreateViewEditPasswordDialog *d) {
        d->findChild<QLineEdit *>("titleEdit")->setText(QStringLiteral("alice's"));
        announceAppState(STATE_LOGGED_OUT);
    });
    makePage()->addNewPassword();
    page.reset();
    storage.setUser(&server, QStringLiteral("bob"));
    // Still holds the text from the first half, which would hide the result of the check below.
    reopened.clear();
    whenModal<CreateViewEditPasswordDialog>([&](CreateViewEditPasswordDialog *d) {
        reopened = d->findChild<QLineEdit *>("titleEdit")->text();
        d->reject();
    });
    makePage();
    // No dialog is expected. The wait lets one that opens late reach the handler, and cleanup()
    // cancels the handler if it was not used.
    QTest::qWait(50);
    QCOMPARE(reopened, QString());
    // Nothing of it reached the settings.
    QVERIFY(!store->open()->childGroups().contains(QStringLiteral("state")));
}

CORVANE_R9_TEST_MAIN(TestPage)
#include "tst_page.moc"

// The log window: the tail of the file, following it (also across rotation
// and a clear elsewhere), the level choice and Clear Log.
#include "mainui/LogDialog.h"

#include "TestMain.h"

#include "core/AppLocations.h"
#include "core/ApplicationLog.h"
#include "core/ConfigurationManager.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Writes "line from" up to "line to", both included, and creates the file if it is missing, which
// followsRotation() needs. The file is closed on return, so the lines are on disk by then. A
// failing QVERIFY here leaves this helper but not the calling test.
void append(const QString &path, int from, int to)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append | QIODevice::Text));
    for (int i = from; i <= to; ++i)
        file.write(QStringLiteral("line %1\n").arg(i).toUtf8());
}

// The order of the members matters: locations takes the address of config, and log is built from
// locations. They are constructed in the order they are declared, and the configuration is loaded
// after that, in the constructor's body.
struct Log
{
    Log() : locations(&config) { config.load(QStringLiteral(":/config.json")); }
    ConfigurationManager config;
    AppLocations locations;
    ApplicationLog log{locations};
};

// An empty view gives a list with one empty string and not an empty list; clearLog() compares with
// that.
QStringList shown(LogDialog *dialog)
{
    return dialog->findChild<QPlainTextEdit *>()->toPlainText().split(QLatin1Char('\n'));
}

QString lineCount(LogDialog *dialog)
{
    return dialog->findChild<QLabel *>(QStringLiteral("linesValue"))->text();
}

} // namespace

class TestLogDialog : public QObject
{
    Q_OBJECT

private slots:
    void tail_data();
    void tail();
    void followsAppendedLines();
    void levelChoice_data();
    void levelChoice();
    void clearLog();
    void followsRotation();
    void followsClearInAnotherDialog();
    void missingFile();

private:
    // One folder for all tests, so each test and each row of tail() uses a file name of its own;
    // append() would otherwise add to another test's lines.
    QTemporaryDir dir;
    Log log;
};

void TestLogDialog::tail_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("first");
    QTest::newRow("250 lines") << 250 << 151;
    QTest::newRow("12 lines") << 12 << 1;
}

void TestLogDialog::tail()
{
    QFETCH(int, lines);
    QFETCH(int, first);
    const QString path = dir.filePath(QStringLiteral("tail%1.log").arg(lines));
    append(path, 1, lines);
    auto *dialog = new LogDialog(&log.log);
    dialog->setLogFile(path);
    const QStringList text = shown(dialog);
    QCOMPARE(text.first(), QStringLiteral("line %1").arg(first));
    QCOMPARE(text.last(), QStringLiteral("line %1").arg(lines));
    QCOMPARE(lineCount(dialog), QStringLiteral("%1 lines").arg(lines - first + 1));
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    // The dialog was never closed, so its delete-on-close attribute hasn't taken effect and the
    // test has to free it.
    delete dialog;
}

void TestLogDialog::followsAppendedLines()
{
    const QString path = dir.filePath(QStringLiteral("follow.log"));
    append(path, 1, 250);
    LogDialog dialog(&log.log);
    dialog.setLogFile(path);
    append(path, 251, 260);
    // The new lines arrive through the event loop, so the test waits for them.
    QTRY_COMPARE(shown(&dialog).last(), QStringLiteral("line 260"));
    QCOMPARE(shown(&dialog).first(), QStringLiteral("line 161"));
    QCOMPARE(lineCount(&dialog), QStringLiteral("100 lines"));
}

void TestLogDialog::levelChoice_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("entry");
    QTest::newRow("DBG") << int(ApplicationLog::DBG) << 0;
    QTest::newRow("WARN") << int(ApplicationLog::WARN) << 1;
    // The box has no entry for this level and the two below, so nothing is selected (-1).
    QTest::newRow("ERROR") << int(ApplicationLog::ERROR) << -1;
    QTest::newRow("FATAL") << int(ApplicationLog::FATAL) << -1;
    QTest::newRow("INFO") << int(ApplicationLog::INFO) << -1;
}

void TestLogDialog::levelChoice()
{
    QFETCH(int, level);
    QFETCH(int, entry);
    log.log.setLogLevel(ApplicationLog::LogLevel(level));
    // Starts after the level has been set, so it counts only changes made by the dialog. Opening
    // the window must show the level without altering it.
    QSignalSpy changes(&log.log, &ApplicationLog::logLevelChanged);
    LogDialog dialog(&log.log);
    auto *box = dialog.findChild<QComboBox *>(QStringLiteral("logLevelComboBox"));
    QCOMPARE(box->currentIndex(), entry);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(int(log.log.logLevel()), level);
    // Picks an entry other than the current one, since choosing the same index again would emit no
    // signal: 0 goes to 1, while 1 and -1 go to 0.
    box->setCurrentIndex(entry == 0 ? 1 : 0); // the user's choice
    QCOMPARE(log.log.logLevel(), entry == 0 ? ApplicationLog::WARN : ApplicationLog::DBG);
}

void TestLogDialog::clearLog()
{
    const QString path = dir.filePath(QStringLiteral("clear.log"));
    append(path, 1, 30);
    // Older parts of the log, as left by rotation. Clear Log has to remove them along with the
    // contents of the file itself.
    append(path + QStringLiteral(".1"), 1, 3);
    append(path + QStringLiteral(".2"), 1, 3);
    LogDialog dialog(&log.log);
    dialog.setLogFile(path);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("clearButton")), Qt::LeftButton);
    QCOMPARE(QFileInfo(path).size(), 0);
    QVERIFY(!QFile::exists(path + QStringLiteral(".1")));
    QVERIFY(!QFile::exists(path + QStringLiteral(".2")));
    QCOMPARE(shown(&dialog), QStringList{QString()});
    append(path, 31, 32);
    // Only the new lines are there: after a clear the view starts again with an empty text and
    // reads the file from its beginning.
    QTRY_COMPARE(shown(&dialog), (QStringList{"line 31", "line 32"}));
}

void TestLogDialog::followsRotation()
{
    const QString path = dir.filePath(QStringLiteral("rotate.log"));
    append(path, 1, 5);
    LogDialog dialog(&log.log);
    dialog.setLogFile(path);
    // The log renames the file under the open handle and starts a new one.
    append(path, 6, 7);
    QVERIFY(QFile::rename(path, path + QStringLiteral(".1")));
    append(path, 8, 9);
    QTRY_COMPARE(shown(&dialog).last(), QStringLiteral("line 9"));
    // 5 lines at the start, 2 before the rename and 2 after it make 9.
    QCOMPARE(shown(&dialog).size(), 9); // nothing lost, nothing twice
}

void TestLogDialog::followsClearInAnotherDialog()
{
    const QString path = dir.filePath(QStringLiteral("shared.log"));
    append(path, 1, 40);
    LogDialog first(&log.log);
    LogDialog second(&log.log);
    first.setLogFile(path);
    second.setLogFile(path);
    QTest::mouseClick(first.findChild<QPushButton *>(QStringLiteral("clearButton")), Qt::LeftButton);
    append(path, 41, 42);
    QTRY_COMPARE(shown(&second).last(), QStringLiteral("line 42"));
    // Index 39 is the 40th line. The second dialog keeps what it already showed when the first one
    // clears the log, and adds the new lines after it.
    QCOMPARE(shown(&second).at(39), QStringLiteral("line 40"));
}

void TestLogDialog::missingFile()
{
    LogDialog dialog(&log.log);
    dialog.setLogFile(dir.filePath(QStringLiteral("none.log")));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("locationValue"))->text(), QStringLiteral("[location]"));
    // An empty view still counts as one line, because a text document has at least one block.
    QTRY_COMPARE(lineCount(&dialog), QStringLiteral("1 lines"));
}

CORVANE_GUI_TEST_MAIN(TestLogDialog)
#include "tst_logdialog.moc"

// Prints the milliseconds from each key typed into the password list's search
// field to the laid-out, painted table (10,000 entries; choice "All fields",
// then "Title"), beside a stock QSortFilterProxyModel wildcard filter on one
// column of the same model, and the time of loading the list. Offscreen.

#include "passwords/PasswordController.h"
#include "passwords/PasswordsView.h"

#include "FakeSession.h"
#include "RecordingPasswordRI.h"
#include "TestEnvironment.h"
#include "TestSettingsStore.h"

#include "core/ServerInfo.h"
#include "core/SettingsStorage.h"

#include <QSettings>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <cstdio>

namespace {

const int Entries = 10000;
// Against the titles, the stock filter keeps 3,750 rows after "m" (mail, forum, game), 1,250 from
// "ma" to "mail", and none after the "5".
const QString Typed = QStringLiteral("mail5");

// The full text "mail5" occurs only in addresses: entry 296 has the word "mail" (296 % 8 = 0) and
// the number 5 (296 % 97), which gives the host mail5.example. Changing the words or the modulus
// changes how many rows each key leaves.
EmptyPasswordsTO bigList()
{
    static const QStringList words{"mail", "bank", "shop", "forum", "cloud", "game", "news", "work"};
    QJsonArray entries;
    for (int i = 0; i < Entries; ++i) {
        const QString word = words.at(i % words.size());
        entries.append(QJsonObject{{"id", QString::number(i + 1)},
                                   {"title", QStringLiteral("%1 account %2").arg(word).arg(i)},
                                   {"username", QStringLiteral("user%1@%2.example").arg(i).arg(word)},
                                   {"url", QStringLiteral("https://%1%2.example").arg(word).arg(i % 97)},
                                   {"comment", QStringLiteral("note %1").arg(i)}});
    }
    EmptyPasswordsTO list;
    list.fromJson(QJsonObject{{"passwordsMax", 100000}, {"passwords", entries}});
    return list;
}

// Pending events go first, so that posted layout work is done before painting. repaint() paints at
// once, where update() would only schedule it and leave it out of the time. Timers that are not
// yet due are not waited for.
void settle(QWidget *window)
{
    QCoreApplication::processEvents();
    window->repaint();
}

// choiceName is only the printed label; the index alone selects the fields, so the two must agree
// with the order in the combo box.
void page(const char *choiceName, int choice, PasswordsView &view)
{
    auto *combo = view.findChild<QComboBox *>(QStringLiteral("searchFieldsComboBox"));
    auto *search = view.findChild<QLineEdit *>(QStringLiteral("searchEdit"));
    combo->setCurrentIndex(choice);
    // The change of choice is worked off before the first key, which would otherwise pay for it.
    settle(&view);
    std::printf("page, %-13s", choiceName);
    for (const QChar key : Typed) {
        QElapsedTimer t;
        t.start();
        QTest::keyClicks(search, QString(key));
        settle(&view);
        std::printf(" %7.1f", t.nsecsElapsed() / 1e6);
    }
    std::printf("  ms per key\n");
    // Clearing happens outside the timing and brings the next choice back to the unfiltered list.
    search->clear();
    settle(&view);
}

// resizeRows: also fit every row to its contents after each key, as the page does.
void stock(QStandardItemModel &model, bool resizeRows)
{
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setFilterKeyColumn(0);
    QTableView table;
    table.setModel(&proxy);
    // The same size as the password view in main, so that both windows have a like area to paint.
    table.resize(960, 600);
    table.show();
    settle(&table);
    std::printf(resizeRows ? "stock + row fit    " : "stock, one column  ");
    QString text;
    for (const QChar key : Typed) {
        // The filter is replaced as a whole each time, so it gets all the text typed so far: "m",
        // "ma", "mai" and so on.
        text += key;
        QElapsedTimer t;
        t.start();
        proxy.setFilterWildcard(text);
        if (resizeRows)
            table.resizeRowsToContents();
        settle(&table);
        std::printf(" %7.1f", t.nsecsElapsed() / 1e6);
    }
    std::printf("  ms per key\n");
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    TestSettingsStore store;
    QSettings().setValue("password/lockSeconds", -1);
    FakeSession session;
    session.key = QByteArray(32, 'b');
    RecordingPasswordRI remote;
    PasswordController controller(&session, &remote);
    QSettings storageSettings;
    SettingsStorage storage{&storageSettings};
    PasswordsView view(&controller, &storage, nullptr, nullptr);
    view.resize(960, 600);
    view.show();
    settle(&view);

    const EmptyPasswordsTO list = bigList();
    QElapsedTimer load;
    load.start();
    // The answer is handed straight to the recorded callback, so the load time holds no request.
    // The callback must already have been recorded by now, and the list is built before the clock
    // starts.
    remote.listCallback(Result<EmptyPasswordsTO>(list));
    settle(&view);
    std::printf("load of %d entries: %.1f ms\n", Entries, load.nsecsElapsed() / 1e6);
    std::printf("typing \"%s\":\n", qPrintable(Typed));
    page("All fields", 0, view);
    page("Title", 1, view);

    QStandardItemModel model;
    // The title must stay in column 0, the one the stock filter searches. The model takes
    // ownership of the items.
    for (const EmptyPasswordTO &e : list.passwords())
        model.appendRow({new QStandardItem(e.title()), new QStandardItem(e.username()), new QStandardItem("******"),
                         new QStandardItem(e.url()), new QStandardItem(e.comment())});
    // The two runs differ only in the row fitting, so the gap between their lines is its cost.
    stock(model, false);
    stock(model, true);
    return 0;
}

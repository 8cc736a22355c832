/*
 * Tests three parts of the password table apart from the rest: the filter proxy, the box that
 * chooses the search field, and the delegate that puts a button into a cell. The filter and
 * delegate tests share the four rows made by fill(). Filter tests compare the titles that remain
 * visible; delegate tests show a real TableView and wait for the cell's widget, since it need not
 * exist as soon as the current cell changes.
 */
#include "passwords/CustomSortFilterProxyModel.h"
#include "passwords/PasswordCellDelegate.h"
#include "passwords/SearchComboBox.h"

#include "TestMain.h"

#include "mainui/widgets/PushButton.h"
#include "syncui/widgets/TableView.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Rows: title, username, "******", url, comment; the id under the user role.
void fill(QStandardItemModel &model)
{
    // The first text of each row is the id and gets no column of its own, so "Mail" is column 0
    // and its comment column 4.
    const QList<QStringList> rows{
        {"1", "Mail", "anna", "https://mail.example", "work account"},
        {"2", "Bank", "", "https://bank.example", "PIN in the drawer"},
        {"5", "Forum", "b0b", "", ""},
        {"12", "Shop", "carl", "shop.example", "xYz order"},
    };
    for (const QStringList &r : rows) {
        QList<QStandardItem *> items;
        for (const QString &text : {r[1], r[2], QStringLiteral("******"), r[3], r[4]}) {
            auto *item = new QStandardItem(text);
            // Each cell of the row carries the id, so it can be read from whichever column is at
            // hand.
            item->setData(r[0], Qt::UserRole);
            items << item;
        }
        model.appendRow(items);
    }
}

// Reads through the proxy, so the list holds just the rows that pass, in the proxy's order.
QStringList titles(const QSortFilterProxyModel &proxy)
{
    QStringList out;
    for (int row = 0; row < proxy.rowCount(); ++row)
        out << proxy.index(row, 0).data().toString();
    return out;
}

} // namespace

class TestTablePieces : public QObject
{
    Q_OBJECT

private slots:
    void wildcardSearch_data();
    void wildcardSearch();
    void idSearch_data();
    void idSearch();
    void searchChoices();
    void cellButtonFollowsFocus();
    void emptyCellHasNoButton();
    void activateClicksNewestButton();
};

void TestTablePieces::wildcardSearch_data()
{
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("shown");

    // Column 2 is left out because it holds the same asterisks in each row.
    const QList<int> all{0, 1, 3, 4};
    QTest::newRow("empty shows all") << all << "" << QStringList{"Mail", "Bank", "Forum", "Shop"};
    QTest::newRow("lower finds upper inside") << all << "yz" << QStringList{"Shop"};
    // Matches inside "work account". The w in "PIN in the drawer" has no t after it, so Bank stays
    // out.
    QTest::newRow("star spans") << all << "w*t" << QStringList{"Mail"};
    QTest::newRow("question mark, one char") << all << "b?b" << QStringList{"Forum"};
    // "Mail" has two characters between m and l, and the question mark stands for exactly one.
    QTest::newRow("question mark, not two") << QList<int>{0} << "m?l" << QStringList();
    // One character of the set is enough: Mail passes by the s in "https", Forum by its user name
    // "b0b".
    QTest::newRow("set") << all << "[bs]" << QStringList{"Mail", "Bank", "Forum", "Shop"};
    QTest::newRow("comment matches") << all << "drawer" << QStringList{"Bank"};
    // Shop has the id 12, but only under the user role, and no visible text contains "12".
    QTest::newRow("ids are not searched") << all << "12" << QStringList();
    QTest::newRow("title only") << QList<int>{0} << "a" << QStringList{"Mail", "Bank"};
    QTest::newRow("username only") << QList<int>{1} << "a" << QStringList{"Mail", "Shop"};
    // An unclosed set is no valid pattern; it must hide all rows, not show them all.
    QTest::newRow("open bracket matches nothing") << all << "[" << QStringList();
}

void TestTablePieces::wildcardSearch()
{
    QFETCH(QList<int>, columns);
    QFETCH(QString, pattern);
    QFETCH(QStringList, shown);

    QStandardItemModel model;
    fill(model);
    CustomSortFilterProxyModel proxy;
    // Attached before the source model is set, so it also checks the signals and indexes of the
    // proxy during that step and the filter changes.
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setColumns(columns);
    proxy.setFilterWildcard(pattern);
    QCOMPARE(titles(proxy), shown);
}

void TestTablePieces::idSearch_data()
{
    QTest::addColumn<QString>("ids");
    // Chooses the setter: true passes the ids as a fixed string, false as a regular expression.
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<QStringList>("shown");
    // Ids are matched whole: 12 must not bring in the rows with id 1 or 2. The result keeps the
    // order of the source, not that of the list, so Forum comes before Shop.
    QTest::newRow("12 and 5") << "12;5" << true << QStringList{"Forum", "Shop"};
    // No row has this id, so the table ends up empty, whereas the empty text in the next row
    // leaves it unfiltered.
    QTest::newRow("none") << "-1" << false << QStringList();
    QTest::newRow("empty") << "" << true << QStringList{"Mail", "Bank", "Forum", "Shop"};
}

void TestTablePieces::idSearch()
{
    QFETCH(QString, ids);
    QFETCH(bool, fixed);
    QFETCH(QStringList, shown);
    QStandardItemModel model;
    fill(model);
    CustomSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // With this column the filter goes by the row ids instead of the cell text, which is the same
    // in each row.
    proxy.setColumn(2);
    if (fixed)
        proxy.setFilterFixedString(ids);
    else
        proxy.setFilterRegExp(QRegExp(ids));
    QCOMPARE(titles(proxy), shown);
}

void TestTablePieces::searchChoices()
{
    SearchComboBox box;
    QCOMPARE(box.count(), 5);
    QCOMPARE(box.currentIndex(), 0);
    const QStringList texts{"All fields", "Title", "Username", "Web Address", "Password"};
    for (int i = 0; i < box.count(); ++i) {
        QCOMPARE(box.itemText(i), texts.at(i));
        // The data equals the position, so reordering the entries changes which number goes with
        // which text.
        QCOMPARE(box.itemData(i).toInt(), i);
    }
}

void TestTablePieces::cellButtonFollowsFocus()
{
    QStandardItemModel model;
    fill(model);
    TableView table;
    table.setModel(&model);
    // The second argument sets the kind of button: 0 gives "Edit" and 1 gives "Copy", as checked
    // below.
    auto *edit = new PasswordCellDelegate(&table, 0);
    auto *copy = new PasswordCellDelegate(&table, 1);
    table.setItemDelegateForColumn(0, edit);
    table.setItemDelegateForColumn(1, copy);
    table.resize(800, 400);
    table.show();
    // A window that is not yet exposed is not painted and cannot take the focus.
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    table.setFocus();

    table.setCurrentIndex(model.index(0, 0));
    QTRY_VERIFY(table.indexWidget(model.index(0, 0)));
    QCOMPARE(table.indexWidget(model.index(0, 0))->findChild<PushButton *>()->text(), QStringLiteral("Edit"));

    // Argument 1 of the signal is the id from the user role and argument 2 the text of the cell.
    QSignalSpy selected(edit, &PasswordCellDelegate::selected);
    QTest::mouseClick(table.indexWidget(model.index(0, 0))->findChild<PushButton *>(), Qt::LeftButton);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().at(1).toString(), QStringLiteral("1"));
    QCOMPARE(selected.first().at(2).toString(), QStringLiteral("Mail"));

    // The button moves with the focus; the old cell loses it.
    table.setFocus();
    table.setCurrentIndex(model.index(3, 1));
    QTRY_VERIFY(table.indexWidget(model.index(3, 1)));
    // Waited for separately, since the new button may appear before the old one is gone.
    QTRY_VERIFY(!table.indexWidget(model.index(0, 0)));
    QCOMPARE(table.indexWidget(model.index(3, 1))->findChild<PushButton *>()->text(), QStringLiteral("Copy"));

    // Hovering another cell gives it a button as well.
    const QRect cell = table.visualRect(model.index(2, 0));
    table.setMouseTracking(true);
    // A made-up event moves no real pointer. visualRect() gives viewport coordinates, so the event
    // goes to the viewport, with an old position outside it.
    QHoverEvent hover(QEvent::HoverMove, cell.center(), QPoint(-1, -1));
    QCoreApplication::sendEvent(table.viewport(), &hover);
    // This only schedules a paint; the event loop inside the next check carries it out.
    table.viewport()->update();
    QTRY_VERIFY(table.indexWidget(model.index(2, 0)));
}

void TestTablePieces::emptyCellHasNoButton()
{
    QStandardItemModel model;
    fill(model);
    TableView table;
    table.setModel(&model);
    table.setItemDelegateForColumn(1, new PasswordCellDelegate(&table, 1));
    table.resize(800, 400);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    table.setFocus();
    table.setCurrentIndex(model.index(1, 1)); // Bank has no user name
    // Paints at once, and the short wait then gives a wrongly made button time to appear.
    // QTRY_VERIFY would not do, as it passes on its first look, before any button could show up.
    table.viewport()->repaint();
    QTest::qWait(50);
    QVERIFY(!table.indexWidget(model.index(1, 1)));
}

void TestTablePieces::activateClicksNewestButton()
{
    QStandardItemModel model;
    fill(model);
    TableView table;
    table.setModel(&model);
    auto *open = new PasswordCellDelegate(&table, 3);
    table.setItemDelegateForColumn(3, open);
    table.resize(800, 400);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    table.setFocus();
    table.setCurrentIndex(model.index(3, 3));
    QTRY_VERIFY(table.indexWidget(model.index(3, 3)));
    QSignalSpy selected(open, &PasswordCellDelegate::selected);
    // Stands for the click on the button, so selected must have been emitted by the time this
    // returns; the next line does not wait.
    emit open->activate();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().at(1).toString(), QStringLiteral("12"));
    QCOMPARE(selected.first().at(2).toString(), QStringLiteral("shop.example"));
}

CORVANE_GUI_TEST_MAIN(TestTablePieces)
#include "tst_tablepieces.moc"

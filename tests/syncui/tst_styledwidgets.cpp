/*
 * Exercises three styled widgets, each test building its own on the stack: a combo box that can
 * hide entries, a table whose heights come from style sheet properties, and a scroll bar that
 * mirrors another one. The scroll bar tests give a plain QScrollBar a range, let the ScrollBar
 * observe it, then change one side and read the other. Qt Test pairs the policy test with its
 * _data slot and runs it once per row.
 */
#include "syncui/widgets/ComboBox.h"
#include "syncui/widgets/ScrollBar.h"
#include "syncui/widgets/TableView.h"

#include "TestMain.h"

#include <QHeaderView>
#include <QListView>
#include <QStandardItemModel>
#include <QtTest>

class TestStyledWidgets : public QObject
{
    Q_OBJECT

private slots:
    void comboBoxHidesEntryButKeepsIt();
    void tableViewHeightsFromStyleSheet();
    void scrollBarPolicy_data();
    void scrollBarPolicy();
    void scrollBarShowsWhenObservedRangeGrows();
    void scrollBarValuesMoveBothWays();
    void scrollBarUnobserveKeepsStateAndCuts();
    void scrollBarObserveReplacesEarlierBar();
};

void TestStyledWidgets::comboBoxHidesEntryButKeepsIt()
{
    ComboBox box;
    box.addItems({"a", "b", "c", "d"});
    QVERIFY(qobject_cast<QListView *>(box.view()));

    box.setItemVisible(2, false);
    // Hiding leaves the entry in the model, so the count stays 4 and the index of "d" stays 3.
    QCOMPARE(box.count(), 4);
    QVERIFY(!box.isItemVisible(2));
    QVERIFY(box.isItemVisible(1));
    QVERIFY(static_cast<QListView *>(box.view())->isRowHidden(2));

    box.setItemVisible(2, true);
    QVERIFY(box.isItemVisible(2));
}

void TestStyledWidgets::tableViewHeightsFromStyleSheet()
{
    TableView table;
    QStandardItemModel model(3, 2);
    table.setModel(&model);
    table.setStyleSheet("TableView { qproperty-rowHeight: 40; qproperty-horizontalHeaderHeight: 40; }");
    table.resize(300, 300);
    table.show();
    // Style sheet qproperty values are applied when the widget is polished, which has happened by
    // the time it is shown, so the heights are read after this point.
    QVERIFY(QTest::qWaitForWindowExposed(&table));

    QCOMPARE(table.rowHeight(), 40);
    // With an argument this asks for the real height of row 1, so it proves the property reached
    // the rows.
    QCOMPARE(table.rowHeight(1), 40);
    QCOMPARE(table.horizontalHeaderHeight(), 40);
    QCOMPARE(table.horizontalHeader()->height(), 40);
}

void TestStyledWidgets::scrollBarPolicy_data()
{
    QTest::addColumn<Qt::ScrollBarPolicy>("policy");
    QTest::addColumn<int>("observedMaximum");
    QTest::addColumn<bool>("shown");

    QTest::newRow("as needed, nothing to scroll") << Qt::ScrollBarAsNeeded << 0 << false;
    QTest::newRow("as needed, something to scroll") << Qt::ScrollBarAsNeeded << 50 << true;
    QTest::newRow("always on, nothing to scroll") << Qt::ScrollBarAlwaysOn << 0 << true;
    QTest::newRow("always off, something to scroll") << Qt::ScrollBarAlwaysOff << 50 << false;
}

void TestStyledWidgets::scrollBarPolicy()
{
    QFETCH(Qt::ScrollBarPolicy, policy);
    QFETCH(int, observedMaximum);
    QFETCH(bool, shown);

    QScrollBar observed(Qt::Horizontal);
    observed.setRange(0, observedMaximum);
    ScrollBar bar;
    bar.setPolicy(policy);
    bar.observe(&observed);
    // A widget without a parent counts as hidden until something shows it, so a bar that is not
    // hidden must have been shown by its own policy.
    QCOMPARE(!bar.isHidden(), shown);

    // A policy set while observing applies at once.
    bar.setPolicy(Qt::ScrollBarAlwaysOff);
    QVERIFY(bar.isHidden());
}

void TestStyledWidgets::scrollBarShowsWhenObservedRangeGrows()
{
    QScrollBar observed(Qt::Horizontal);
    observed.setRange(0, 0);
    ScrollBar bar;
    bar.observe(&observed);
    QVERIFY(bar.isHidden());

    // No policy was set, so the default has to behave as "as needed": hidden at 0 to 0, shown once
    // there are 120 steps.
    observed.setRange(0, 120);
    QCOMPARE(bar.minimum(), 0);
    QCOMPARE(bar.maximum(), 120);
    QVERIFY(!bar.isHidden());
}

void TestStyledWidgets::scrollBarValuesMoveBothWays()
{
    QScrollBar observed(Qt::Horizontal);
    observed.setRange(0, 100);
    observed.setValue(30);
    ScrollBar bar;
    bar.observe(&observed);
    QCOMPARE(bar.value(), 30);

    bar.setValue(70);
    QCOMPARE(observed.value(), 70);
    observed.setValue(10);
    QCOMPARE(bar.value(), 10);

    // The range only follows the observed bar.
    bar.setRange(0, 20);
    QCOMPARE(observed.maximum(), 100);
}

void TestStyledWidgets::scrollBarUnobserveKeepsStateAndCuts()
{
    QScrollBar observed(Qt::Horizontal);
    observed.setRange(0, 100);
    observed.setValue(40);
    ScrollBar bar;
    bar.observe(&observed);

    bar.observe(nullptr);
    QCOMPARE(bar.maximum(), 100);
    QCOMPARE(bar.value(), 40);

    observed.setValue(90);
    observed.setRange(0, 300);
    QCOMPARE(bar.value(), 40);
    QCOMPARE(bar.maximum(), 100);
    // 5 lies inside the kept range of 0 to 100, so only the cut link can explain why the observed
    // bar stays at 90.
    bar.setValue(5);
    QCOMPARE(observed.value(), 90);
}

void TestStyledWidgets::scrollBarObserveReplacesEarlierBar()
{
    QScrollBar first(Qt::Horizontal);
    first.setRange(0, 100);
    QScrollBar second(Qt::Horizontal);
    second.setRange(0, 10);
    ScrollBar bar;
    bar.observe(&first);
    bar.observe(&second);
    QCOMPARE(bar.maximum(), 10);

    first.setValue(60);
    // A leftover link would clamp 60 to this bar's maximum of 10, so 0 proves that the first bar
    // was let go.
    QCOMPARE(bar.value(), 0);
    bar.setValue(7);
    QCOMPARE(second.value(), 7);
    QCOMPARE(first.value(), 60);
}

CORVANE_GUI_TEST_MAIN(TestStyledWidgets)
#include "tst_styledwidgets.moc"

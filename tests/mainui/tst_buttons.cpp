// Buttons of the forms and the named style classes the style sheets select on.
#include "mainui/widgets/PushButton.h"
#include "mainui/widgets/StyleClass.h"
#include "mainui/widgets/ToolButton.h"

#include "TestMain.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProxyStyle>

namespace {

// Counts how often a widget is polished, to tell a real re-polish from none.
class CountingStyle : public QProxyStyle
{
public:
    using QProxyStyle::polish;
    // Only the widget overload is counted. The using-declaration above keeps the application and
    // palette overloads visible, which this override would otherwise hide.
    void polish(QWidget *widget) override
    {
        ++polishes;
        QProxyStyle::polish(widget);
    }
    int polishes = 0;
};

} // namespace

// QtTest runs the slots in the order declared, and styleClassEdits once for each row of its _data
// function. That one checks what is written and how often the widget is re-polished; the last test
// checks the effect on a real style sheet.
class TestButtons : public QObject
{
    Q_OBJECT

private slots:
    void newPushButtonHasNeitherLook();
    void cancelPropertySelectsTheCancelRule();
    void classNamesForStyleSheets();
    void styleClassEdits_data();
    void styleClassEdits();
    void styleClassRuleAppliesAtOnce();
};

void TestButtons::newPushButtonHasNeitherLook()
{
    // One button for each form of construction used here, since each could set up the two
    // properties in its own way.
    for (PushButton *button : {new PushButton, new PushButton(QStringLiteral("Ok")),
                               new PushButton(QIcon(), QStringLiteral("Ok"))}) {
        QCOMPARE(button->property("defaultButton").toBool(), false);
        QCOMPARE(button->property("cancelButton").toBool(), false);
        delete button;
    }
    // "visible" is a stored, designable property, so a style sheet may set it.
    const QMetaObject *meta = &PushButton::staticMetaObject;
    // QWidget declares "visible" as not designable, and indexOfProperty finds the most derived
    // declaration. The checks therefore hold only while a class below QWidget declares the
    // property again.
    QMetaProperty visible = meta->property(meta->indexOfProperty("visible"));
    QVERIFY(visible.isDesignable());
    QVERIFY(visible.isStored());
}

void TestButtons::cancelPropertySelectsTheCancelRule()
{
    // The brand's button sheet after the common one, its grey with a test value.
    QFile sheet(QStringLiteral(":/res/style/velto/buttons.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    // The placeholder is no colour a style sheet can parse. Red stands in for it because the
    // common rule gives blue, so the pixel tells which rule won.
    const QString velto = QString::fromUtf8(sheet.readAll()).replace(QStringLiteral("${GRAY_DARK_LIGHTER}"),
                                                                      QStringLiteral("rgb(255, 0, 0)"));
    QWidget host;
    // The brand's sheet goes last, since of two rules with equal weight the later one applies.
    host.setStyleSheet(QStringLiteral("PushButton { background: rgb(0, 0, 255); border: none; }") + velto);
    auto *plain = new PushButton(&host);
    auto *cancel = new PushButton(&host);
    // Forms set it through the property system before the button is polished.
    QVERIFY(cancel->setProperty("cancelButton", true));
    // setProperty returns true only for a declared property. Together with the getter this shows
    // that the value reached the button and did not become a dynamic property.
    QVERIFY(cancel->isCancelButton());
    plain->resize(60, 30);
    cancel->resize(60, 30);
    plain->move(0, 0);
    cancel->move(0, 40);
    host.resize(100, 100);
    host.ensurePolished();
    // (30, 15) is the middle of a 60 by 30 button. Neither button has a text, so the pixel shows
    // the background.
    QCOMPARE(plain->grab().toImage().pixelColor(30, 15), QColor(0, 0, 255));
    QCOMPARE(cancel->grab().toImage().pixelColor(30, 15), QColor(255, 0, 0));
}

void TestButtons::classNamesForStyleSheets()
{
    PushButton push;
    ToolButton tool;
    // A type selector matches the meta-object's class name. Without Q_OBJECT a class would report
    // its base's name, and rules written for it would not apply.
    QCOMPARE(QString::fromLatin1(push.metaObject()->className()), QStringLiteral("PushButton"));
    QCOMPARE(QString::fromLatin1(tool.metaObject()->className()), QStringLiteral("ToolButton"));
}

void TestButtons::styleClassEdits_data()
{
    // "before" is the starting value of the property, invalid when it was never set. "repolishes"
    // is 1 where the edit changes the list and 0 where it must leave the widget alone.
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("repolishes");

    QTest::newRow("add to none") << QVariant() << true << "syncing" << QStringList{"syncing"} << 1;
    QTest::newRow("add appends") << QVariant(QStringList{"error"}) << true << "syncing"
                                 << QStringList{"error", "syncing"} << 1;
    QTest::newRow("add twice keeps one") << QVariant(QStringList{"syncing"}) << true << "syncing"
                                         << QStringList{"syncing"} << 0;
    QTest::newRow("single text is a list") << QVariant(QStringLiteral("error")) << true << "error"
                                           << QStringList{"error"} << 0;
    QTest::newRow("names are case-sensitive") << QVariant(QStringList{"Error"}) << true << "error"
                                              << QStringList{"Error", "error"} << 1;
    QTest::newRow("remove absent writes nothing") << QVariant(QStringList{"error"}) << false << "warning"
                                                  << QStringList{"error"} << 0;
    QTest::newRow("remove from none") << QVariant() << false << "warning" << QStringList{} << 0;
    // One call takes out one occurrence: error, filtered, error becomes filtered, error.
    QTest::newRow("remove first only") << QVariant(QStringList{"error", "filtered", "error"}) << false
                                       << "error" << QStringList{"filtered", "error"} << 1;
    // A single text counts as a list of one. Removing it leaves an empty list, which is still a
    // change and costs one re-polish.
    QTest::newRow("remove from single text") << QVariant(QStringLiteral("unknown")) << false << "unknown"
                                             << QStringList{} << 1;
}

void TestButtons::styleClassEdits()
{
    QFETCH(QVariant, before);
    QFETCH(bool, add);
    QFETCH(QString, name);
    QFETCH(QStringList, after);
    QFETCH(int, repolishes);

    // Declared before the label so that it is destroyed after it; setStyle does not take
    // ownership.
    CountingStyle style;
    QLabel label;
    label.setStyle(&style);
    if (before.isValid())
        label.setProperty("class", before);
    const QVariant untouched = label.property("class");
    // Setting the style or the property may already have polished the label, so counting starts
    // again right before the edit.
    style.polishes = 0;

    if (add)
        addStyleClass(&label, name);
    else
        removeStyleClass(&label, name);

    // toStringList() reads the text "error" and the list with just "error" alike, so this
    // comparison cannot tell them apart. The last check does, for the rows without a change.
    QCOMPARE(label.property("class").toStringList(), after);
    QCOMPARE(style.polishes, repolishes);
    if (repolishes == 0) // nothing written: not even a single text turned into a list
        QCOMPARE(label.property("class"), untouched);
}

void TestButtons::styleClassRuleAppliesAtOnce()
{
    QWidget host;
    host.setStyleSheet(QStringLiteral("QLabel { color: rgb(0, 0, 0); }"
                                      "QLabel[class~=\"error\"] { color: rgb(200, 0, 0); }"));
    auto *label = new QLabel(QStringLiteral("x"), &host);
    // The widgets are never shown, so they are polished by hand; only then do the sheet's colours
    // reach the palette.
    host.ensurePolished();
    label->ensurePolished();
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    addStyleClass(label, QStringLiteral("error"));
    // No event loop runs between the edit and this check, so the new colour has to be there when
    // addStyleClass returns.
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(200, 0, 0));
    removeStyleClass(label, QStringLiteral("error"));
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 0));
}

CORVANE_GUI_TEST_MAIN(TestButtons)
#include "tst_buttons.moc"

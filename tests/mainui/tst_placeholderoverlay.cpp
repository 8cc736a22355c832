// The label that names a field and stays visible while the user types.
#include "mainui/PermanentPlaceholderOverlay.h"

#include "TestMain.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QHoverEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString idleStyle = QStringLiteral("color: rgb(0, 0, 0);font-size: %1px;");
const QString activeStyle = QStringLiteral("color: rgb(34, 130, 185);font-size: %1px;");

// A window with the watched field and a second field to move the focus to.
struct Form
{
    explicit Form(const QString &initialText = QString())
    {
        auto *layout = new QVBoxLayout(&window);
        field = new QLineEdit(initialText, &window);
        other = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        active = QTest::qWaitForWindowActive(&window);
        other->setFocus();
        // Made once the focus rests elsewhere, so that it starts from a quiet field.
        overlay = PermanentPlaceholderOverlay::create(QStringLiteral("User name"), field);
    }

    // Runs every started animation to its end instead of waiting for it.
    void finishAnimations()
    {
        for (QAbstractAnimation *a : overlay->findChildren<QAbstractAnimation *>()) {
            if (a->state() != QAbstractAnimation::Running)
                continue;
            a->setCurrentTime(a->direction() == QAbstractAnimation::Forward ? a->totalDuration() : 0);
        }
    }

    void hover(QEvent::Type type)
    {
        QHoverEvent event(type, QPointF(5, 5), QPointF(-1, -1));
        QApplication::sendEvent(field, &event);
    }

    QWidget window;
    QLineEdit *field;
    QLineEdit *other;
    PermanentPlaceholderOverlay *overlay;
    bool active = false;
};

} // namespace

class TestPlaceholderOverlay : public QObject
{
    Q_OBJECT

private slots:
    void startsRestingInEmptyField();
    void startsRaisedOverText();
    void focusRaisesAndLowersEmptyField();
    void programTextRaisesWithoutColourChange();
    void clearedTextStaysRaisedUntilFocusLeaves();
    void hoverColours();
    void equalEndsMakeNoAnimation();
    void fieldKeepsEveryEvent();
    void nameWholeAtEverySize();
};

void TestPlaceholderOverlay::startsRestingInEmptyField()
{
    Form form;
    QCOMPARE(form.overlay->parentWidget(), form.field);
    QCOMPARE(form.overlay->pos(), QPoint(0, 9));
    QCOMPARE(form.overlay->styleSheet(), idleStyle.arg(12));
    QVERIFY(form.field->hasMouseTracking());
    QVERIFY(form.field->testAttribute(Qt::WA_Hover));
}

void TestPlaceholderOverlay::startsRaisedOverText()
{
    Form form(QStringLiteral("alice"));
    QCOMPARE(form.overlay->pos(), QPoint(0, 0));
    QCOMPARE(form.overlay->styleSheet(), activeStyle.arg(10));
    // The first hover leave while unfocused turns it idle; it stays raised.
    form.hover(QEvent::HoverLeave);
    QCOMPARE(form.overlay->styleSheet(), idleStyle.arg(10));
    QCOMPARE(form.overlay->pos(), QPoint(0, 0));
}

void TestPlaceholderOverlay::focusRaisesAndLowersEmptyField()
{
    Form form;
    QVERIFY(form.active);
    form.field->setFocus();
    QVERIFY(form.field->hasFocus());
    form.finishAnimations();
    QCOMPARE(form.overlay->pos(), QPoint(0, 0));
    QCOMPARE(form.overlay->styleSheet(), activeStyle.arg(10));

    form.other->setFocus();
    form.finishAnimations();
    QCOMPARE(form.overlay->pos(), QPoint(0, 9));
    QCOMPARE(form.overlay->styleSheet(), idleStyle.arg(12));
}

void TestPlaceholderOverlay::programTextRaisesWithoutColourChange()
{
    Form form;
    form.field->setText(QStringLiteral("bob"));
    form.finishAnimations();
    QCOMPARE(form.overlay->pos(), QPoint(0, 0));
    QCOMPARE(form.overlay->styleSheet(), idleStyle.arg(10));
    // More text while raised starts nothing new.
    form.field->setText(QStringLiteral("bobby"));
    for (QAbstractAnimation *a : form.overlay->findChildren<QAbstractAnimation *>())
        QCOMPARE(a->state(), QAbstractAnimation::Stopped);
}

void TestPlaceholderOverlay::clearedTextStaysRaisedUntilFocusLeaves()
{
    Form form;
    form.field->setFocus();
    QTest::keyClicks(form.field, QStringLiteral("x"));
    form.finishAnimations();
    form.field->clear();
    form.finishAnimations();
    QCOMPARE(form.overlay->pos(), QPoint(0, 0));
    form.other->setFocus();
    form.finishAnimations();
    QCOMPARE(form.overlay->pos(), QPoint(0, 9));
    QCOMPARE(form.overlay->styleSheet(), idleStyle.arg(12));

    // Cleared by the program while unfocused: raised until a focus round trip.
    form.field->setText(QStringLiteral("y"));
    form.finishAnimations();
    form.field->clear();
    form.finishAnimations();
    QCOMPARE(form.overlay->pos(), QPoint(0, 0));
    form.field->setFocus();
    form.finishAnimations();
    QCOMPARE(form.overlay->pos(), QPoint(0, 0));
    form.other->setFocus();
    form.finishAnimations();
    QCOMPARE(form.overlay->pos(), QPoint(0, 9));
}

void TestPlaceholderOverlay::hoverColours()
{
    Form form;
    for (QEvent::Type enter : {QEvent::HoverEnter, QEvent::HoverMove}) {
        form.hover(enter);
        QCOMPARE(form.overlay->styleSheet(), activeStyle.arg(12));
        form.hover(QEvent::HoverLeave);
        QCOMPARE(form.overlay->styleSheet(), idleStyle.arg(12));
    }
    // With the focus, leaving keeps the active colour.
    form.field->setFocus();
    form.finishAnimations();
    form.hover(QEvent::HoverEnter);
    form.hover(QEvent::HoverLeave);
    QCOMPARE(form.overlay->styleSheet(), activeStyle.arg(10));
}

void TestPlaceholderOverlay::equalEndsMakeNoAnimation()
{
    QLineEdit field;
    auto *overlay = new PermanentPlaceholderOverlay(QStringLiteral("Name"), &field, QPoint(3, 4), QPoint(3, 4),
                                                    11, 11, Qt::black, Qt::red);
    QVERIFY(overlay->findChildren<QAbstractAnimation *>().isEmpty());
    field.setText(QStringLiteral("a"));
    QCOMPARE(overlay->pos(), QPoint(3, 4));
    QCOMPARE(overlay->styleSheet(), QStringLiteral("color: rgb(0, 0, 0);font-size: 11px;"));

    auto *sizeOnly = new PermanentPlaceholderOverlay(QStringLiteral("Name"), &field, QPoint(3, 4), QPoint(3, 4),
                                                     12, 10, Qt::black, Qt::red);
    QCOMPARE(sizeOnly->findChildren<QAbstractAnimation *>().size(), 1);
}

// The name keeps its whole width at every step of its font's change, both
// ways, also past the end where the easing overshoots.
void TestPlaceholderOverlay::nameWholeAtEverySize()
{
    // Made over a remembered name: it starts raised, in the smaller font.
    Form form(QStringLiteral("alice"));
    form.overlay->show();
    const auto whole = [&form] {
        form.overlay->ensurePolished();
        return form.overlay->width() >= form.overlay->fontMetrics().horizontalAdvance(form.overlay->text());
    };
    QVERIFY(whole());
    for (QWidget *focus : {static_cast<QWidget *>(form.field), static_cast<QWidget *>(form.other)}) {
        focus->setFocus();
        // Emptied, the name comes down to rest once the focus leaves.
        form.field->clear();
        for (QAbstractAnimation *a : form.overlay->findChildren<QAbstractAnimation *>()) {
            for (int time = 0; time <= a->totalDuration(); time += 10) {
                a->setCurrentTime(a->direction() == QAbstractAnimation::Forward ? time : a->totalDuration() - time);
                QVERIFY2(whole(), qPrintable(form.overlay->styleSheet()));
            }
        }
    }
}

void TestPlaceholderOverlay::fieldKeepsEveryEvent()
{
    Form form;
    form.field->setFocus();
    QTest::keyClicks(form.field, QStringLiteral("abc"));
    QCOMPARE(form.field->text(), QStringLiteral("abc"));

    // Events of other objects and unlisted types change nothing.
    const QString before = form.overlay->styleSheet();
    QHoverEvent elsewhere(QEvent::HoverLeave, QPointF(1, 1), QPointF(-1, -1));
    QVERIFY(!form.overlay->eventFilter(form.other, &elsewhere));
    QEvent other(QEvent::FontChange);
    QVERIFY(!form.overlay->eventFilter(form.field, &other));
    QCOMPARE(form.overlay->styleSheet(), before);
}

CORVANE_GUI_TEST_MAIN(TestPlaceholderOverlay)
#include "tst_placeholderoverlay.moc"

/*
 * Exercises the overlay that locks a page: its geometry, its fading, and its answers to a wrong
 * and a right password. Each test builds its own Fixture, which stores the password hash in the
 * shared application object before the overlay is made, and then types into child widgets found by
 * object name. Results that depend on an animation are polled with the QTRY macros.
 */
#include "passwords/LockedOverlay.h"

#include "../mainui/R9TestMain.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QtTest>

namespace {

struct Fixture
{
    QWidget page;
    // Turns null once the overlay is deleted, which is how the last test sees it go.
    QPointer<LockedOverlay> overlay;

    Fixture()
    {
        // The application object's own check, as the page hands it in.
        R9Application::instance()->savePasswordHash(QStringLiteral("right"));
        page.resize(600, 300);
        overlay = new LockedOverlay(&page, R9Application::instance());
    }
    QLineEdit *field() const { return overlay->findChild<QLineEdit *>(QStringLiteral("passwordEdit")); }
    QLabel *message() const { return overlay->findChild<QLabel *>(QStringLiteral("messageLabel")); }
    // Needs the overlay's graphics effect to be an opacity effect; the cast does not check.
    qreal opacity() const { return static_cast<QGraphicsOpacityEffect *>(overlay->graphicsEffect())->opacity(); }
    // The shakes that run: one per refused password.
    int shakes() const
    {
        int count = 0;
        // Animations of other properties, such as a fade, and stopped ones are left out.
        for (QPropertyAnimation *a : overlay->findChildren<QPropertyAnimation *>())
            count += a->propertyName() == "geometry" && a->state() == QAbstractAnimation::Running;
        return count;
    }
};

} // namespace

class TestOverlay : public QObject
{
    Q_OBJECT

private slots:
    void transparentUntilShown();
    void followsParentSizeAndStaysOnTop();
    void wrongPasswordShakes();
    void rightPasswordFadesOutAndEnds();
};

void TestOverlay::transparentUntilShown()
{
    Fixture f;
    QCOMPARE(f.overlay->size(), QSize(600, 300));
    QCOMPARE(f.opacity(), 0.0);
    QCOMPARE(f.message()->text(), QStringLiteral("Enter your password to unlock"));
    QCOMPARE(f.field()->echoMode(), QLineEdit::Password);
    f.overlay->showImmediately();
    QCOMPARE(f.opacity(), 1.0);
    QVERIFY(!f.overlay->isHidden());

    Fixture faded;
    faded.overlay->fadeIn();
    // No event loop has run since fadeIn(), so the fade cannot have ended yet.
    QVERIFY(faded.opacity() < 1.0);
    QTRY_COMPARE(faded.opacity(), 1.0);
}

void TestOverlay::followsParentSizeAndStaysOnTop()
{
    Fixture f;
    f.page.show();
    f.overlay->showImmediately();
    f.page.resize(800, 451);
    QCOMPARE(f.overlay->size(), QSize(800, 451));
    // Integer arithmetic: x is 800 / 2 - 98 = 302 and y is 902 / 3 = 300, with the message 30 px
    // higher at 270.
    QCOMPARE(f.field()->geometry(), QRect(800 / 2 - 98, 451 * 2 / 3, 240, 25));
    QCOMPARE(f.message()->geometry(), QRect(800 / 2 - 98, 451 * 2 / 3 - 30, 240, 25));

    // A new child goes to the end of the parent's list and would cover the overlay, unless the
    // overlay raises itself again.
    auto *later = new QWidget(&f.page);
    later->show();
    QCOMPARE(f.page.children().last(), f.overlay.data());
    QCOMPARE(f.page.childAt(10, 10), f.overlay.data());
}

void TestOverlay::wrongPasswordShakes()
{
    Fixture f;
    f.page.show();
    f.overlay->showImmediately();
    const QRect place = f.field()->geometry();
    QTest::keyClicks(f.field(), QStringLiteral("wrong"));
    QTest::keyClick(f.field(), Qt::Key_Return);
    QCOMPARE(f.shakes(), 1);
    QTest::qWait(20);
    QVERIFY(f.field()->geometry().x() > place.x() - 26 && f.field()->geometry().x() != place.x());
    // Return during the shake does nothing.
    QTest::keyClick(f.field(), Qt::Key_Return);
    QCOMPARE(f.shakes(), 1);
    // The shake passes through the resting place; its end selects the text.
    QTRY_COMPARE(f.field()->selectedText(), QStringLiteral("wrong"));
    QCOMPARE(f.field()->geometry(), place);
    QTRY_COMPARE(f.shakes(), 0);
    QTest::keyClick(f.field(), Qt::Key_Return);
    QCOMPARE(f.shakes(), 1);
    QVERIFY(f.overlay);
}

void TestOverlay::rightPasswordFadesOutAndEnds()
{
    Fixture f;
    f.page.show();
    f.overlay->showImmediately();
    QSignalSpy unlocked(f.overlay.data(), &LockedOverlay::unlocked);
    QTest::keyClicks(f.field(), QStringLiteral("right"));
    QTest::keyClick(f.field(), Qt::Key_Return);
    QCOMPARE(f.field()->text(), QString());
    // The field empties at once, but the signal comes only later.
    QCOMPARE(unlocked.size(), 0);
    QTRY_COMPARE(unlocked.size(), 1);
    QTRY_VERIFY(!f.overlay);
}

CORVANE_R9_TEST_MAIN(TestOverlay)
#include "tst_overlay.moc"

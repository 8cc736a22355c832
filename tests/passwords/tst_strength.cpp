/*
 * Feeds passwords to passwordStrengthScore() and to PasswordStrengthIndicator and compares the
 * score, the rating text and the styles of the five cells. The helpers read the widget's children
 * by object name and build the list of styles to expect. A score lights one cell more than its
 * value, all in the colour of that score.
 */
#include "passwords/PasswordStrength.h"
#include "passwords/PasswordStrengthIndicator.h"

#include "TestMain.h"

#include <QLabel>
#include <QtTest>

namespace {

// Relies on the object names step1 to step5; renaming them in the widget breaks this lookup.
QStringList cells(const PasswordStrengthIndicator &indicator)
{
    QStringList styles;
    for (int i = 1; i <= 5; ++i)
        styles << indicator.findChild<QWidget *>(QStringLiteral("step%1").arg(i))->styleSheet();
    return styles;
}

QString rating(const PasswordStrengthIndicator &indicator)
{
    return indicator.findChild<QLabel *>(QStringLiteral("strengthValueLabel"))->text();
}

// For example, 2 lit cells in #EA7000 give two entries of that colour and then three of the grey
// #e5e5e5.
QStringList expectedCells(int lit, const QString &colour)
{
    QStringList styles;
    for (int i = 0; i < 5; ++i)
        styles << QStringLiteral("background-color: %1").arg(i < lit ? colour : QStringLiteral("#e5e5e5"));
    return styles;
}

} // namespace

class TestStrength : public QObject
{
    Q_OBJECT

private slots:
    void scores_data();
    void scores();
    void fallingScoreClearsCells();
    void freshIndicatorIsWeak();
};

void TestStrength::scores_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour");

    QTest::newRow("empty") << "" << 0 << "weak" << "#FF0000";
    QTest::newRow("password") << "password" << 0 << "weak" << "#FF0000";
    QTest::newRow("hunter2") << "hunter2" << 1 << "low" << "#EA7000";
    QTest::newRow("Hamster12") << "Hamster12" << 2 << "medium" << "#FBD400";
    QTest::newRow("Tr0ub4dor") << "Tr0ub4dor" << 3 << "good" << "#98DF00";
    QTest::newRow("15 random") << "q7#Vm2!kZp9@Lr4" << 4 << "very good" << "#09A02C";
    QTest::newRow("non-ASCII, random") << "ßüöäé€ẞøπ∑" << 4 << "very good" << "#09A02C";
}

void TestStrength::scores()
{
    QFETCH(QString, password);
    QFETCH(int, score);
    QFETCH(QString, text);
    QFETCH(QString, colour);

    // The empty password is tested through the indicator alone, which must show it like score 0.
    if (!password.isEmpty())
        QCOMPARE(passwordStrengthScore(password), score);
    PasswordStrengthIndicator indicator;
    indicator.setPassword(password);
    QCOMPARE(rating(indicator), text);
    QCOMPARE(cells(indicator), expectedCells(score + 1, colour));
}

// Going from score 3 to score 1 must turn the third and fourth cells grey again. The first
// password comes in through the constructor, the second through setPassword().
void TestStrength::fallingScoreClearsCells()
{
    PasswordStrengthIndicator indicator(nullptr, QStringLiteral("Tr0ub4dor"));
    QCOMPARE(cells(indicator), expectedCells(4, "#98DF00"));
    indicator.setPassword(QStringLiteral("hunter2"));
    QCOMPARE(cells(indicator), expectedCells(2, "#EA7000"));
}

// An indicator that never got a password must look the same as one given an empty password.
void TestStrength::freshIndicatorIsWeak()
{
    PasswordStrengthIndicator indicator;
    QCOMPARE(rating(indicator), QStringLiteral("weak"));
    QCOMPARE(cells(indicator), expectedCells(1, "#FF0000"));
}

CORVANE_GUI_TEST_MAIN(TestStrength)
#include "tst_strength.moc"

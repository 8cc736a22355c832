/*
 * Turns a password into a score from 0 to 4 and shows it as a word and a row of cells, all lit in
 * the colour of that score.
 */
#include "passwords/PasswordStrengthIndicator.h"

#include "passwords/PasswordStrength.h"

#include "ui_PasswordStrengthIndicator.h"

PasswordStrengthIndicator::PasswordStrengthIndicator(QWidget *parent, const QString &password)
    : QFrame(parent)
    , ui(new Ui::PasswordStrengthIndicator)
    , ratingTexts({tr("weak"), tr("low"), tr("medium"), tr("good"), tr("very good")})
    , ratingColours({"#FF0000", "#EA7000", "#FBD400", "#98DF00", "#09A02C"})
    , emptyColour(QStringLiteral("#e5e5e5"))
{
    ui->setupUi(this);
    // Left to right, index equals score; this must be filled before setPassword runs below.
    steps = {ui->step1, ui->step2, ui->step3, ui->step4, ui->step5};
    for (QWidget *step : steps) {
        step->setFixedHeight(step->minimumHeight());
        // Plain widgets paint a style-sheet background only with this set.
        step->setAttribute(Qt::WA_StyledBackground, true);
    }
    setPassword(password);
}

PasswordStrengthIndicator::~PasswordStrengthIndicator()
{
    delete ui;
}

void PasswordStrengthIndicator::setPassword(const QString &password)
{
    // An empty password is not rated and shows as "weak". The bound keeps the score inside the
    // five-element lists.
    const int score = password.isEmpty() ? 0 : qBound(0, passwordStrengthScore(password), 4);
    ui->strengthValueLabel->setText(ratingTexts.at(score));
    const QString style = QStringLiteral("background-color: %1");
    // All cells first, so a falling score clears the cells lit before.
    for (QWidget *step : steps)
        step->setStyleSheet(style.arg(emptyColour));
    // Score 2 lights cells 0 to 2 in the third colour; score 0 still lights one.
    for (int i = 0; i <= score; ++i)
        steps.at(i)->setStyleSheet(style.arg(ratingColours.at(score)));
}

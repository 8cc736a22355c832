/*
 * Keeps a field's caption in one of two states, resting over an empty field or raised above its
 * text, and animates between them. The field's focus events and text changes start a transition;
 * focus and hover set the colour. The resting flag ties these together: it is tested before each
 * transition and flipped by it, so a caption already in place is not moved again. Position has its
 * own animation, while colour and font size both pass through one style sheet.
 */
#include "mainui/PermanentPlaceholderOverlay.h"

#include <QEasingCurve>
#include <QEvent>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QVariantAnimation>

// The resting caption sits 9 pixels down at 12 px, the raised one at the top at 10 px. Since both
// values differ, both animations get built.
PermanentPlaceholderOverlay *PermanentPlaceholderOverlay::create(const QString &text, QLineEdit *lineEdit)
{
    return new PermanentPlaceholderOverlay(text, lineEdit, QPoint(0, 9), QPoint(0, 0), 12, 10,
                                           QColor(0, 0, 0, 255), QColor(34, 130, 185, 255));
}

PermanentPlaceholderOverlay::PermanentPlaceholderOverlay(const QString &text, QLineEdit *lineEdit,
                                                         QPoint restingPosition, QPoint raisedPosition,
                                                         int restingFontSize, int raisedFontSize,
                                                         QColor idleColor, QColor activeColor)
    : QLabel(text, lineEdit)
    , lineEdit(lineEdit)
    , resting(lineEdit->text().isEmpty())
    , idleColor(idleColor)
    , activeColor(activeColor)
{
    // textChanged also fires for text set by the program, so a field filled without focus raises
    // its caption too.
    connect(lineEdit, &QLineEdit::textChanged, this, &PermanentPlaceholderOverlay::transitionIfNotEmpty);

    // Hover events drive the colour; the field only gets them with tracking on.
    lineEdit->setMouseTracking(true);
    lineEdit->setAttribute(Qt::WA_Hover);
    lineEdit->installEventFilter(this);

    // A field that already has text starts raised, with no animation.
    if (resting) {
        move(restingPosition);
        color = idleColor;
        fontSize = restingFontSize;
    } else {
        move(raisedPosition);
        color = activeColor;
        fontSize = raisedFontSize;
    }
    updateStyleSheet();

    // Equal start and end values need no animation; the list may then stay empty and a transition
    // only flips the flag.
    if (restingFontSize != raisedFontSize) {
        auto *sizeAnimation = new QVariantAnimation(this);
        sizeAnimation->setStartValue(restingFontSize);
        sizeAnimation->setEndValue(raisedFontSize);
        // The font size is no property of the label, so each step is written into the style sheet,
        // with whatever colour holds at that moment.
        connect(sizeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            fontSize = value.toInt();
            updateStyleSheet();
        });
        animations.push_back(sizeAnimation);
    }
    if (restingPosition != raisedPosition) {
        auto *posAnimation = new QPropertyAnimation(this, "pos", this);
        posAnimation->setStartValue(restingPosition);
        posAnimation->setEndValue(raisedPosition);
        animations.push_back(posAnimation);
    }
}

PermanentPlaceholderOverlay::~PermanentPlaceholderOverlay() = default;

bool PermanentPlaceholderOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != lineEdit)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        setTextColor(activeColor);
        if (lineEdit->text().isEmpty() && resting)
            transition();
        break;
    // A caption goes back down only here: text emptied while the user is still in the field leaves
    // it raised.
    case QEvent::FocusOut:
        setTextColor(idleColor);
        if (lineEdit->text().isEmpty() && !resting)
            transition();
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        setTextColor(activeColor);
        break;
    case QEvent::HoverLeave:
        if (!lineEdit->hasFocus())
            setTextColor(idleColor);
        break;
    default:
        break;
    }
    // False lets the field handle the event itself; the filter only watches.
    return false;
}

void PermanentPlaceholderOverlay::transitionIfNotEmpty(QString text)
{
    if (!text.isEmpty() && resting)
        transition();
}

void PermanentPlaceholderOverlay::transition()
{
    for (QAbstractAnimation *animation : animations) {
        // Stopping first makes start() begin at the full end of the chosen direction, even when
        // the previous run was cut short.
        animation->stop();
        if (auto *variant = qobject_cast<QVariantAnimation *>(animation)) {
            variant->setEasingCurve(QEasingCurve::OutBack);
            variant->setDuration(150);
        }
        animation->setDirection(resting ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        // The same objects serve every transition, so they must survive the end of a run.
        animation->start(QAbstractAnimation::KeepWhenStopped);
    }
    // Flipped at the start of the run: the flag names the state being moved to.
    resting = !resting;
}

void PermanentPlaceholderOverlay::setTextColor(const QColor &newColor)
{
    color = newColor;
    updateStyleSheet();
}

void PermanentPlaceholderOverlay::updateStyleSheet()
{
    setStyleSheet(QStringLiteral("color: rgb(%1, %2, %3);font-size: %4px;")
                      .arg(color.red())
                      .arg(color.green())
                      .arg(color.blue())
                      .arg(fontSize));
    // Not in a layout: the label's size follows its font, or a larger font is cut.
    ensurePolished();
    adjustSize();
}

#include "mainui/PermanentPlaceholderOverlay.h"

#include <QLineEdit>

PermanentPlaceholderOverlay *PermanentPlaceholderOverlay::create(const QString &text, QLineEdit *lineEdit)
{
    return new PermanentPlaceholderOverlay(text, lineEdit, QPoint(0, 9), QPoint(0, 0), 12, 10, QColor(0, 0, 0),
                                           QColor(34, 130, 185));
}

PermanentPlaceholderOverlay::PermanentPlaceholderOverlay(const QString &text, QLineEdit *lineEdit,
                                                         QPoint restingPosition, QPoint raisedPosition,
                                                         int restingFontSize, int raisedFontSize, QColor idleColor,
                                                         QColor activeColor)
    : QLabel(text, lineEdit)
    , lineEdit(lineEdit)
    , restingPosition(restingPosition)
    , raisedPosition(raisedPosition)
    , restingFontSize(restingFontSize)
    , raisedFontSize(raisedFontSize)
    , idleColor(idleColor)
    , activeColor(activeColor)
{
    connect(lineEdit, &QLineEdit::textChanged, this, &PermanentPlaceholderOverlay::transitionIfNotEmpty);
    place();
}

PermanentPlaceholderOverlay::~PermanentPlaceholderOverlay() = default;

void PermanentPlaceholderOverlay::transitionIfNotEmpty(QString text)
{
    Q_UNUSED(text);
    place();
}

// Without animation: raised while the field holds text, resting otherwise.
void PermanentPlaceholderOverlay::place()
{
    const bool resting = lineEdit->text().isEmpty();
    const QColor color = resting ? idleColor : activeColor;
    move(resting ? restingPosition : raisedPosition);
    setStyleSheet(QStringLiteral("color: rgb(%1, %2, %3);font-size: %4px;")
                      .arg(color.red())
                      .arg(color.green())
                      .arg(color.blue())
                      .arg(resting ? restingFontSize : raisedFontSize));
    adjustSize();
}

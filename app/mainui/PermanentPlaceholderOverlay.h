#pragma once

#include <QLabel>

class QLineEdit;

// A label over a single-line field that names the field and stays visible
// while the user types (the field's own placeholder disappears then).
class PermanentPlaceholderOverlay : public QLabel
{
    Q_OBJECT
public:
    // The field owns the overlay.
    static PermanentPlaceholderOverlay *create(const QString &text, QLineEdit *lineEdit);

    PermanentPlaceholderOverlay(const QString &text, QLineEdit *lineEdit, QPoint restingPosition,
                                QPoint raisedPosition, int restingFontSize, int raisedFontSize, QColor idleColor,
                                QColor activeColor);
    ~PermanentPlaceholderOverlay() override;

private slots:
    void transitionIfNotEmpty(QString text);

private:
    void place();

    QLineEdit *lineEdit;
    QPoint restingPosition;
    QPoint raisedPosition;
    int restingFontSize;
    int raisedFontSize;
    QColor idleColor;
    QColor activeColor;
};

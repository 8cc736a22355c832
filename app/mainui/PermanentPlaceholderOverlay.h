#pragma once

#include <QColor>
#include <QLabel>
#include <QPoint>
#include <vector>

class QAbstractAnimation;
class QLineEdit;

// A label over a single-line field that names it and stays visible while the
// user types: inside the empty idle field in a larger font, raised to the
// field's top edge once it has the focus or text.
class PermanentPlaceholderOverlay : public QLabel
{
    Q_OBJECT
public:
    static PermanentPlaceholderOverlay *create(const QString &text, QLineEdit *lineEdit);

    PermanentPlaceholderOverlay(const QString &text, QLineEdit *lineEdit, QPoint restingPosition,
                                QPoint raisedPosition, int restingFontSize, int raisedFontSize,
                                QColor idleColor, QColor activeColor);
    ~PermanentPlaceholderOverlay() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void transitionIfNotEmpty(QString text);

private:
    void transition();
    void setTextColor(const QColor &newColor);
    void updateStyleSheet();

    QLineEdit *lineEdit;
    std::vector<QAbstractAnimation *> animations;
    bool resting;
    QColor idleColor;
    QColor activeColor;
    int fontSize;
    QColor color;
};

#pragma once

#include <QFrame>
#include <QStringList>

namespace Ui {
class PasswordStrengthIndicator;
}

// "Strength:", five coloured step cells and a rating word for one password.
class PasswordStrengthIndicator : public QFrame
{
    Q_OBJECT

public:
    explicit PasswordStrengthIndicator(QWidget *parent = nullptr, const QString &password = QString());
    ~PasswordStrengthIndicator() override;

    void setPassword(const QString &password);

private:
    Ui::PasswordStrengthIndicator *ui;
    QStringList ratingTexts;
    QStringList ratingColours;
    QString emptyColour;
    QList<QWidget *> steps;
};

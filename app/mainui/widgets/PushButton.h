#pragma once

#include <QPushButton>

// The push button of every form; style sheets address it by class name and
// by its properties (default and cancel looks, visibility).
class PushButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(bool defaultButton READ isDefaultButton WRITE setDefaultButton DESIGNABLE true STORED true)
    Q_PROPERTY(bool cancelButton READ isCancelButton WRITE setCancelButton DESIGNABLE true STORED true)
    // Stored and designable so that a brand's style sheet can hide a button.
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible DESIGNABLE true STORED true)

public:
    explicit PushButton(QWidget *parent = nullptr);
    PushButton(const QString &text, QWidget *parent = nullptr);
    PushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);
    ~PushButton() override;

    bool isDefaultButton() const { return defaultButton; }
    void setDefaultButton(bool value) { defaultButton = value; }
    bool isCancelButton() const { return cancelButton; }
    void setCancelButton(bool value) { cancelButton = value; }

private:
    bool defaultButton = false;
    bool cancelButton = false;
};

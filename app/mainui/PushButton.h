/*
 * Adds two flags to the standard button so that style sheet selectors can tell its roles apart.
 */
#pragma once

#include <QIcon>
#include <QPushButton>

// The client's push button; style sheets address it by class name and by its
// two marker properties.
class PushButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(bool defaultButton READ defaultButton WRITE setDefaultButton DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(bool cancelButton READ cancelButton WRITE setCancelButton DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible DESIGNABLE true SCRIPTABLE true STORED true)
public:
    explicit PushButton(QWidget *parent = nullptr);
    PushButton(const QString &text, QWidget *parent = nullptr);
    PushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);
    ~PushButton() override;

    bool defaultButton() const { return m_defaultButton; }
    // Only stores the marker; QPushButton's own default-button handling is separate. Style sheets
    // read properties when a widget is polished, so a change on an already styled button needs a
    // re-polish to show.
    void setDefaultButton(bool value) { m_defaultButton = value; }
    bool cancelButton() const { return m_cancelButton; }
    void setCancelButton(bool value) { m_cancelButton = value; }

private:
    bool m_defaultButton = false;
    bool m_cancelButton = false;
};

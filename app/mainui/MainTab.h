/*
 * Declares the tab widget, whose state is open to style sheets and forms through Qt properties.
 * The setters for selection and attention refresh the shown icon, while the pixmap setters only
 * store, so new pixmaps show at the next refresh.
 */
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace Ui {
// The class generated from the form; it shares its name with the widget below but is a separate
// type.
class MainTab;
}

// One entry of the main page's tab list: type icon, caption, selection arrow.
// Its icons come from the style sheet through the pixmap properties.
class MainTab : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected DESIGNABLE false STORED false)
    Q_PROPERTY(QPixmap selectedStaticIcon READ selectedStaticIcon WRITE setSelectedStaticIcon)
    Q_PROPERTY(QPixmap deselectedStaticIcon READ deselectedStaticIcon WRITE setDeselectedStaticIcon)
    Q_PROPERTY(QPixmap selectedAttentionIcon READ selectedAttentionIcon WRITE setSelectedAttentionIcon)
    Q_PROPERTY(QPixmap deselectedAttentionIcon READ deselectedAttentionIcon WRITE setDeselectedAttentionIcon)
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(int tabId MEMBER m_tabId)
    Q_PROPERTY(bool showTableIcon MEMBER m_showTableIcon)

public:
    explicit MainTab(QWidget *parent = nullptr);
    ~MainTab() override;

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QString text() const;
    void setText(const QString &text);
    int tabId() const { return m_tabId; }
    // Two tabs in one list need different ids, because the id is what tabClicked reports and what
    // the owner compares to find the selected tab.
    void setTabId(int tabId) { m_tabId = tabId; }
    // Stored for later: refreshIcon puts it on the widget while the attention count is not 0.
    void setAttentionToolTip(const QString &toolTip) { attentionToolTip = toolTip; }

    QPixmap selectedStaticIcon() const { return m_selectedStaticIcon; }
    QPixmap deselectedStaticIcon() const { return m_deselectedStaticIcon; }
    QPixmap selectedAttentionIcon() const { return m_selectedAttentionIcon; }
    QPixmap deselectedAttentionIcon() const { return m_deselectedAttentionIcon; }
    // The four pixmap setters do not call refreshIcon. During a re-polish several of them may run,
    // and setSelected then refreshes once at the end.
    void setSelectedStaticIcon(const QPixmap &p) { assignIfChanged(m_selectedStaticIcon, p); }
    void setDeselectedStaticIcon(const QPixmap &p) { assignIfChanged(m_deselectedStaticIcon, p); }
    void setSelectedAttentionIcon(const QPixmap &p) { assignIfChanged(m_selectedAttentionIcon, p); }
    void setDeselectedAttentionIcon(const QPixmap &p) { assignIfChanged(m_deselectedAttentionIcon, p); }

signals:
    // Emitted for a press on a tab that is not selected; the tab does not select itself.
    void tabClicked(int tabId);

public slots:
    // Compared with 0 alone: 1 and 5 give the same attention icon.
    void setAttentionCount(int attentionCount);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static void assignIfChanged(QPixmap &stored, const QPixmap &value);
    void refreshIcon();

    // Owned by this widget and deleted in its destructor.
    Ui::MainTab *ui;
    bool m_selected = false;
    // Also the value of a tab whose id was not set, which then answers to id 0.
    int m_tabId = 0;
    bool m_showTableIcon = true;
    int attentionCount = 0;
    QString attentionToolTip;
    QPixmap m_selectedStaticIcon;
    QPixmap m_deselectedStaticIcon;
    QPixmap m_selectedAttentionIcon;
    QPixmap m_deselectedAttentionIcon;
};

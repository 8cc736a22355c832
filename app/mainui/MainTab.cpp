/*
 * Draws one clickable tab entry and chooses its icon from four pixmaps by two conditions, selected
 * and attention. setSelected and setAttentionCount store their value and end in refreshIcon. A
 * click merely emits the tab's id; the receiver has to call setSelected.
 */
#include "mainui/MainTab.h"

#include "ui_MainTab.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

MainTab::MainTab(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MainTab)
{
    ui->setupUi(this);
}

MainTab::~MainTab()
{
    delete ui;
}

void MainTab::setSelected(bool selected)
{
    ui->tabSelectionIcon->setVisible(selected);
    // Applied here and nowhere else, so a change of m_showTableIcon appears at the next
    // setSelected.
    ui->tabTypeIcon->setVisible(m_showTableIcon);
    m_selected = selected;
    // The style sheet selects on "selected"; it sets the icons too, so the
    // re-polish comes before the icon is chosen.
    style()->unpolish(this);
    style()->unpolish(ui->tabTextLabel);
    style()->polish(ui->tabTextLabel);
    style()->polish(this);
    refreshIcon();
}

QString MainTab::text() const
{
    return ui->tabTextLabel->text();
}

void MainTab::setText(const QString &text)
{
    ui->tabTextLabel->setText(text);
}

void MainTab::setAttentionCount(int count)
{
    attentionCount = count;
    refreshIcon();
}

// Pixmaps with the same cacheKey share their content, so a style sheet setting the same icon again
// at a re-polish changes nothing.
void MainTab::assignIfChanged(QPixmap &stored, const QPixmap &value)
{
    if (stored.cacheKey() != value.cacheKey())
        stored = value;
}

void MainTab::refreshIcon()
{
    // Cleared first, so the tooltip goes away together with the last attention count.
    setToolTip(QString());
    const bool attention = attentionCount != 0;
    QPixmap pixmap;
    if (m_selected)
        pixmap = attention ? m_selectedAttentionIcon : m_selectedStaticIcon;
    else
        pixmap = attention ? m_deselectedAttentionIcon : m_deselectedStaticIcon;
    if (attention)
        setToolTip(attentionToolTip);
    ui->tabTypeIcon->clear();
    ui->tabTypeIcon->setPixmap(pixmap);
}

void MainTab::mousePressEvent(QMouseEvent *event)
{
    // Accepting keeps the press from going on to the parent widget, also when the tab is already
    // selected and no signal follows.
    event->accept();
    if (!m_selected)
        emit tabClicked(m_tabId);
}

void MainTab::paintEvent(QPaintEvent *)
{
    // Lets style-sheet backgrounds and paddings reach this plain widget.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

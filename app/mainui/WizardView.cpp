#include "mainui/WizardView.h"

#include "mainui/PushButton.h"

#include <QLabel>
#include <QVBoxLayout>

WizardView::WizardView(DirUtil *, FileSafeDao *, AppLocations *, SyncSettingsDao *, QWidget *parent)
    : QFrame(parent)
{
    auto *layout = new QVBoxLayout(this);
    pageNumLabel = new QLabel(this);
    pageNumLabel->setObjectName(QStringLiteral("pageNumLabel"));
    auto *finishButton = new PushButton(tr("Finish"), this);
    finishButton->setObjectName(QStringLiteral("finishButton"));
    layout->addWidget(pageNumLabel);
    layout->addWidget(finishButton);
    connect(finishButton, &QPushButton::clicked, this, &WizardView::wizardFinished);
    setPages(m_pages);
}

void WizardView::setPages(const QList<int> &pages)
{
    m_pages = pages;
    pageNumLabel->setText(tr("%1 of %2").arg(1).arg(pages.size()));
}

void WizardView::setPageCounterVisible(bool visible)
{
    pageNumLabel->setVisible(visible);
}

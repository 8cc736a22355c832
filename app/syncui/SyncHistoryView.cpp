#include "syncui/SyncHistoryView.h"

#include <QListWidget>
#include <QVBoxLayout>

SyncHistoryView::SyncHistoryView(SyncHistoryDao *, QWidget *parent)
    : ISyncHistoryView(parent)
    , list(new QListWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list);
}

void SyncHistoryView::on_syncCanceled() {}

void SyncHistoryView::on_syncProgress(bool, ProgressInfo) {}

void SyncHistoryView::on_syncExecutedOne(bool, QString, SyncAction sa)
{
    list->addItem(sa.getLocalPath());
}

void SyncHistoryView::clear()
{
    list->clear();
}

void SyncHistoryView::updateModel() {}

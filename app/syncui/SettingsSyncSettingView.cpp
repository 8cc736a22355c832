#include "syncui/SettingsSyncSettingView.h"

#include <QHBoxLayout>
#include <QLabel>

SettingsSyncSettingView::SettingsSyncSettingView(MultiSyncher *, IFileSystemDriverManager *,
                                                 const SyncSetting &setting, QWidget *parent)
    : ISettingsSyncSettingView(parent)
{
    auto *layout = new QHBoxLayout(this);
    auto *label = new QLabel(setting.localDir(), this);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
}

void SettingsSyncSettingView::startSync(SyncSetting) {}

void SettingsSyncSettingView::setDaemonStatus(SyncSetting, orbelin::daemon::api::status) {}

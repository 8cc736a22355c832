#include "syncui/MainSettingsView.h"

#include <QLabel>
#include <QVBoxLayout>

MainSettingsView::MainSettingsView(AppLocations *, MultiSyncher *, PasswordController *, LoginController *,
                                   WifiController *, IFileSystemDriverManager *, QWidget *parent)
    : IMainSettingsView(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Settings"), this));
    layout->addStretch(1);
}

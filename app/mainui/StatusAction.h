#pragma once

#include "sync/ProgressInfo.h"

#include <QAction>

// The disabled first line of the tray menu while a run goes on: the file safe
// and the share of executed actions.
class StatusAction : public QAction
{
    Q_OBJECT
public:
    explicit StatusAction(QObject *parent = nullptr);

public slots:
    void on_syncProgress(bool ok, ProgressInfo pi);
    void show();
    void hide();
};

#pragma once

#include "sync/SyncAction.h"

#include <QDialog>

class QLabel;

// Shown when an upload failed because the file safe is full.
class QuotaExceededDialog : public QDialog
{
    Q_OBJECT
public:
    explicit QuotaExceededDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

public slots:
    void showForAction(SyncAction sa);

private:
    QLabel *m_text;
};

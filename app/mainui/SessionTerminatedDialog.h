#pragma once

#include <QDialog>

// Tells the user that the session ended and a new login is needed.
class SessionTerminatedDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SessionTerminatedDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
};

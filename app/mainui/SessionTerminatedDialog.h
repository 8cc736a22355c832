#pragma once

#include <QDialog>

namespace Ui {
class SessionTerminatedDialog;
}

// "Not Online": the session has ended; shown again at each time-out.
class SessionTerminatedDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SessionTerminatedDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~SessionTerminatedDialog() override;

public slots:
    void setInfoText(const QString &text);

private:
    Ui::SessionTerminatedDialog *ui;
};

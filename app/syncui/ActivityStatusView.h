#pragma once

#include <QFrame>

namespace Ui {
class ActivityStatusView;
}

// The final status of one executed sync action in a history row: the short
// word, the explanation as tool tip, and a button to the status's help page.
class ActivityStatusView : public QFrame
{
    Q_OBJECT
public:
    explicit ActivityStatusView(QWidget *parent = nullptr);
    ~ActivityStatusView() override;

    void setStatus(int status, const QString &reason);

private slots:
    void on_infoButton_clicked();

private:
    Ui::ActivityStatusView *form;
    int status = -1;
};

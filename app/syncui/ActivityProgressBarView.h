#pragma once

#include <QFrame>

class QProgressBar;

namespace Ui {
class ActivityProgressBarView;
}

// The bar of the one history row whose transfer is running.
class ActivityProgressBarView : public QFrame
{
    Q_OBJECT
public:
    explicit ActivityProgressBarView(QWidget *parent = nullptr);
    ~ActivityProgressBarView() override;

    QProgressBar *progressBar() const;

    // A bar holds ints: 64-bit byte counts are scaled to fit its range.
    static int scaledMaximum(qint64 bytesTotal);
    static int scaledValue(qint64 bytesDone, qint64 bytesTotal);

private:
    Ui::ActivityProgressBarView *form;
};

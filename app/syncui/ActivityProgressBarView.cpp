#include "syncui/ActivityProgressBarView.h"
#include "ui_ActivityProgressBarView.h"

#include <limits>

namespace {
// Byte counts up to this fit as they are; bigger transfers count in KiB,
// which reach 2 TiB before the int range ends.
const qint64 largestExact = std::numeric_limits<int>::max();
const int kibShift = 10;

qint64 scaled(qint64 bytes, qint64 bytesTotal)
{
    const qint64 clamped = qBound<qint64>(0, bytes, qMax<qint64>(0, bytesTotal));
    if (bytesTotal <= largestExact)
        return clamped;
    return qMin<qint64>(clamped >> kibShift, largestExact);
}
} // namespace

ActivityProgressBarView::ActivityProgressBarView(QWidget *parent)
    : QFrame(parent)
    , form(new Ui::ActivityProgressBarView)
{
    form->setupUi(this);
}

ActivityProgressBarView::~ActivityProgressBarView()
{
    delete form;
}

QProgressBar *ActivityProgressBarView::progressBar() const
{
    return form->progressBar;
}

int ActivityProgressBarView::scaledMaximum(qint64 bytesTotal)
{
    return int(scaled(bytesTotal, bytesTotal));
}

int ActivityProgressBarView::scaledValue(qint64 bytesDone, qint64 bytesTotal)
{
    return int(scaled(bytesDone, bytesTotal));
}

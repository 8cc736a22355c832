/*
 * Emits triggered once enough matching presses fall within windowMs of the last restart; a press
 * with the wrong modifiers starts the count over.
 */
#include "mainui/FeaturesUtil.h"

#include <QMouseEvent>

FeaturesUtil::FeaturesUtil(int presses, int windowMs, Qt::KeyboardModifiers modifiers, QObject *parent)
    : QObject(parent)
    , presses(presses)
    , windowMs(windowMs)
    , modifiers(modifiers)
{
    timer.start();
    clock = [this] { return timer.elapsed(); };
    restart();
}

void FeaturesUtil::setClock(Clock newClock)
{
    clock = std::move(newClock);
    restart();
}

void FeaturesUtil::restart()
{
    started = clock();
}

void FeaturesUtil::registerPress(QMouseEvent *event)
{
    const bool matches = modifiers == Qt::NoModifier || event->modifiers() == modifiers;
    if (!matches) {
        count = 0;
        restart();
        return;
    }
    // A press after the window is not lost: it opens a new window and counts as its first press.
    if (clock() - started > windowMs) {
        count = 0;
        restart();
    }
    ++count;
    if (count >= presses) {
        count = 0;
        restart();
        emit triggered();
    }
}

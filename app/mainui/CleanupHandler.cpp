/*
 * Filters the Close event sent to the application object: when no sync runs it emits runQuit,
 * during a sync it holds the event back and emits tryQuit, and quitRequested later lets the held
 * quit go on.
 */
#include "mainui/CleanupHandler.h"

#include "sync/MultiSyncher.h"

#include <QCoreApplication>
#include <QEvent>

CleanupHandler::CleanupHandler(MultiSyncher *multiSyncher, QObject *parent)
    : QObject(parent)
    , multiSyncher(multiSyncher)
{
    connect(multiSyncher, &MultiSyncher::syncCanceled, this, &CleanupHandler::quitRequested);
    connect(multiSyncher, &MultiSyncher::syncFinished, this, &CleanupHandler::quitRequested);
}

bool CleanupHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched == QCoreApplication::instance()) {
        if (multiSyncher->isSyncing()) {
            event->ignore();
            quitPending = true;
            emit tryQuit();
            return true;
        }
        emit runQuit();
        return false;
    }
    return QObject::eventFilter(watched, event);
}

void CleanupHandler::quitRequested()
{
    // The end of a sync lands here too, so without this check each finished sync would quit the
    // application.
    if (!quitPending)
        return;
    qDebug("Quit requested");
    emit runQuit();
}

void CleanupHandler::quitAborted()
{
    qDebug("Quit aborted");
    quitPending = false;
}

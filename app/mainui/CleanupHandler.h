#pragma once

#include <QObject>

class MultiSyncher;

// Holds a quit of the application while a sync runs: the user is asked, and
// a pending quit goes on when the user agrees or the run ends first.
class CleanupHandler : public QObject
{
    Q_OBJECT
public:
    CleanupHandler(MultiSyncher *multiSyncher, QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void tryQuit();
    void runQuit();

public slots:
    void quitRequested();
    void quitAborted();

private:
    MultiSyncher *multiSyncher;
    bool quitPending = false;
};

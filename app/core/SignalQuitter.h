#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into the signal signalled, delivered by the event
// loop (a self-pipe read by a socket notifier), so that the owner can run its
// usual quit.
class SignalQuitter : public QObject
{
    Q_OBJECT
public:
    explicit SignalQuitter(QObject *parent = nullptr);
    ~SignalQuitter() override;

signals:
    void signalled(int signalNumber);

private slots:
    void readSignal();

private:
    QSocketNotifier *m_notifier = nullptr;
};

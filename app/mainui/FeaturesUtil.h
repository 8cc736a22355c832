#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QMouseEvent;

// Counts a quick series of mouse presses (with the given modifiers held) and
// signals when the series is complete. The window runs from the last reset.
class FeaturesUtil : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;

    FeaturesUtil(int presses, int windowMs, Qt::KeyboardModifiers modifiers, QObject *parent = nullptr);

    void registerPress(QMouseEvent *event);
    // Milliseconds on a monotonic clock; tests move time on by hand.
    void setClock(Clock clock);

signals:
    void triggered();

private:
    void restart();

    int presses;
    int windowMs;
    Qt::KeyboardModifiers modifiers;
    int count = 0;
    QElapsedTimer timer;
    Clock clock;
    qint64 started = 0;
};

#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every message of the process while it exists (from any thread),
// instead of printing it. Restores the previous message handler when it
// goes away. One capture at a time.
class LogCapture
{
public:
    struct Entry
    {
        QtMsgType type;
        QString category;
        QString text;
    };

    LogCapture();
    ~LogCapture();

    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QList<Entry> entries() const;
    // The texts of all messages, or of those of one type.
    QStringList texts() const;
    QStringList texts(QtMsgType type) const;
    bool contains(QtMsgType type, const QString &text) const;
    // How many messages, of any type, have exactly this text.
    int count(const QString &text) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);

    mutable QMutex m_mutex;
    QList<Entry> m_entries;
    QtMessageHandler m_previous;
};

/*
 * Routes Qt's messages into a mutex-guarded list while a capture object lives. Qt takes a plain
 * function as its handler, so the static handler finds the object through activeCapture.
 */
#include "LogCapture.h"

#include <QMutexLocker>

namespace {
LogCapture *activeCapture = nullptr;
}

LogCapture::LogCapture()
{
    // Set before the handler is installed, so the first message routed here already finds its
    // capture.
    activeCapture = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    activeCapture = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    LogCapture *capture = activeCapture;
    if (!capture)
        return;
    QMutexLocker lock(&capture->m_mutex);
    capture->m_entries.append({type, QString::fromUtf8(context.category), text});
}

QList<LogCapture::Entry> LogCapture::entries() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries;
}

QStringList LogCapture::texts() const
{
    QStringList out;
    // entries() locks the mutex itself and returns a copy; holding the non-recursive lock here as
    // well would deadlock.
    for (const Entry &e : entries())
        out.append(e.text);
    return out;
}

QStringList LogCapture::texts(QtMsgType type) const
{
    QStringList out;
    for (const Entry &e : entries()) {
        if (e.type == type)
            out.append(e.text);
    }
    return out;
}

bool LogCapture::contains(QtMsgType type, const QString &text) const
{
    // Matches a whole message text, not a part of one.
    return texts(type).contains(text);
}

int LogCapture::count(const QString &text) const
{
    return texts().count(text);
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
}

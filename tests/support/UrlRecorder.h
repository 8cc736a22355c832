#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Records the addresses the desktop would open; a test registers it with
// QDesktopServices::setUrlHandler(scheme, &recorder, "open").
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }
};

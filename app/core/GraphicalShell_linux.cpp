#include "core/GraphicalShell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

// The freedesktop file-manager interface selects the file; without it the
// folder is opened. The file itself is never opened: that could run it.
class FreedesktopShell : public GraphicalShell
{
public:
    void showFile(const QString &path) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
        // Asked without waiting: a file manager that is slow to start must
        // not freeze the window that asked.
        auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000));
        const QString folder = QFileInfo(path).absolutePath();
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
            watcher->deleteLater();
            if (!watcher->isError())
                return;
            qDebug("GraphicalShell: file manager interface unavailable (%s), opening the folder",
                   qUtf8Printable(watcher->error().name()));
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        });
    }

    void openFolder(const QString &path) override { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
};

} // namespace

std::unique_ptr<GraphicalShell> GraphicalShell::create()
{
    return std::make_unique<FreedesktopShell>();
}

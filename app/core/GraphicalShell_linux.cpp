#include "core/GraphicalShell.h"

#include <QDBusConnection>
#include <QDBusMessage>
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
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return;
        qDebug("GraphicalShell: file manager interface unavailable (%s), opening the folder",
               qUtf8Printable(reply.errorName()));
        openFolder(QFileInfo(path).absolutePath());
    }

    void openFolder(const QString &path) override { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
};

} // namespace

std::unique_ptr<GraphicalShell> GraphicalShell::create()
{
    return std::make_unique<FreedesktopShell>();
}

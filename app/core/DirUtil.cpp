#include "core/DirUtil.h"

#include "core/AppLocations.h"
#include "core/GraphicalShell.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace {
const char *const defaultTemplate = "${HOME}/${FOLDER_NAME}";
}

DirUtil::DirUtil(AppLocations *locations, SyncSettingsDao *syncSettingsDao, QObject *parent)
    : DirUtil(locations, syncSettingsDao, nullptr, parent)
{
}

DirUtil::DirUtil(AppLocations *locations, SyncSettingsDao *syncSettingsDao, std::unique_ptr<GraphicalShell> shell,
                 QObject *parent)
    : QObject(parent)
    , m_locations(locations)
    , m_syncSettingsDao(syncSettingsDao)
{
    if (shell)
        setGraphicalShell(std::move(shell));
    const auto location = [](QStandardPaths::StandardLocation which) {
        return QStandardPaths::writableLocation(which);
    };
    m_expander.addVariables({{QStringLiteral("FOLDER_NAME"), m_locations->localSyncDirName},
                             {QStringLiteral("HOME"), location(QStandardPaths::HomeLocation)},
                             {QStringLiteral("DOCUMENTS"), location(QStandardPaths::DocumentsLocation)},
                             {QStringLiteral("DESKTOP"), location(QStandardPaths::DesktopLocation)},
                             {QStringLiteral("DOWNLOAD"), location(QStandardPaths::DownloadLocation)}});
}

DirUtil::~DirUtil() = default;

QString DirUtil::getSyncRootPath() const
{
    const QString pathTemplate =
        QSettings().value(QStringLiteral("app/default_folder_name"), QLatin1String(defaultTemplate)).toString();
    bool complete = false;
    const QString result = m_expander.expandPlaceholders(pathTemplate, &complete);
    qDebug("DirUtil::getSyncRootPath: Result: '%s' ('%s')", qUtf8Printable(result), qUtf8Printable(pathTemplate));
    if (!complete || result.isEmpty()) {
        qWarning("DirUtil::getSyncRootPath: path template '%s' incorrect, falling back to default location",
                 qUtf8Printable(pathTemplate));
        return m_expander.expandPlaceholders(QLatin1String(defaultTemplate));
    }
    return result;
}

QString DirUtil::proposeLocalFolder(const QString &name, const QString &root) const
{
    const QString base = root.isEmpty() ? getSyncRootPath() : root;
    QString cleaned = name;
    cleaned.replace(QLatin1Char('\\'), QLatin1Char('_'));
    cleaned.replace(QRegularExpression(QStringLiteral("[./:]")), QStringLiteral("_"));
    return uniqueFolderPath(base + QLatin1Char('/') + cleaned);
}

QString DirUtil::uniqueFolderPath(const QString &path)
{
    QString candidate = path;
    int counter = 2;
    while (QFileInfo(candidate).isDir() && counter < 100) {
        candidate = path + QLatin1Char('_') + QString::number(counter) + QLatin1Char('/');
        ++counter;
    }
    return QDir::cleanPath(QFileInfo(candidate).absoluteFilePath());
}

bool DirUtil::isNestedPath(const QString &a, const QString &b)
{
    QString first = QDir::fromNativeSeparators(a);
    QString second = QDir::fromNativeSeparators(b);
    // Backslashes are separators in the paths users type too.
    first.replace(QLatin1Char('\\'), QLatin1Char('/'));
    second.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!first.endsWith(QLatin1Char('/')))
        first += QLatin1Char('/');
    if (!second.endsWith(QLatin1Char('/')))
        second += QLatin1Char('/');
    return first.startsWith(second) || second.startsWith(first);
}

static std::unique_ptr<GraphicalShell> &currentShell()
{
    static std::unique_ptr<GraphicalShell> shell;
    return shell;
}

void DirUtil::setGraphicalShell(std::unique_ptr<GraphicalShell> shell)
{
    currentShell() = std::move(shell);
}

void DirUtil::showInGraphicalShell(const QString &path)
{
    std::unique_ptr<GraphicalShell> &shell = currentShell();
    if (!shell)
        shell = GraphicalShell::create();
    const QFileInfo info(path);
    if (!info.exists()) {
        qDebug("DirUtil::showInGraphicalShell: path does not exist: '%s'", qUtf8Printable(path));
        return;
    }
    if (info.isDir())
        shell->openFolder(path);
    else
        shell->showFile(path);
}

/*
 * Turns a file safe's type, the autosync flag and a size into a picture from the program's
 * resources. Unknown types get the attention icon, and a missing sync-size picture gives way to
 * the medium one.
 */
#include "syncui/SpacePresentation.h"

#include <QMap>
#include <QPixmap>

namespace {

// Matching is exact, case included; an unknown type gives an empty name, which spaceIcon takes as
// the sign to use the attention icon.
QString iconNameOf(const QString &spaceType)
{
    static const QMap<QString, QString> names{{QStringLiteral("PRIVATE"), QStringLiteral("privatesafe")},
                                              {QStringLiteral("TEAMSAFE"), QStringLiteral("teamspace")},
                                              {QStringLiteral("INBOX"), QStringLiteral("inbox")},
                                              {QStringLiteral("MAIL_IN"), QStringLiteral("mailin")}};
    return names.value(spaceType);
}

QString sizeWord(SpaceIconSize size)
{
    switch (size) {
    case Small: return QStringLiteral("small");
    case Medium: return QStringLiteral("medium");
    case Large: return QStringLiteral("large");
    case SyncSize: return QStringLiteral("sync_size");
    }
    return QString();
}

} // namespace

QPixmap attentionIcon(SpaceIconSize size)
{
    // Indexed by SpaceIconSize, so the order must follow the enum: SyncSize, value 3, picks 35x35.
    static const char *const sizes[] = {"20x20", "30x30", "40x40", "35x35"};
    if (size < Small || size > SyncSize)
        return QPixmap();
    return QPixmap(QStringLiteral(":/res/tabs/attention_icon_%1.png").arg(QLatin1String(sizes[size])));
}

QPixmap spaceIcon(const QString &spaceType, bool autosync, SpaceIconSize size)
{
    const QString name = iconNameOf(spaceType);
    if (name.isEmpty())
        return attentionIcon(size);
    // The autosync flag counts only at SyncSize: TEAMSAFE then asks for teamspace_autosync.png,
    // otherwise for teamspace_sync_size.png.
    const QString word = size == SyncSize && autosync ? QStringLiteral("autosync") : sizeWord(size);
    QPixmap icon(QStringLiteral(":/res/space/%1_%2.png").arg(name, word));
    // Recurses once at most, because Medium does not meet this condition.
    if (icon.isNull() && size == SyncSize)
        return spaceIcon(spaceType, autosync, Medium);
    return icon;
}

/*
 * Turns a space type into resource paths and loads the pictures. The type is first mapped to an
 * icon name; a size word or a syncing frame number is then added to form the path. A type without
 * an entry in the map yields an empty name, which the picture functions take as the sign to return
 * the attention icon.
 */
#include "syncui/widgets/SpacePresentation.h"

#include <QCoreApplication>
#include <QHash>
#include <QPixmap>

namespace {
const QHash<QString, QString> &spaceTypeIconNames()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("PRIVATE"), QStringLiteral("privatesafe")},
        {QStringLiteral("TEAMSAFE"), QStringLiteral("teamspace")},
        {QStringLiteral("INBOX"), QStringLiteral("inbox")},
        {QStringLiteral("MAIL_IN"), QStringLiteral("mailin")},
    };
    return names;
}
} // namespace

QString spaceTypeIconName(const QString &spaceType)
{
    return spaceTypeIconNames().value(spaceType);
}

QString iconSizeName(SpaceIconSize size)
{
    switch (size) {
    case Small:
        return QStringLiteral("small");
    case Medium:
        return QStringLiteral("medium");
    case Large:
        return QStringLiteral("large");
    case SyncSize:
        return QStringLiteral("sync_size");
    }
    // Reached only with a number outside the enum, since each enumerator returns above.
    return QString();
}

QPixmap attentionIcon(SpaceIconSize size)
{
    QString dimension;
    switch (size) {
    case Small:
        dimension = QStringLiteral("20x20");
        break;
    case Medium:
        dimension = QStringLiteral("30x30");
        break;
    case Large:
        dimension = QStringLiteral("40x40");
        break;
    case SyncSize:
        dimension = QStringLiteral("35x35");
        break;
    default:
        return QPixmap();
    }
    return QPixmap(QStringLiteral(":/res/tabs/attention_icon_%1.png").arg(dimension));
}

QPixmap spaceIcon(const QString &spaceType, bool autosync, SpaceIconSize size)
{
    const QString name = spaceTypeIconName(spaceType);
    if (name.isEmpty())
        return attentionIcon(size);
    // autosync counts only at SyncSize; at the other sizes the flag changes nothing.
    const QString word = size == SyncSize && autosync ? QStringLiteral("autosync") : iconSizeName(size);
    const QPixmap picture(QStringLiteral(":/res/space/%1_%2.png").arg(name, word));
    // Falls back one step at most, as Medium never meets this test: TEAMSAFE with autosync tries
    // teamspace_autosync.png, then teamspace_medium.png. At other sizes a picture that fails to
    // load is returned as a null pixmap.
    if (picture.isNull() && size == SyncSize)
        return spaceIcon(spaceType, autosync, Medium);
    return picture;
}

QList<QPixmap> spaceSyncingIcons(const QString &spaceType)
{
    const QString name = spaceTypeIconName(spaceType);
    // One picture here, two for a known type, so a caller stepping through the frames has to go by
    // the list's length.
    if (name.isEmpty())
        return {attentionIcon(Medium)};
    return {QPixmap(QStringLiteral(":/res/space/%1_syncing_1.png").arg(name)),
            QPixmap(QStringLiteral(":/res/space/%1_syncing_2.png").arg(name))};
}

QString spaceTypeDescriptions(const QString &spaceType)
{
    if (spaceType != QLatin1String("MAIL_IN"))
        return QString();
    // ${SERVICE_NAME} is still in the returned text; nothing here replaces it.
    return QCoreApplication::translate(
        "SpacePresentation",
        "Mail-In is an integrated email inbox in your online account.\n"
        "If you activate Mail-In, you will get a personal ${SERVICE_NAME} email address.\n"
        "When you send emails to this address, all attached files and documents will be delivered directly into "
        "your ${SERVICE_NAME}.\n"
        "If you send an email with no files attached, the text in the email will simply be stored as a document in "
        "your safe.");
}

/*
 * Keeps one tree of nested variant maps and resolves slash-separated paths in it. A call joins the
 * view's prefix and the given path into a list of parts; reads go down the tree with walk(),
 * writes change it with storeIn() or removeIn() and then repeat the change in the attached
 * settings store. Views share the tree through m_data and differ only in m_prefix, so a write
 * through one view shows in the others. Files and settings overwrite what is already there, so the
 * source read last wins; settings meant to override the files are attached after load().
 */
#include "core/ConfigurationManager.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace {

const QLatin1Char separator('/');

// Only a map can be descended into. Lists count as leaves, so a path cannot address an element of
// an array.
bool isGroupValue(const QVariant &v)
{
    return v.userType() == QMetaType::QVariantMap;
}

// Descends through parts [0, count) of the path; returns false at the first
// part that is absent or a leaf, naming it in badPart.
bool walk(const QVariantMap &root, const QStringList &parts, int count, QVariantMap &reached, QString *badPart)
{
    QVariantMap current = root;
    for (int i = 0; i < count; ++i) {
        const auto it = current.constFind(parts.at(i));
        if (it == current.constEnd() || !isGroupValue(it.value())) {
            if (badPart)
                *badPart = parts.at(i);
            return false;
        }
        // The iterator points into current, so the child is taken out before current is replaced.
        const QVariantMap next = it.value().toMap();
        current = next;
    }
    // Written only on success. With count 0 this is the root itself, which is how a view without a
    // prefix reaches the whole tree.
    reached = current;
    return true;
}

// Stores value under the last part, turning absent parts and leaves on the
// way into empty groups.
void storeIn(QVariantMap &map, const QStringList &parts, int index, const QVariant &value)
{
    const QString &name = parts.at(index);
    if (index == parts.size() - 1) {
        map.insert(name, value);
        return;
    }
    // An absent part is inserted here as an invalid value, which is not a group and so starts as
    // an empty map. Setting "a/b" while a holds 5 replaces the 5 with a group that holds b.
    QVariant &slot = map[name];
    QVariantMap child = isGroupValue(slot) ? slot.toMap() : QVariantMap();
    slot = QVariant(); // drop the shared copy so the child is modified in place
    storeIn(child, parts, index + 1, value);
    slot = child;
}

// Removes the last part when every group on the way exists.
bool removeIn(QVariantMap &map, const QStringList &parts, int index)
{
    const QString &name = parts.at(index);
    if (index == parts.size() - 1) {
        // Removing a name that is not there changes nothing and still counts as success; only a
        // missing group on the way is a failure.
        map.remove(name);
        return true;
    }
    auto it = map.find(name);
    if (it == map.end() || !isGroupValue(it.value())) {
        qDebug("ConfigurationManager - unknown prefix: %s", qUtf8Printable(name));
        return false;
    }
    QVariantMap child = it.value().toMap();
    it.value() = QVariant();
    const bool done = removeIn(child, parts, index + 1);
    // Put back on failure too: the slot was emptied above, so leaving early would lose the whole
    // group.
    it.value() = child;
    return done;
}

} // namespace

ConfigurationManager::ConfigurationManager()
    : m_data(QSharedPointer<ConfigurationData>::create())
{
}

// Empty parts are kept, so "a//b" gives a, an empty name and b, and an empty path gives one empty
// name. The list therefore has at least one part, which lets callers use last() and size() - 1
// unchecked.
QStringList ConfigurationManager::fullPath(const QString &path) const
{
    return m_prefix + path.split(separator);
}

void ConfigurationManager::load(const QString &path)
{
    readJsonFile(path);
    // Only the "config_files" present after the first file counts.
    const QMap<QString, QString> files = root().group(QStringLiteral("config_files")).getStringMap();
    // Files are read in the order of their keys in the map, not as written in the JSON. When two
    // of them define the same top-level member, the one with the greater key wins.
    for (auto it = files.constBegin(); it != files.constEnd(); ++it)
        readJsonFile(it.value());
}

bool ConfigurationManager::readJsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Couldn't open %s", qUtf8Printable(path));
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (doc.isNull()) {
        qDebug("Error in parsing of %s", qUtf8Printable(path));
        return false;
    }
    // A document with an array at the top gives an empty object here: nothing is merged and the
    // call still succeeds.
    const QVariantMap members = doc.object().toVariantMap();
    // The merge is shallow: a top-level member replaces the earlier one whole. With app = {a: 1,
    // b: 2} in the tree, a file with app = {a: 3} leaves no b. The prefix is ignored, and nothing
    // goes to the settings store.
    for (auto it = members.constBegin(); it != members.constEnd(); ++it)
        m_data->tree.insert(it.key(), it.value());
    return true;
}

bool ConfigurationManager::writeJsonFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning("Couldn't open %s", qUtf8Printable(path));
        return false;
    }
    // The whole tree is written, even from a group view, including values imported from the
    // settings.
    const QJsonDocument doc(QJsonObject::fromVariantMap(m_data->tree));
    return file.write(doc.toJson(QJsonDocument::Indented)) >= 0;
}

void ConfigurationManager::attachSettings(QSettings *settings)
{
    if (!settings)
        return;
    // The copy runs before the store is attached, so it is not written back.
    ConfigurationManager importer = root();
    // Runs on a view of its own because the import moves the prefix while it recurses. The view
    // shares the tree, so the values arrive here too.
    importer.importSettings(settings);
    m_data->settings = settings;
}

// Keeps m_prefix and the store's current group in step: both go one level down for a subgroup and
// back up after it. A stored "log/level" is found as key level inside group log and set under the
// parts log, level.
void ConfigurationManager::importSettings(QSettings *settings)
{
    const QStringList keys = settings->childKeys();
    for (const QString &key : keys)
        setValue(key, settings->value(key));
    // Groups come after keys, so a name that is both ends as a group: a = 1 and a/b = 2 leave a =
    // {b: 2}.
    const QStringList groups = settings->childGroups();
    for (const QString &name : groups) {
        m_prefix.append(name);
        settings->beginGroup(name);
        importSettings(settings);
        settings->endGroup();
        m_prefix.removeLast();
    }
}

QVariant ConfigurationManager::value(const QString &path, const QVariant &defaultValue) const
{
    const QStringList parts = fullPath(path);
    QVariantMap group;
    QString bad;
    // The walk stops before the last part. A missing group is therefore logged, while a missing
    // last name quietly gives the default.
    if (!walk(m_data->tree, parts, parts.size() - 1, group, &bad)) {
        qDebug("ConfigurationManager - unknown prefix: %s", qUtf8Printable(bad));
        return defaultValue;
    }
    const auto it = group.constFind(parts.last());
    return it == group.constEnd() ? defaultValue : it.value();
}

void ConfigurationManager::setValue(const QString &path, const QVariant &value)
{
    const QStringList parts = fullPath(path);
    storeIn(m_data->tree, parts, 0, value);

    QSettings *settings = m_data->settings;
    if (!settings)
        return;
    // The store gets the same path as nested groups. For app/log_level one group is opened and
    // log_level is written in it; the second loop closes as many groups as were opened, so the
    // store's current group is unchanged afterwards.
    for (int i = 0; i < parts.size() - 1; ++i)
        settings->beginGroup(parts.at(i));
    settings->setValue(parts.last(), value);
    for (int i = 0; i < parts.size() - 1; ++i)
        settings->endGroup();
}

void ConfigurationManager::remove(const QString &path)
{
    const QStringList parts = fullPath(path);
    // The result is not needed: the store is told to remove the key even when the tree has no such
    // path.
    removeIn(m_data->tree, parts, 0);

    QSettings *settings = m_data->settings;
    if (!settings)
        return;
    for (int i = 0; i < parts.size() - 1; ++i)
        settings->beginGroup(parts.at(i));
    settings->remove(parts.last());
    for (int i = 0; i < parts.size() - 1; ++i)
        settings->endGroup();
}

QString ConfigurationManager::getString(const QString &path, const QString &defaultValue) const
{
    const QVariant v = value(path);
    // Nothing is converted: a number 5 gives the default, not "5".
    return v.userType() == QMetaType::QString ? v.toString() : defaultValue;
}

bool ConfigurationManager::getBool(const QString &path, bool defaultValue) const
{
    const QVariant v = value(path);
    if (v.userType() == QMetaType::Bool)
        return v.toBool();
    if (v.userType() == QMetaType::QString) {
        // The store hands booleans back as text.
        const QString text = v.toString();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    // Numbers and other words end here, so 1, "1" and "yes" all give the default.
    return defaultValue;
}

int ConfigurationManager::getInt(const QString &path, int defaultValue) const
{
    const QVariant v = value(path);
    // Absent values and groups give the default; a numeric string such as "12" is converted to 12.
    if (!v.isValid() || isGroupValue(v) || !v.canConvert<int>())
        return defaultValue;
    return v.toInt();
}

// The typed setters only fix the type of the stored variant, which getString() and getBool() test
// when reading.
void ConfigurationManager::setString(const QString &path, const QString &value)
{
    setValue(path, value);
}

void ConfigurationManager::setBool(const QString &path, bool value)
{
    setValue(path, value);
}

void ConfigurationManager::setInt(const QString &path, int value)
{
    setValue(path, value);
}

// The group need not exist. Reads through such a view give defaults, and the first write creates
// the groups on the way.
ConfigurationManager ConfigurationManager::group(const QString &path) const
{
    ConfigurationManager view(*this);
    view.m_prefix += path.split(separator);
    return view;
}

ConfigurationManager ConfigurationManager::group(const QStringList &paths) const
{
    ConfigurationManager view(*this);
    // An entry may itself hold several parts: "a/b" and "c" add a, b and c.
    for (const QString &p : paths)
        view.m_prefix += p.split(separator);
    return view;
}

bool ConfigurationManager::isGroup(const QString &path) const
{
    const QStringList parts = fullPath(path);
    QVariantMap reached;
    // Counts all parts, so the last one must be a group as well. No badPart is passed, since "no"
    // is an ordinary answer here and is not logged.
    return walk(m_data->tree, parts, parts.size(), reached, nullptr);
}

bool ConfigurationManager::isGroup(const QStringList &paths) const
{
    QStringList parts = m_prefix;
    for (const QString &p : paths)
        parts += p.split(separator);
    QVariantMap reached;
    return walk(m_data->tree, parts, parts.size(), reached, nullptr);
}

QMap<QString, QString> ConfigurationManager::getStringMap() const
{
    QMap<QString, QString> result;
    QVariantMap group;
    QString bad;
    if (!walk(m_data->tree, m_prefix, m_prefix.size(), group, &bad)) {
        qDebug("ConfigurationManager - unknown prefix: %s", qUtf8Printable(bad));
        return result;
    }
    for (auto it = group.constBegin(); it != group.constEnd(); ++it) {
        const QVariant &v = it.value();
        QString text;
        switch (v.userType()) {
        // Groups, lists and invalid values keep their key with an empty text, so the result has
        // the same keys as the group.
        case QMetaType::QVariantMap:
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
        case QMetaType::UnknownType:
            break;
        default:
            if (v.canConvert<QString>())
                text = v.toString();
            break;
        }
        result.insert(it.key(), text);
    }
    return result;
}

void ConfigurationManager::setStringMap(const QMap<QString, QString> &map)
{
    // Adds or overwrites only; names missing from the map stay in the group. A key with slashes
    // leads into subgroups.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        setValue(it.key(), it.value());
}

QJsonArray ConfigurationManager::getJsonArray(const QString &path) const
{
    const QVariant v = value(path);
    // JSON arrays are held as variant lists, but a value set or imported as a string list keeps
    // that type, so both are accepted.
    if (v.userType() != QMetaType::QVariantList && v.userType() != QMetaType::QStringList)
        return QJsonArray();
    return QJsonArray::fromVariantList(v.toList());
}

ConfigurationManager ConfigurationManager::root() const
{
    ConfigurationManager view(*this);
    view.m_prefix.clear();
    return view;
}

QStringList ConfigurationManager::prefix() const
{
    return m_prefix;
}

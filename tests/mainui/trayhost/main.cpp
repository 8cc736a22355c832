// Plays the desktop's side of a tray on the session bus: the
// StatusNotifierWatcher with one registered host, and a notification server.
// The tray test asks it, over its own interface, what the client's item shows
// (icon, tool tip, status, menu labels) and which notifications arrived.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>

namespace {

// One QObject carries three D-Bus adaptors: one collects the items that register as tray icons,
// one records incoming notifications, and one reports on both as JSON. A report takes the
// notifications from memory but asks the item registered last for its properties and menu at that
// moment, over the session bus. main exports the objects before it claims the bus names and prints
// "ready" after both, so a parent process can wait for that line before it starts a client.
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");

// Reads one property with a blocking call of at most 5000 ms. An error reply, a timeout or a reply
// without arguments gives an invalid QVariant, which reads as an empty string for a text property.
QVariant itemProperty(const QString &service, const QString &path, const QString &interface, const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    // Get wraps its result in a D-Bus variant, so one layer comes off here and the caller sees the
    // property's own type.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// A hash of the pixmaps of an a(iiay) value: equal pictures, equal keys.
QString pixmapsKey(const QDBusArgument &arg)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    arg.beginArray();
    while (!arg.atEnd()) {
        int w = 0, h = 0;
        QByteArray data;
        arg.beginStructure();
        arg >> w >> h >> data;
        arg.endStructure();
        // The size goes in as text, so a 16x32 and a 32x16 picture with the same bytes still get
        // different keys.
        hash.addData(QByteArray::number(w) + 'x' + QByteArray::number(h));
        hash.addData(data);
    }
    arg.endArray();
    // Twelve hex digits are the first 6 of the 20 hash bytes. An array without pictures gives the
    // hash of no data, not an empty string.
    return QString::fromLatin1(hash.result().toHex().left(12));
}

// Reads one menu node, a structure of id, properties and children, and appends labels depth first:
// "Open" with children "A" and "B" gives Open, A, B.
void menuLabels(const QDBusArgument &arg, QStringList &labels)
{
    int id = 0;
    QVariantMap props;
    arg.beginStructure();
    arg >> id >> props;
    // A menu leaves out properties that have their default value, so an absent "visible" or
    // "enabled" counts as true.
    const bool visible = props.value(QStringLiteral("visible"), true).toBool();
    const bool enabled = props.value(QStringLiteral("enabled"), true).toBool();
    const QString label = props.value(QStringLiteral("label")).toString();
    // A disabled "Quit" is listed as "(Quit)". Nodes that are hidden or have no label add nothing
    // themselves, but their children are still walked.
    if (!label.isEmpty() && visible)
        labels << (enabled ? label : QStringLiteral("(%1)").arg(label));
    arg.beginArray();
    while (!arg.atEnd()) {
        // Each child is a variant around the same kind of structure, so it is unwrapped before the
        // recursion.
        QDBusVariant child;
        arg >> child;
        menuLabels(child.variant().value<QDBusArgument>(), labels);
    }
    arg.endArray();
    arg.endStructure();
}

} // namespace

// Keeps registrations in order of arrival. Nothing here takes an entry out again, and an item that
// registers twice is listed twice.
class Watcher : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    explicit Watcher(QObject *parent) : QDBusAbstractAdaptor(parent) {}
    QStringList items() const { return registered; }
    // A client may ask this to decide whether a tray exists, so it is true without any host having
    // registered.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registered;

public slots:
    // Qt fills in the trailing message, which is not part of the D-Bus signature and supplies the
    // sender's unique name. From sender ":1.42" the argument "/Item/1" is stored as
    // ":1.42/Item/1".
    void RegisterStatusNotifierItem(const QString &service, const QDBusMessage &message)
    {
        // Items name either their bus name or an object path on the sender.
        registered << (service.startsWith(QLatin1Char('/')) ? message.service() + service : service);
        emit StatusNotifierItemRegistered(registered.last());
    }
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();
};

// Records notifications instead of showing them. The arguments left unnamed in Notify are accepted
// to match the signature and dropped.
class Notifications : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit Notifications(QObject *parent) : QDBusAbstractAdaptor(parent) {}
    QJsonArray received;

public slots:
    uint Notify(const QString &app, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int timeout)
    {
        received.append(QJsonObject{{"app", app}, {"summary", summary}, {"body", body}, {"timeout", timeout}});
        // The id is the new length of the list, so ids start at 1; 0 is not a valid id. A call
        // that replaces an earlier notification is recorded as a further entry.
        return uint(received.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    // The return value is the first output argument, and the reference parameters follow it in the
    // order declared.
    QString GetServerInformation(QString &vendor, QString &version, QString &protocol)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        protocol = QStringLiteral("1.2");
        return QStringLiteral("trayhost");
    }
    void CloseNotification(uint) {}

signals:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString &action);
};

// What the tray test asks.
class Probe : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "test.TrayHost")
public:
    Probe(QObject *parent, Watcher *watcher, Notifications *notifications)
        : QDBusAbstractAdaptor(parent), watcher(watcher), notifications(notifications) {}

public slots:
    QString Describe()
    {
        QJsonObject out;
        out.insert(QStringLiteral("notifications"), notifications->received);
        if (watcher->registered.isEmpty())
            return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
        // The latest registration is the one described; earlier ones are not asked.
        QString service = watcher->registered.last();
        QString path = QStringLiteral("/StatusNotifierItem");
        // A bus name cannot contain a slash, so the first one starts the path: ":1.42/Item/1"
        // becomes ":1.42" and "/Item/1". A plain name keeps the default path.
        if (service.contains(QLatin1Char('/'))) {
            path = service.mid(service.indexOf(QLatin1Char('/')));
            service = service.left(service.indexOf(QLatin1Char('/')));
        }
        out.insert(QStringLiteral("service"), service);
        out.insert(QStringLiteral("path"), path);
        out.insert(QStringLiteral("status"), itemProperty(service, path, itemInterface, QStringLiteral("Status")).toString());
        out.insert(QStringLiteral("icon"),
                   pixmapsKey(itemProperty(service, path, itemInterface, QStringLiteral("IconPixmap")).value<QDBusArgument>()));
        const QDBusArgument tip = itemProperty(service, path, itemInterface, QStringLiteral("ToolTip")).value<QDBusArgument>();
        QString iconName, title, text;
        tip.beginStructure();
        tip >> iconName;
        // The tool tip's fields can be read only in sequence: icon name, pixmaps, title, text.
        // This call moves the read position past the pixmaps, and its key is dropped.
        pixmapsKey(tip);
        tip >> title >> text;
        tip.endStructure();
        out.insert(QStringLiteral("tooltip"), title);
        const QString menuPath =
            itemProperty(service, path, itemInterface, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
        QDBusMessage layout = QDBusMessage::createMethodCall(service, menuPath, QStringLiteral("com.canonical.dbusmenu"),
                                                             QStringLiteral("GetLayout"));
        // Parent 0 is the root, depth -1 means all levels, and an empty name list asks for all
        // properties.
        layout << 0 << -1 << QStringList();
        const QDBusMessage reply = QDBusConnection::sessionBus().call(layout, QDBus::Block, 5000);
        QStringList labels;
        // A good reply holds a revision number and the root node. With any other count, such as
        // the single text of an error, "menu" stays an empty array.
        if (reply.arguments().size() == 2)
            menuLabels(reply.arguments().at(1).value<QDBusArgument>(), labels);
        out.insert(QStringLiteral("menu"), QJsonArray::fromStringList(labels));
        return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
    }

private:
    Watcher *watcher;
    Notifications *notifications;
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Parent and owner of the three adaptors. ExportAdaptors publishes all of them at both paths
    // below, so the probe answers at either one.
    QObject root;
    auto *watcher = new Watcher(&root);
    auto *notifications = new Notifications(&root);
    new Probe(&root, watcher, notifications);
    // Objects come before names, because a client may call as soon as a name appears. A name that
    // another process already owns makes registerService fail, so this ends with 1 on a session
    // that has its own tray or notification server.
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &root, QDBusConnection::ExportAdaptors)
        || !bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &root, QDBusConnection::ExportAdaptors)
        || !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))
        || !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))
        || !bus.registerService(QStringLiteral("test.TrayHost"))) {
        std::fprintf(stderr, "trayhost: cannot take the bus names\n");
        return 1;
    }
    std::printf("ready\n");
    // Output to a pipe is buffered, so without the flush the line could stay here for as long as
    // exec() runs.
    std::fflush(stdout);
    return app.exec();
}

#include "main.moc"

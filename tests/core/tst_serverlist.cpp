/*
 * Checks how a ServerList is built from a configuration, how its entries are found, and how the
 * current choice is kept as a prefix under net/server in QSettings. A Fixture loads one
 * configuration, builds AppLocations over it and the ServerList over that. A TestSettingsStore is
 * created before any Fixture, and a saved choice has to be written before the Fixture too, because
 * the finished list already reflects it. The JSON reading and writing of a single ServerInfo is
 * checked without a list.
 */
#include "TestMain.h"
#include "CoreTestSetup.h"

#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "core/ServerList.h"

#include <QStringListModel>

#include <memory>

namespace {

// Server configurations written as plain strings: moc does not read raw ones.
const char twoSameNames[] =
    "{\"servers\": {\"serverlist\": ["
    "{\"prefix\": \"A\", \"group\": \"G\", \"name\": \"Same\", \"url\": \"https://a.example\", \"ssl\": true},"
    "{\"prefix\": \"B\", \"group\": \"G\", \"name\": \"Same\", \"url\": \"https://b.example\", \"ssl\": false}]}}";

// The first entry has the string "yes" where a boolean is needed, so it cannot be read; the second
// is complete.
const char oneBroken[] =
    "{\"servers\": {\"serverlist\": ["
    "{\"prefix\": \"A\", \"group\": \"G\", \"name\": \"Broken\", \"url\": \"https://a.example\", \"ssl\": \"yes\"},"
    "{\"prefix\": \"B\", \"group\": \"G\", \"name\": \"Good\", \"url\": \"https://b.example\", \"ssl\": true}]}}";

// Valid JSON without a servers key, which leaves just the entries the list adds itself.
const char noServers[] = "{\"brand\": {\"appName\": \"x\"}}";

// A list over the given configuration (the built-in one when json is empty).
struct Fixture
{
    // Members are destroyed in reverse order, so the list goes before the locations it was given,
    // and the locations before the configuration. Keep this order when adding members.
    ConfigurationManager config;
    std::unique_ptr<AppLocations> locations;
    std::unique_ptr<ServerList> list;

    explicit Fixture(const QByteArray &servers = QByteArray())
    {
        if (servers.isEmpty()) {
            config = builtInConfiguration();
        } else {
            // The temporary file is deleted at the end of this block, so the configuration has to
            // be read inside it.
            QTemporaryFile file;
            // QVERIFY would just return from the constructor and leave the pointers null; qFatal
            // ends the run instead.
            if (!file.open())
                qFatal("no temp file");
            file.write(servers);
            // Writes out QFile's buffer; readJsonFile() opens the file by name and would otherwise
            // find it empty.
            file.flush();
            config.readJsonFile(file.fileName());
        }
        locations = std::make_unique<AppLocations>(&config);
        list = std::make_unique<ServerList>(locations.get());
    }
};

} // namespace

class TestServerList : public QObject
{
    Q_OBJECT

private:
    // Reads through a new QSettings object each time, so the result is what the store holds and
    // not what the list remembers.
    static QString saved() { return QSettings().value(QStringLiteral("net/server")).toString(); }

private slots:
    void builtInEntries()
    {
        TestSettingsStore store;
        Fixture f;
        ServerList &list = *f.list;
        // Five entries come from the configuration; LocalDev and Custom follow them at indexes 5
        // and 6.
        QCOMPARE(list.count(), 7);
        QStringList names;
        for (int i = 0; i < list.count(); ++i)
            names << list.serverAt(i)->name();
        QCOMPARE(names, (QStringList{"Production", "Integration", "Acceptance", "Development", "Nightly",
                                     "LocalDev", "Custom"}));
        for (int i = 0; i < 5; ++i) {
            const ServerInfo *s = list.serverAt(i);
            QVERIFY2(s->ssl(), qPrintable(s->name()));
            QVERIFY(s->url().startsWith(QStringLiteral("https://")));
            QVERIFY(s->url().endsWith(QStringLiteral(".example:443")));
            QVERIFY(!s->prefix().isEmpty());
            QVERIFY(s->errorString().isEmpty());
        }
        const ServerInfo *dev = list.findByName(QStringLiteral("LocalDev"));
        QCOMPARE(dev->prefix(), QStringLiteral("LOCALDEV"));
        QCOMPARE(dev->group(), QStringLiteral("LDEV"));
        QCOMPARE(dev->url(), QStringLiteral("https://localhost:8443"));
        QVERIFY(!dev->ssl());
        const ServerInfo *custom = list.serverAt(6);
        QCOMPARE(custom->prefix(), QStringLiteral("CUSTOM"));
        QCOMPARE(custom->group(), QStringLiteral("CUSTOM"));
        QCOMPARE(custom->url(), QStringLiteral("https://127.0.0.1:8443"));

        QCOMPARE(list.defaultServer(), list.serverAt(0));
        QCOMPARE(list.selectedServer(), list.serverAt(0));
        QVERIFY(list.isDefaultServerSelected());
        QVERIFY(!list.isCustomServerSelected());
        // Falling back to the default entry is not a choice, so nothing is saved.
        QVERIFY(!QSettings().contains(QStringLiteral("net/server")));

        // The model comes without a parent, so the caller owns it and has to delete it.
        std::unique_ptr<QStringListModel> model(list.createServerNameModel());
        QCOMPARE(model->stringList(), names);
        QVERIFY(!model->parent());
    }

    void savedSelection_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("selectedName");
        // The stored text is the prefix, not the name: "LOCALDEV" selects the entry named
        // "LocalDev".
        QTest::newRow("LocalDev") << "LOCALDEV" << "LocalDev";
        QTest::newRow("configured") << "DEV" << "Development";
        // A prefix that matches no entry leads to the default, entry 0. Matching is
        // case-sensitive, so "localdev" in the next row ends there too.
        QTest::newRow("unknown prefix") << "GONE" << "Production";
        QTest::newRow("case differs") << "localdev" << "Production";
    }

    void savedSelection()
    {
        QFETCH(QString, stored);
        QFETCH(QString, selectedName);
        TestSettingsStore store;
        QSettings().setValue(QStringLiteral("net/server"), stored);
        Fixture f;
        QCOMPARE(f.list->selectedServer()->name(), selectedName);
        // Restoring writes nothing: an unknown value stays.
        QCOMPARE(saved(), stored);
    }

    void selectAndCustomUrl()
    {
        TestSettingsStore store;
        {
            Fixture f;
            ServerList &list = *f.list;
            ServerInfo *acc = list.findByPrefix(QStringLiteral("ACC"));
            QVERIFY(acc);
            // Selecting writes the prefix at once, with no separate save step.
            list.setSelectedServer(acc);
            QCOMPARE(list.selectedServer(), acc);
            QCOMPARE(saved(), QStringLiteral("ACC"));

            // Changes the URL of the Custom entry at index 6 and selects that entry in the same
            // call, replacing the saved "ACC" with "CUSTOM".
            list.setCustomServerUrl(QStringLiteral("https://10.0.0.1:9443"));
            QVERIFY(list.isCustomServerSelected());
            QCOMPARE(list.selectedServer()->url(), QStringLiteral("https://10.0.0.1:9443"));
            QCOMPARE(list.findByUrl(QStringLiteral("https://10.0.0.1:9443")), list.serverAt(6));
            QCOMPARE(saved(), QStringLiteral("CUSTOM"));
        }
        // Just the prefix is saved. The new list selects Custom again, but with its built-in URL
        // and not the one set above.
        Fixture restarted;
        QVERIFY(restarted.list->isCustomServerSelected());
        QCOMPARE(restarted.list->selectedServer()->url(), QStringLiteral("https://127.0.0.1:8443"));
    }

    void lookups()
    {
        TestSettingsStore store;
        Fixture f(twoSameNames);
        ServerList &list = *f.list;
        // Two configured entries plus LocalDev and Custom.
        QCOMPARE(list.count(), 4);
        // With duplicate names the first in list order wins, so entry 1 can be reached by prefix,
        // URL or index but not by name.
        QCOMPARE(list.findByName(QStringLiteral("Same")), list.serverAt(0));
        QCOMPARE(list.findByPrefix(QStringLiteral("B")), list.serverAt(1));
        QCOMPARE(list.findByPrefix(QStringLiteral("b")), nullptr);
        QCOMPARE(list.findByUrl(QStringLiteral("https://b.example")), list.serverAt(1));
        QCOMPARE(list.findByName(QStringLiteral("none")), nullptr);
        // An index outside 0 to count() - 1 gives a null pointer, so callers can test the result.
        QCOMPARE(list.serverAt(-1), nullptr);
        QCOMPARE(list.serverAt(list.count()), nullptr);
    }

    void unreadableEntriesStayInPlace()
    {
        TestSettingsStore store;
        Fixture f(oneBroken);
        ServerList &list = *f.list;
        QCOMPARE(list.count(), 4);
        // The broken entry keeps its index but loses all its fields, even the name and prefix that
        // were readable. Dropping it would shift the entries behind it.
        QCOMPARE(list.serverAt(0)->name(), QString());
        QCOMPARE(list.serverAt(0)->prefix(), QString());
        QCOMPARE(list.serverAt(0)->errorString(), QStringLiteral("json object: key 'ssl': value is not a boolean"));
        // Being unreadable does not keep the first entry from being the default.
        QCOMPARE(list.selectedServer(), list.serverAt(0));
        QCOMPARE(list.serverAt(1)->name(), QStringLiteral("Good"));
        // An empty saved prefix never picks the broken entry by accident.
        QSettings().setValue(QStringLiteral("net/server"), QString());
        // This call saves "B", so the value is blanked once more before initSelectedServer() reads
        // it. With nothing to match, the current selection, entry 1, stays.
        list.setSelectedServer(list.serverAt(1));
        QSettings().setValue(QStringLiteral("net/server"), QString());
        list.initSelectedServer();
        QCOMPARE(list.selectedServer(), list.serverAt(1));
    }

    void withoutConfiguredServers()
    {
        TestSettingsStore store;
        Fixture f(noServers);
        // LocalDev and Custom are added even without configured servers, so the list is not empty
        // and LocalDev moves up to index 0, the default.
        QCOMPARE(f.list->count(), 2);
        QCOMPARE(f.list->defaultServer()->name(), QStringLiteral("LocalDev"));
        QVERIFY(f.list->isDefaultServerSelected());
    }

    void serverInfoJson()
    {
        const ServerInfo info(QStringLiteral("P"), QStringLiteral("G"), QStringLiteral("N"),
                              QStringLiteral("https://n.example:443"), true);
        ServerInfo back;
        QVERIFY(back.fromJsonObject(info.toJsonObject()));
        QCOMPARE(back.prefix(), info.prefix());
        QCOMPARE(back.group(), info.group());
        QCOMPARE(back.name(), info.name());
        QCOMPARE(back.url(), info.url());
        QCOMPARE(back.ssl(), true);

        QJsonObject missing = info.toJsonObject();
        missing.remove(QStringLiteral("url"));
        // Starts as a filled copy to show what a failed read leaves behind: the error text is set
        // and the old URL stays.
        ServerInfo kept = info;
        QVERIFY(!kept.fromJsonObject(missing));
        QCOMPARE(kept.errorString(), QStringLiteral("json object: missing key: 'url'"));
        QCOMPARE(kept.url(), info.url());
    }
};

CORVANE_TEST_MAIN(TestServerList)
#include "tst_serverlist.moc"

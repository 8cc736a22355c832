/*
 * Checks a configuration tree that is addressed by paths such as "brand/appName", filled from JSON
 * files and overlaid by a settings store. The tests build their own configuration: a bare one, the
 * built-in tree, or a ConfiguredStore, which joins the built-in tree to an attached store that can
 * be filled beforehand. Order matters throughout: a write reaches the store only after
 * attachSettings(), and a log capture sees only messages that come after its creation. Views from
 * group() and copies work on the same tree as the object they came from.
 */
#include "TestMain.h"
#include "CoreTestSetup.h"
#include "LogCapture.h"

#include "core/ConfigurationManager.h"

#include <QTemporaryDir>

class TestConfiguration : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests and deleted with its content at the end. Each test uses file names of
    // its own, and "missing.json" and "none.json" must never be created here.
    QTemporaryDir m_tmp;

    // Reads path with the getter a table row names ("int", "bool" or "string").
    static QVariant typedRead(const ConfigurationManager &config, const QString &getter, const QString &path,
                              const QVariant &defaultValue)
    {
        // The default is converted to the type of the getter before the call, so a table can hold
        // defaults of different types in one QVariant column.
        if (getter == QLatin1String("int"))
            return config.getInt(path, defaultValue.toInt());
        if (getter == QLatin1String("bool"))
            return config.getBool(path, defaultValue.toBool());
        // Any getter name other than "int" and "bool" ends here, a misspelled one included.
        return config.getString(path, defaultValue.toString());
    }

    // Callers pass the returned string on as the path of the new file.
    QString writeFile(const QString &name, const QByteArray &content)
    {
        return writeTestFile(m_tmp.filePath(name), content);
    }

private slots:
    void builtInTreeHasAllFiles()
    {
        const ConfigurationManager config = builtInConfiguration();
        for (const char *g : {"brand", "config_files", "feature", "servers", "substitutions"})
            QVERIFY2(config.isGroup(QString::fromLatin1(g)), g);
        QMap<QString, QString> files;
        files.insert(QStringLiteral("servers"), QStringLiteral(":/servers.json"));
        files.insert(QStringLiteral("substitutions"), QStringLiteral(":/substitutions.json"));
        // The list of further files stays in the tree after loading and can be read like any other
        // group. The comparison is exact, so another entry in the built-in list has to be added
        // here too.
        QCOMPARE(config.group(QStringLiteral("config_files")).getStringMap(), files);
        QCOMPARE(config.getJsonArray(QStringLiteral("servers/serverlist")).size(), 5);
        QVERIFY(!config.getString(QStringLiteral("substitutions/URL_HELP")).isEmpty());
        // A path that leads to a value exists but is not a group.
        QVERIFY(!config.isGroup(QStringLiteral("brand/appName")));
    }

    // Where a row expects the stored value, the default differs from it, so the result shows which
    // of the two came back.
    void typedGetters_data()
    {
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("defaultValue");
        QTest::addColumn<QVariant>("expected");

        // Built-in values the client relies on.
        QTest::newRow("orgName") << "string" << "brand/orgName" << QVariant("d") << QVariant("Calvenor");
        QTest::newRow("orgDomain") << "string" << "brand/orgDomain" << QVariant("d") << QVariant("calvenor.example");
        QTest::newRow("serviceName") << "string" << "brand/serviceName" << QVariant("d") << QVariant("Corvane");
        QTest::newRow("executable") << "string" << "brand/executable" << QVariant("d")
                                    << QVariant("Calvenor Corvane Client");
        QTest::newRow("devstage") << "string" << "brand/devstage" << QVariant("d") << QVariant("RC6");
        // An empty text counts as present: the result is "" and not the default "d".
        QTest::newRow("baseUrl is an empty text") << "string" << "brand/baseUrl" << QVariant("d") << QVariant("");
        QTest::newRow("decrypt offline off") << "bool" << "feature/defaultDecryptWhenOffline" << QVariant(true)
                                             << QVariant(false);
        QTest::newRow("int of number") << "int" << "brand/apiVersion" << QVariant(7) << QVariant(3);
        // getString() does not convert: the number 3 stored here gives the default, and so does a
        // bool in a row below.
        QTest::newRow("string of number") << "string" << "brand/apiVersion" << QVariant("d") << QVariant("d");
        QTest::newRow("string of text") << "string" << "brand/appName" << QVariant("d")
                                        << QVariant("Calvenor Corvane Client");
        QTest::newRow("string of bool") << "string" << "feature/encryption" << QVariant("d") << QVariant("d");
        QTest::newRow("bool of bool") << "bool" << "feature/encryption" << QVariant(false) << QVariant(true);
        QTest::newRow("bool of false") << "bool" << "feature/inbox" << QVariant(true) << QVariant(false);
        // getInt() is less strict than getString(): true is read as 1 instead of giving the
        // default 7.
        QTest::newRow("int of bool") << "int" << "feature/encryption" << QVariant(7) << QVariant(1);
        // The default covers only values that are absent or groups. A text that is no number is
        // converted all the same and gives 0, not 7.
        QTest::newRow("int of non-number text") << "int" << "brand/appName" << QVariant(7) << QVariant(0);
        QTest::newRow("bool of non-bool text") << "bool" << "brand/appName" << QVariant(true) << QVariant(true);
        QTest::newRow("int of group") << "int" << "brand" << QVariant(7) << QVariant(7);
        QTest::newRow("string of group") << "string" << "brand" << QVariant("d") << QVariant("d");
        QTest::newRow("int missing key") << "int" << "brand/nothing" << QVariant(7) << QVariant(7);
        QTest::newRow("bool missing status") << "bool" << "feature/status" << QVariant(false) << QVariant(false);
        QTest::newRow("string missing group") << "string" << "nogroup/key" << QVariant("d") << QVariant("d");
        // "appName" is a text, so the path cannot go on below it, and the default is returned as
        // for a missing group.
        QTest::newRow("string through leaf") << "string" << "brand/appName/x" << QVariant("d") << QVariant("d");
    }

    void typedGetters()
    {
        QFETCH(QString, getter);
        QFETCH(QString, path);
        QFETCH(QVariant, defaultValue);
        QFETCH(QVariant, expected);
        LogCapture capture;
        const ConfigurationManager config = builtInConfiguration();
        QCOMPARE(typedRead(config, getter, path, defaultValue), expected);
    }

    void unknownPrefixIsLoggedOnlyForGroups()
    {
        const ConfigurationManager config = builtInConfiguration();
        // Created after the configuration, so messages from loading do not get into the exact
        // comparison below.
        LogCapture capture;
        // The walk stops at the first step that is no group: "nogroup" is reported, "inner" is
        // not.
        QCOMPARE(config.value(QStringLiteral("nogroup/inner/key"), 5), QVariant(5));
        QCOMPARE(capture.texts(QtDebugMsg),
                 QStringList{QStringLiteral("ConfigurationManager - unknown prefix: nogroup")});
        // Without this the message above would still be there, and the check for silence would
        // fail.
        capture.clear();
        // A missing last key below an existing group is a normal case and is not logged.
        QCOMPARE(config.value(QStringLiteral("brand/absent"), 5), QVariant(5));
        QVERIFY(capture.texts().isEmpty());
        // Without a default the result is an invalid QVariant. The message names only the step
        // that failed, "appName", not the path up to it.
        QCOMPARE(config.value(QStringLiteral("brand/appName/deeper")), QVariant());
        QCOMPARE(capture.texts(QtDebugMsg),
                 QStringList{QStringLiteral("ConfigurationManager - unknown prefix: appName")});
    }

    void textsFromStoreAreTyped_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QVariant>("defaultValue");
        QTest::addColumn<QVariant>("expected");

        // A settings file holds texts, so "false" has to be read as the bool false; it also has to
        // win over the built-in true.
        QTest::newRow("false text overrides built-in true")
            << "feature/encryption" << QVariant("false") << "bool" << QVariant(true) << QVariant(false);
        QTest::newRow("bool text in capitals") << "app/auto_login" << QVariant("TRUE") << "bool" << QVariant(false)
                                               << QVariant(true);
        QTest::newRow("bool written as bool") << "feature/inbox" << QVariant(true) << "bool" << QVariant(false)
                                              << QVariant(true);
        QTest::newRow("int written as int") << "app/sync_interval_minutes" << QVariant(9) << "int" << QVariant(5)
                                            << QVariant(9);
        QTest::newRow("int from text") << "password/lockSeconds" << QVariant("42") << "int" << QVariant(60)
                                       << QVariant(42);
        QTest::newRow("text overrides built-in") << "brand/appVersion" << QVariant("9.9.9") << "string"
                                                 << QVariant("") << QVariant("9.9.9");
        // The row needs no built-in counterpart: a key found only in the store becomes readable in
        // the tree.
        QTest::newRow("store-only key") << "net/server" << QVariant("LOCALDEV") << "string" << QVariant("")
                                        << QVariant("LOCALDEV");
    }

    void textsFromStoreAreTyped()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, stored);
        QFETCH(QString, getter);
        QFETCH(QVariant, defaultValue);
        QFETCH(QVariant, expected);

        // The pair is in the store before the configuration is attached to it, as after a restart
        // with saved settings.
        ConfiguredStore setup({{path, stored}});
        const ConfigurationManager &config = setup.config;
        QCOMPARE(typedRead(config, getter, path, defaultValue), expected);
        // Built-in values of other paths stay.
        QCOMPARE(config.getString(QStringLiteral("brand/orgName")), QStringLiteral("Calvenor"));
    }

    void storeGroupReplacesBuiltInLeaf()
    {
        // "brand/devstage" is the text "RC6" in the built-in tree. The store has a key below it,
        // so the text gives way to a group with the member "x".
        ConfiguredStore setup({{QStringLiteral("brand/devstage/x"), QStringLiteral("y")}});
        const ConfigurationManager &config = setup.config;
        QVERIFY(config.isGroup(QStringLiteral("brand/devstage")));
        QCOMPARE(config.getString(QStringLiteral("brand/devstage/x")), QStringLiteral("y"));
        // Attaching wrote nothing back.
        QCOMPARE(setup.store.open()->allKeys(), QStringList{QStringLiteral("brand/devstage/x")});
    }

    void writesGoThroughAndSurviveRestart()
    {
        TestSettingsStore store;
        {
            ConfigurationManager config = builtInConfiguration();
            // Written before a store is attached, so the value lives only in this tree. The checks
            // after the restart expect it to be gone.
            config.setString(QStringLiteral("brand/appRev"), QStringLiteral("abc123"));
            // The settings object ends with this block, and QSettings writes pending changes when
            // it is destroyed; the file is therefore complete when it is read below.
            auto settings = store.open();
            config.attachSettings(settings.get());
            config.setBool(QStringLiteral("net/log_net_traffic"), true);
            config.setInt(QStringLiteral("app/number"), 17);
            config.setString(QStringLiteral("app/log_level"), QStringLiteral("DBG"));
            // Writing an unchanged built-in value still reaches the store.
            config.setString(QStringLiteral("brand/appName"), config.getString(QStringLiteral("brand/appName")));
            QCOMPARE(config.getBool(QStringLiteral("net/log_net_traffic")), true);
            QCOMPARE(config.getString(QStringLiteral("brand/appRev")), QStringLiteral("abc123"));
        }
        // The store is a plain INI file in the (temporary) config folder.
        QVERIFY2(store.filePath().startsWith(QDir::tempPath()) && store.filePath().endsWith(QLatin1String(".conf")),
                 qPrintable(store.filePath()));
        QFile ini(store.filePath());
        QVERIFY(ini.open(QIODevice::ReadOnly | QIODevice::Text));
        // QSettings takes the part before the first slash as the section, so "net/log_net_traffic"
        // appears as log_net_traffic below [net]. Text mode turns platform line ends into "\n",
        // which the comparison relies on.
        const QByteArray iniText = ini.readAll();
        QVERIFY2(iniText.contains("[net]\nlog_net_traffic=true\n"), iniText.constData());

        auto raw = store.open();
        QVERIFY(!raw->contains(QStringLiteral("brand/appRev")));
        QCOMPARE(raw->value(QStringLiteral("brand/appName")).toString(), QStringLiteral("Calvenor Corvane Client"));

        // A restart is imitated by a fresh built-in tree and a new settings object on the same
        // file.
        ConfigurationManager restarted = builtInConfiguration();
        auto settings = store.open();
        restarted.attachSettings(settings.get());
        // The default is the opposite of the expected value, so true can only come from the store.
        QCOMPARE(restarted.getBool(QStringLiteral("net/log_net_traffic"), false), true);
        QCOMPARE(restarted.getInt(QStringLiteral("app/number"), 0), 17);
        QCOMPARE(restarted.getString(QStringLiteral("app/log_level")), QStringLiteral("DBG"));
        QCOMPARE(restarted.getString(QStringLiteral("brand/appRev"), QStringLiteral("none")), QStringLiteral("none"));

        // The same key written after attaching does reach the store.
        restarted.setString(QStringLiteral("brand/appRev"), QStringLiteral("def"));
        // No sync() is needed: QSettings objects for the same file within one process see each
        // other's changes at once.
        QCOMPARE(store.open()->value(QStringLiteral("brand/appRev")).toString(), QStringLiteral("def"));
    }

    void writeBelowLeafMakesGroup()
    {
        ConfiguredStore setup;
        ConfigurationManager &config = setup.config;
        QSettings *settings = setup.settings.get();
        // "brand/orgName" holds the text "Calvenor". Writing below it replaces that text with a
        // group, while its neighbours such as "brand/appName" keep their values.
        config.setString(QStringLiteral("brand/orgName/child"), QStringLiteral("v"));
        QVERIFY(config.isGroup(QStringLiteral("brand/orgName")));
        QCOMPARE(config.getString(QStringLiteral("brand/orgName/child")), QStringLiteral("v"));
        QCOMPARE(config.getString(QStringLiteral("brand/appName")), QStringLiteral("Calvenor Corvane Client"));
        // Writes pending changes to the file before the store is opened a second time.
        settings->sync();
        QCOMPARE(setup.store.open()->value(QStringLiteral("brand/orgName/child")).toString(), QStringLiteral("v"));
    }

    void groupViewsShareTheTree()
    {
        ConfiguredStore setup;
        ConfigurationManager &config = setup.config;
        QSettings *settings = setup.settings.get();

        // group() accepts a path that does not exist yet and creates nothing; the next line shows
        // that the tree is unchanged.
        ConfigurationManager wifi = config.group(QStringLiteral("net/wifi"));
        QVERIFY(!config.isGroup(QStringLiteral("net/wifi")));
        ConfigurationManager home = wifi.group(QStringList{QStringLiteral("home")});
        // The first write creates the missing levels net, wifi and home in the tree that config
        // uses too, and passes the full path on to the store.
        home.setString(QStringLiteral("SSID"), QStringLiteral("My Net"));
        QCOMPARE(home.prefix(), (QStringList{"net", "wifi", "home"}));
        // The elements of a list may contain slashes themselves: "wifi/home" counts as two steps.
        QVERIFY(config.isGroup(QStringList{QStringLiteral("net"), QStringLiteral("wifi/home")}));
        QCOMPARE(config.getString(QStringLiteral("net/wifi/home/SSID")), QStringLiteral("My Net"));
        // wifi was made before its group existed and still finds the new member, so a view must
        // not hold on to the state at its creation.
        QCOMPARE(wifi.getStringMap().keys(), QStringList{QStringLiteral("home")});
        // root() leads from a nested view back to the top, where paths start at "brand" again.
        QCOMPARE(home.root().getString(QStringLiteral("brand/orgName")), QStringLiteral("Calvenor"));
        settings->sync();
        QCOMPARE(setup.store.open()->value(QStringLiteral("net/wifi/home/SSID")).toString(), QStringLiteral("My Net"));

        // A copy shares the tree as well.
        ConfigurationManager copy = config;
        // A copy is therefore no snapshot: changes made through it show in the original.
        copy.setInt(QStringLiteral("app/shared"), 3);
        QCOMPARE(config.getInt(QStringLiteral("app/shared")), 3);
    }

    void removeTakesKeyFromTreeAndStore()
    {
        ConfiguredStore setup;
        ConfigurationManager &config = setup.config;
        QSettings *settings = setup.settings.get();
        config.setString(QStringLiteral("app/a"), QStringLiteral("1"));
        config.setString(QStringLiteral("app/b"), QStringLiteral("2"));
        config.remove(QStringLiteral("app/a"));
        QCOMPARE(config.value(QStringLiteral("app/a")), QVariant());
        QCOMPARE(config.getString(QStringLiteral("app/b")), QStringLiteral("2"));
        QVERIFY(!settings->contains(QStringLiteral("app/a")));
        QVERIFY(settings->contains(QStringLiteral("app/b")));

        // Through a missing group: the tree stays as it was, the store entry goes.
        settings->setValue(QStringLiteral("ghost/key"), 1);
        LogCapture capture;
        // remove() works on the tree and the store independently: the failed walk through the tree
        // is logged, but must not keep the store entry alive.
        config.remove(QStringLiteral("ghost/key"));
        QVERIFY(capture.contains(QtDebugMsg, QStringLiteral("ConfigurationManager - unknown prefix: ghost")));
        QVERIFY(!settings->contains(QStringLiteral("ghost/key")));
        QCOMPARE(config.getString(QStringLiteral("app/b")), QStringLiteral("2"));
        QCOMPARE(config.getString(QStringLiteral("brand/orgName")), QStringLiteral("Calvenor"));
    }

    void readJsonFileFailures()
    {
        ConfigurationManager config;
        LogCapture capture;
        const QString missing = m_tmp.filePath(QStringLiteral("missing.json"));
        // A file that cannot be opened gives a warning, whereas a syntax error in the next case is
        // reported only as a debug message; both return false.
        QVERIFY(!config.readJsonFile(missing));
        QVERIFY(capture.contains(QtWarningMsg, QStringLiteral("Couldn't open ") + missing));

        const QString broken = writeFile(QStringLiteral("broken.json"), "{\"a\": ");
        QVERIFY(!config.readJsonFile(broken));
        QVERIFY(capture.contains(QtDebugMsg, QStringLiteral("Error in parsing of ") + broken));

        // Valid JSON with an array at the top counts as read, but has no members to add, so the
        // tree stays empty.
        const QString array = writeFile(QStringLiteral("array.json"), "[1, 2]");
        QVERIFY(config.readJsonFile(array));
        QVERIFY(config.root().getStringMap().isEmpty());
    }

    void laterFileReplacesTopLevelMembersWhole()
    {
        ConfigurationManager config;
        QVERIFY(config.readJsonFile(writeFile(QStringLiteral("one.json"), R"({"g": {"a": 1, "b": 2}, "h": {"c": 3}})")));
        QVERIFY(config.readJsonFile(writeFile(QStringLiteral("two.json"), R"({"g": {"b": 5}})")));
        // Members are merged at the top level only. The second file brings its own "g", so "g/a"
        // from the first is gone and "g/b" changes from 2 to 5; "h" occurs only in the first file
        // and stays.
        QCOMPARE(config.value(QStringLiteral("g/a")), QVariant());
        QCOMPARE(config.getInt(QStringLiteral("g/b")), 5);
        QCOMPARE(config.getInt(QStringLiteral("h/c")), 3);
    }

    void loadFollowsOnlyFirstFilesList()
    {
        // The files are written from the last to the first, because each contains the path of the
        // one it refers to.
        const QString third = writeFile(QStringLiteral("third.json"), R"({"third": {"x": 1}})");
        const QString second = writeFile(QStringLiteral("second.json"),
                                         QStringLiteral(R"({"second": {"x": 1}, "config_files": {"more": "%1"}})")
                                             .arg(third)
                                             .toUtf8());
        // Key "a", which sorts before "b", names a file that is never written; second.json has to
        // be loaded all the same. Passing both paths to one arg() call keeps a "%2" inside the
        // first path from being replaced.
        const QString first = writeFile(QStringLiteral("first.json"),
                                        QStringLiteral(R"({"config_files": {"b": "%1", "a": "%2"}})")
                                            .arg(second, m_tmp.filePath(QStringLiteral("none.json")))
                                            .toUtf8());
        LogCapture capture;
        ConfigurationManager config;
        config.load(first);
        QVERIFY(config.isGroup(QStringLiteral("second")));
        // Only the list in the file given to load() is followed. The list in second.json is not,
        // which also keeps files that name each other from loading without end.
        QVERIFY(!config.isGroup(QStringLiteral("third")));
        QCOMPARE(capture.texts(QtWarningMsg).size(), 1); // the missing one
    }

    void stringMapConvertsLeaves()
    {
        ConfigurationManager config;
        QVERIFY(config.readJsonFile(writeFile(
            QStringLiteral("map.json"),
            R"({"g": {"t": "text", "n": 2.5, "i": 3, "b": true, "l": [1], "o": {"x": 1}, "z": null}})")));
        // Numbers and bools become text, 3 without a decimal part. A list, an object and null keep
        // their key with an empty text, so the map has as many entries as the group.
        QMap<QString, QString> expected;
        expected.insert("t", "text");
        expected.insert("n", "2.5");
        expected.insert("i", "3");
        expected.insert("b", "true");
        expected.insert("l", "");
        expected.insert("o", "");
        expected.insert("z", "");
        QCOMPARE(config.group(QStringLiteral("g")).getStringMap(), expected);

        LogCapture capture;
        // A view on a value instead of a group gives an empty map, and the message names only the
        // last step, "t".
        QVERIFY(config.group(QStringLiteral("g/t")).getStringMap().isEmpty());
        QVERIFY(capture.contains(QtDebugMsg, QStringLiteral("ConfigurationManager - unknown prefix: t")));
        // A value of another type gives an empty array, so callers cannot tell it from an array
        // without elements.
        QVERIFY(config.getJsonArray(QStringLiteral("g/t")).isEmpty());
        QCOMPARE(config.getJsonArray(QStringLiteral("g/l")), QJsonArray{1});
    }

    void writeJsonFileRoundTrip()
    {
        ConfigurationManager config = builtInConfiguration();
        const QString out = m_tmp.filePath(QStringLiteral("out.json"));
        // Called on the "brand" view, but the file keeps that level: read into an empty
        // configuration, the values are found under "brand/" again.
        QVERIFY(config.group(QStringLiteral("brand")).writeJsonFile(out));
        ConfigurationManager reread;
        QVERIFY(reread.readJsonFile(out));
        QCOMPARE(reread.getString(QStringLiteral("brand/appName")), QStringLiteral("Calvenor Corvane Client"));
        QCOMPARE(reread.getInt(QStringLiteral("brand/apiVersion")), 3);
        LogCapture capture;
        // Missing folders are not created; the call returns false.
        QVERIFY(!config.writeJsonFile(m_tmp.filePath(QStringLiteral("no/such/dir/out.json"))));
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included after
// it.
CORVANE_TEST_MAIN(TestConfiguration)
#include "tst_configuration.moc"

/*
 * Checks that NetProxy stores one set of proxy credentials in the settings, finds it again by
 * address, removes it, and describes proxies and authenticators as log text. The storage tests
 * create a TestSettingsStore first, let NetProxy save or load, and look at the raw "net/proxy_..."
 * keys through store.open(). The text tests compare whole strings, so any change of wording in
 * NetProxy has to be repeated here. The system proxy test sets environment variables for the
 * process and has to clean them up itself.
 */
#include "TestMain.h"

#include "LogCapture.h"
#include "TestSettingsStore.h"

#include "connection/NetProxy.h"
#include "core/LocalValueCipher.h"

#include <QAuthenticator>
#include <QSettings>

class TestNetProxy : public QObject
{
    Q_OBJECT
private slots:
    void saveAndLoadByAddress()
    {
        TestSettingsStore store;
        NetProxy saved;
        saved.setUrl(QStringLiteral("proxy.local"), 3128);
        saved.setUser(QStringLiteral("anna"));
        // The non-ASCII letter makes sure the password survives encryption and decryption without
        // loss of characters.
        saved.setPassword(QStringLiteral("s3cret ü"));
        QCOMPARE(saved.url(), QStringLiteral("proxy.local:3128"));
        saved.saveToSettings();

        NetProxy loaded;
        QVERIFY(loaded.loadFromSettings(QStringLiteral("proxy.local"), 3128));
        QCOMPARE(loaded.url(), QStringLiteral("proxy.local:3128"));
        QCOMPARE(loaded.user(), QStringLiteral("anna"));
        QCOMPARE(loaded.password(), QStringLiteral("s3cret ü"));

        NetProxy other;
        // The port is part of the address: the same host with 8080 is not found, and the object
        // stays empty.
        QVERIFY(!other.loadFromSettings(QStringLiteral("proxy.local"), 8080));
        QVERIFY(other.url().isEmpty() && other.user().isEmpty() && other.password().isEmpty());

        // The password is stored enciphered, never as typed.
        const auto settings = store.open();
        const QString stored = settings->value(QStringLiteral("net/proxy_password")).toString();
        QVERIFY(!stored.contains(QStringLiteral("s3cret")));
        // Holds only as long as encrypt() returns the same text for the same input. A cipher with
        // a random part per call would need a check through decryption instead.
        QCOMPARE(stored, LocalValueCipher::encrypt(QStringLiteral("s3cret ü")));
        QVERIFY(settings->value(QStringLiteral("net/proxy_created_ts")).toDateTime().isValid());
    }

    // The keys do not contain the address, so there is room for one proxy only. Saving b:2
    // overwrites a:1, which can then no longer be loaded.
    void secondAddressReplacesTheFirst()
    {
        TestSettingsStore store;
        NetProxy first;
        first.setUrl(QStringLiteral("a"), 1);
        first.setPassword(QStringLiteral("one"));
        first.saveToSettings();
        NetProxy second;
        second.setUrl(QStringLiteral("b"), 2);
        second.setPassword(QStringLiteral("two"));
        second.saveToSettings();

        NetProxy probe;
        // This overload takes the address as one "host:port" text, the form url() returns.
        QVERIFY(!probe.loadFromSettings(QStringLiteral("a:1")));
        QVERIFY(probe.loadFromSettings(QStringLiteral("b:2")));
        QCOMPARE(probe.password(), QStringLiteral("two"));
    }

    void removeOnlyTheStoredAddress()
    {
        TestSettingsStore store;
        NetProxy proxy;
        proxy.setUrl(QStringLiteral("h"), 3128);
        proxy.setUser(QStringLiteral("u"));
        proxy.saveToSettings();

        // A different port returns false and must leave the stored entry untouched.
        QVERIFY(!NetProxy::removeFromSettings(QStringLiteral("h"), 8080));
        QVERIFY(store.open()->contains(QStringLiteral("net/proxy_url")));
        QVERIFY(NetProxy::removeFromSettings(QStringLiteral("h"), 3128));
        const auto settings = store.open();
        // All four keys have to go, including the password and the timestamp. The key is passed as
        // the message so that a failure tells which one was left.
        for (const char *key : {"net/proxy_url", "net/proxy_user", "net/proxy_password", "net/proxy_created_ts"})
            QVERIFY2(!settings->contains(QString::fromLatin1(key)), key);
    }

    void undecipherablePasswordIsNotLoaded()
    {
        TestSettingsStore store;
        {
            // The block drops this settings handle before NetProxy reads the keys.
            const auto settings = store.open();
            settings->setValue(QStringLiteral("net/proxy_url"), QStringLiteral("h:1"));
            settings->setValue(QStringLiteral("net/proxy_user"), QStringLiteral("u"));
            // Written directly, without going through LocalValueCipher::encrypt().
            settings->setValue(QStringLiteral("net/proxy_password"), QStringLiteral("00112233445566778899aabbccddeeff"));
        }
        LogCapture log;
        NetProxy proxy;
        // The address matches, so it is the password that makes the load fail. The user name is
        // not kept either, which avoids half-loaded credentials.
        QVERIFY(!proxy.loadFromSettings(QStringLiteral("h:1")));
        QVERIFY(proxy.user().isEmpty());
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Unabel to load proxy credentials: Unable to decrypt")));
    }

    void typeNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "DefaultProxy";
        QTest::newRow("1") << 1 << "Socks5Proxy";
        QTest::newRow("2") << 2 << "NoProxy";
        QTest::newRow("3") << 3 << "HttpProxy";
        QTest::newRow("4") << 4 << "HttpCachingProxy";
        QTest::newRow("5") << 5 << "FtpCachingProxy";
        // A number without an enumerator is printed with its value, so it can still be recognised
        // in a log.
        QTest::newRow("9") << 9 << "Unknown(9)";
    }
    void typeNames()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QCOMPARE(NetProxy::proxyTypeName(static_cast<QNetworkProxy::ProxyType>(type)), name);
    }

    void proxyText()
    {
        // No capabilities are set, so Qt's defaults for the type decide the flags:
        // HttpCachingProxy caches but does not tunnel, hence "transparent: false". The plain
        // HttpProxy further down reports true for both.
        QNetworkProxy proxy(QNetworkProxy::HttpCachingProxy, QStringLiteral("cache.lan"), 8080);
        QCOMPARE(NetProxy::proxyToString(proxy),
                 QStringLiteral("proxy host: cache.lan port: 8080 type: HttpCachingProxy caching: true transparent: false"));
    }

    void authenticatorText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("tail");
        QTest::newRow("none") << QString() << QVariant() << " options: none";
        QTest::newRow("int") << "n" << QVariant(5) << " options [1]: ,n:'5'";
        QTest::newRow("64-bit int") << "l" << QVariant(qint64(-7)) << " options [1]: ,l:'-7'";
        QTest::newRow("unsigned int") << "u" << QVariant(5u) << " options [1]: ,u:'5'";
        QTest::newRow("bool") << "b" << QVariant(true) << " options [1]: ,b:'true'";
        QTest::newRow("text") << "t" << QVariant(QStringLiteral("x")) << " options [1]: ,t:'x'";
        // A double is shown by type name only, without its value, unlike the integer, bool and
        // text rows.
        QTest::newRow("other") << "d" << QVariant(2.5) << " options [1]: ,d:(type:double)";
    }
    void authenticatorText()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(QString, tail);
        QAuthenticator auth;
        auth.setUser(QStringLiteral("secretuser"));
        auth.setPassword(QStringLiteral("secretpw"));
        // The "none" row has no name and sets no option, which leads to "options: none".
        if (!name.isEmpty())
            auth.setOption(name, value);
        const QString text = NetProxy::authenticatorToString(&auth);
        QCOMPARE(text, QStringLiteral("auth realm:''") + tail);
        // User and password both begin with "secret", so this one search shows that neither gets
        // into the text.
        QVERIFY(!text.contains(QStringLiteral("secret")));
    }

    // The platform's proxies come from the environment here.
    void checkSystemProxy_data()
    {
        QTest::addColumn<QByteArray>("proxyVariable");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("none") << QByteArray()
                              << QStringList{QStringLiteral("NetProxy::checkNetworkProxy: no system proxy required")};
        QTest::newRow("http proxy")
            << QByteArray("http://proxy.lan:3128")
            << QStringList{QStringLiteral("NetProxy::checkNetworkProxy: system proxy[0 of 1]: type:HttpProxy(3) "
                                          "host:'proxy.lan' port:3128 caching:true transparent:true")};
    }
    void checkSystemProxy()
    {
        QFETCH(QByteArray, proxyVariable);
        QFETCH(QStringList, lines);
        // Clears whatever the calling environment has set, in both spellings. A leftover proxy or
        // no_proxy entry would change the result.
        for (const char *var : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                "no_proxy", "NO_PROXY"})
            qunsetenv(var);
        // The URL below is https, so this is the variable that applies to it.
        if (!proxyVariable.isEmpty())
            qputenv("https_proxy", proxyVariable);
        LogCapture log;
        NetProxy::checkNetworkProxy(QUrl(QStringLiteral("https://service.example/")));
        // Must come before QCOMPARE, which returns from the function on failure and would leave
        // the variable set for later tests.
        qunsetenv("https_proxy");
        // Other debug output is filtered out; the remaining lines must match in number and order.
        QCOMPARE(log.texts(QtDebugMsg).filter(QStringLiteral("NetProxy::")), lines);
    }
};

CORVANE_TEST_MAIN(TestNetProxy)
#include "tst_netproxy.moc"

/*
 * Checks helpers of the connection code: the cookie jar's signal for the session cookie, the
 * functions that turn network and TLS error values into names, the form of the TLS library
 * description, and the masking of secrets in header lines and JSON text. Each test builds its own
 * input and shares no state with the others, so their order does not matter. A slot whose name
 * ends in _data fills the table for the slot of the same name, which Qt Test then runs once per
 * row.
 */
#include "TestMain.h"

#include "connection/SslUtil.h"
#include "connection/TrackingCookieJar.h"
#include "connection/TrafficLog.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

class TestCookies : public QObject
{
    Q_OBJECT

private slots:
    void jarReportsOnlyTheSessionCookie();
    void names_data();
    void names();
    void libraryInfoShape();
    void requestHeadersMaskSecrets();
    void jsonMask_data();
    void jsonMask();
};

void TestCookies::jarReportsOnlyTheSessionCookie()
{
    TrackingCookieJar jar;
    QSignalSpy seen(&jar, &TrackingCookieJar::setCookieJsessionidReceived);
    const QUrl url(QStringLiteral("https://service.test/api"));
    QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies("JSESSIONID=abc; Path=/");
    // The name differs from the first cookie in case alone. It must not raise the signal: a
    // comparison that ignored case would make the count 2.
    cookies += QNetworkCookie::parseCookies("jsessionid=low; Path=/");
    cookies += QNetworkCookie::parseCookies("theme=dark; Path=/");
    QVERIFY(jar.setCookiesFromUrl(cookies, url));
    QCOMPARE(seen.count(), 1);
    QCOMPARE(seen.at(0).at(0).value<QNetworkCookie>().value(), QByteArray("abc"));
    // The jar reports one cookie but stores all three. Cookie names are case-sensitive, so the
    // lower-case one does not replace the first.
    QCOMPARE(jar.cookiesForUrl(url).size(), 3);
}

void TestCookies::names_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("name");

    QTest::newRow("proxy auth") << "net" << 105 << "ProxyAuthenticationRequiredError";
    // A value outside the enum still gives a text with its number, in another form than the TLS
    // names use: undefined[12345] here, Unknown(25) there.
    QTest::newRow("net unknown") << "net" << 12345 << "undefined[12345]";
    QTest::newRow("ssl unspecified") << "ssl" << -1 << "UnspecifiedError";
    QTest::newRow("ssl self signed") << "ssl" << 9 << "SelfSignedCertificate";
    // 24 is the highest value expected to have a name. The next two rows lie just outside the
    // range at either end, while -1 still belongs to it.
    QTest::newRow("ssl last") << "ssl" << 24 << "CertificateBlacklisted";
    QTest::newRow("ssl past end") << "ssl" << 25 << "Unknown(25)";
    QTest::newRow("ssl negative") << "ssl" << -2 << "Unknown(-2)";
}

void TestCookies::names()
{
    QFETCH(QString, kind);
    QFETCH(int, value);
    QFETCH(QString, name);
    if (kind == QLatin1String("net"))
        QCOMPARE(networkErrorName(QNetworkReply::NetworkError(value)), name);
    else
        QCOMPARE(SslUtil::sslErrorName(QSslError::SslError(value)), name);
}

void TestCookies::libraryInfoShape()
{
    const QString info = SslUtil::sslLibraryInfo();
    // Versions differ between machines, so only the form is fixed: some text, a space, then
    // brackets holding three semicolons and so four fields, which may be empty. "A [b;c;d;e]"
    // would match.
    const QRegularExpression shape(QStringLiteral("^[^\\[]+ \\[[^;]*;[^;]*;[^;]*;[^;]*\\]$"));
    QVERIFY2(shape.match(info).hasMatch(), qPrintable(info));
}

void TestCookies::requestHeadersMaskSecrets()
{
    QNetworkRequest request(QUrl(QStringLiteral("https://service.test/")));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("X-XSRF-TOKEN", "t0ken");
    // The lower-case name checks that this header is masked whatever its case.
    request.setRawHeader("cookie", "JSESSIONID=abc");
    const QStringList lines = requestHeaderLines(request);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("Accept: application/json"));
    QVERIFY(lines.at(1).startsWith(QLatin1String("X-XSRF-TOKEN: ")));
    QVERIFY(!lines.at(1).contains(QLatin1String("t0ken")));
    QVERIFY(!lines.at(2).contains(QLatin1String("abc")));
}

void TestCookies::jsonMask_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QByteArray>("kept");

    QTest::newRow("pub A") << QByteArray(R"({"step":"IDENTIFY_USER","a":"0abc","username":"bob"})") << QByteArray("0abc")
                           << QByteArray("bob");
    QTest::newRow("indented") << QByteArray("{\n    \"m1\": \"deadbeef\",\n    \"step\": \"VERIFY_M1\"\n}")
                              << QByteArray("deadbeef") << QByteArray("VERIFY_M1");
    QTest::newRow("nested data") << QByteArray(R"({"status":0,"data":{"salt":"5a","b":"99ff","loginState":"IDENTIFIED"}})")
                                 << QByteArray("99ff") << QByteArray("IDENTIFIED");
    // The value contains an escaped quote. A mask that stopped there would leave cd behind, so
    // that tail is what must be gone.
    QTest::newRow("escaped quote") << QByteArray(R"({"password":"ab\"cd","title":"t"})") << QByteArray("cd")
                                   << QByteArray("title");
    QTest::newRow("server proof") << QByteArray(R"({"status":0,"data":{"loginState":"PRE_AUTHENTICATED","m2":"f00d"}})")
                                  << QByteArray("f00d") << QByteArray("PRE_AUTHENTICATED");
    QTest::newRow("code and device name")
        << QByteArray(R"({"step":"CONCLUDE_WITH_KEY_AND_TAN","tan":"c0de","deviceName":"d3v1ce"})") << QByteArray("c0de")
        << QByteArray("CONCLUDE_WITH_KEY_AND_TAN");
    QTest::newRow("device name") << QByteArray(R"({"deviceName":"d3v1ce","step":"CONCLUDE_WITH_KEY"})")
                                 << QByteArray("d3v1ce") << QByteArray("CONCLUDE_WITH_KEY");
    // The text breaks off inside the value, with no closing quote. The digits must vanish all the
    // same, and the key must stay readable.
    QTest::newRow("cut value") << QByteArray(R"({"userKey":"0011223344)") << QByteArray("0011223344")
                               << QByteArray("userKey");
}

void TestCookies::jsonMask()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, secret);
    QFETCH(QByteArray, kept);
    const QByteArray masked = maskSecretsInJson(json);
    QVERIFY2(!masked.contains(secret), masked.constData());
    QVERIFY2(masked.contains(kept), masked.constData());
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included after
// it.
CORVANE_TEST_MAIN(TestCookies)
#include "tst_cookies.moc"

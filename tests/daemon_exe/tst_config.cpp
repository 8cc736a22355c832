// Configuration from the environment, log severities and volume identity.

#include "TestMain.h"

#include "Config.h"
#include "Log.h"
#include "Platform.h"
#include "fuse_linux/FuseDriverImpl.h"

#include <cstdlib>
#include <stdexcept>

using namespace orbelin::daemon;

namespace {

// Feeds readConfig() sets of environment variables and compares the resulting Config or the exact
// error text, then checks three helpers: log severities and function names, the conversion of
// UTF-8 to UTF-16, and the volume serial. The configuration tests go through setEnvironment(),
// which first clears the variables listed here. A variable missing from this list would keep its
// value from the shell or from an earlier row, so a new setting has to be added here as well.
const char *const kVariables[] = {"VANTOREL_STORAGE", "VANTOREL_MOUNT", "VANTOREL_METHOD",
                                  "VANTOREL_KEY", "VANTOREL_VOLUME_ICON", "VANTOREL_BRAND"};

// "NAME=value;NAME=value" sets exactly those variables.
void setEnvironment(const QString &assignments)
{
    // Cleared first, so a variable left out of the assignments is truly unset and not just empty.
    for (const char *name : kVariables)
        qunsetenv(name);
    for (const QString &pair : assignments.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Splits at the first equals sign, so a value may contain another one, but not a
        // semicolon, which ends the pair.
        const int eq = pair.indexOf(QLatin1Char('='));
        qputenv(pair.left(eq).toLatin1().constData(), pair.mid(eq + 1).toUtf8());
    }
}

} // namespace

class ConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void readConfig_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("enabled");

        const QString paths = QStringLiteral("VANTOREL_STORAGE=/s;VANTOREL_MOUNT=/m;");
        QTest::newRow("complete") << paths + "VANTOREL_METHOD=aes128;VANTOREL_KEY=00" << QString() << true;
        // Storage and mount are both missing here; the message shows that storage is checked
        // first.
        QTest::newRow("nothing set: storage first") << QString()
            << "Driver storage location not specified, use VANTOREL_STORAGE environment variable to set." << false;
        QTest::newRow("no mount") << "VANTOREL_STORAGE=/s"
            << "Mount point not specified, use VANTOREL_MOUNT environment variable to set." << false;
        // The method name is compared with regard to case, and the message quotes the value as it
        // was given.
        QTest::newRow("method in upper case") << paths + "VANTOREL_METHOD=AES128;VANTOREL_KEY=00"
            << "Encryption mode 'AES128', use VANTOREL_METHOD environment variable to set. Possible values are aes128"
            << false;
        QTest::newRow("no key") << paths + "VANTOREL_METHOD=aes128"
            << "Encryption key not specified, use VANTOREL_KEY environment variable to set." << false;
        // Encryption is switched on by the method; a key alone is accepted and leaves it off.
        QTest::newRow("no method, key present") << paths + "VANTOREL_KEY=00" << QString() << false;
        QTest::newRow("no method, no key") << paths << QString() << false;
        // The word "invalid" is a marker for the test body, because a QString column cannot carry
        // the broken bytes themselves.
        QTest::newRow("path not UTF-8") << "invalid" << "bad conversion" << false;
    }

    void readConfig()
    {
        QFETCH(QString, environment);
        QFETCH(QString, error);
        QFETCH(bool, enabled);
        if (environment == QLatin1String("invalid")) {
            // Raw invalid UTF-8 bytes in the value.
            setEnvironment(QString());
            // The byte 0xff occurs nowhere in valid UTF-8. Going through setEnvironment() would
            // encode the text again and make it valid.
            qputenv("VANTOREL_STORAGE", QByteArray("/s\xff"));
            qputenv("VANTOREL_MOUNT", "/m");
        } else {
            setEnvironment(environment);
        }
        try {
            auto config = orbelin::daemon::readConfig();
            // Reached only when nothing was thrown, so a row that expects an error fails here.
            QVERIFY2(error.isEmpty(), "accepted a configuration that must be refused");
            QCOMPARE(config->encryptionEnabled, enabled);
            QCOMPARE(QString::fromStdString(config->storage), QStringLiteral("/s"));
            QCOMPARE(QString::fromStdString(config->mount), QStringLiteral("/m"));
        } catch (const std::exception &e) {
            // For a row that expects success the error is empty, so an unexpected exception fails
            // with its own text shown.
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    void optionalValues()
    {
        // The brand has a letter outside ASCII, so its bytes must pass through unchanged. There is
        // no method, yet the key is still stored; its length is not checked at this stage.
        setEnvironment(QStringLiteral("VANTOREL_STORAGE=/s;VANTOREL_MOUNT=/m;VANTOREL_BRAND=Drive Ä;VANTOREL_KEY=ab"));
        auto config = orbelin::daemon::readConfig();
        QCOMPARE(QString::fromStdString(config->brand), QStringLiteral("Drive Ä"));
        QCOMPARE(QString::fromStdString(config->key), QStringLiteral("ab"));
        QVERIFY(config->volumeIcon.empty());
    }

    void severityFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("severity");
        QTest::newRow("DEBUG") << "DEBUG" << int(log::Severity::Debug);
        // The first letter alone decides, and only in upper case: "Dxyz" is Debug, while "debug"
        // is None.
        QTest::newRow("any D word") << "Dxyz" << int(log::Severity::Debug);
        QTest::newRow("WARN") << "WARN" << int(log::Severity::Warn);
        QTest::newRow("ERROR") << "ERROR" << int(log::Severity::Error);
        QTest::newRow("FATAL") << "FATAL" << int(log::Severity::Fatal);
        QTest::newRow("INFO") << "INFO" << int(log::Severity::Info);
        QTest::newRow("VERB") << "VERB" << int(log::Severity::Verb);
        QTest::newRow("lower case") << "debug" << int(log::Severity::None);
        QTest::newRow("empty") << "" << int(log::Severity::None);
        QTest::newRow("other letter") << "x" << int(log::Severity::None);
    }

    void severityFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, severity);
        QCOMPARE(int(log::severityFromText(text.toStdString())), severity);
    }

    void qualifiedName_data()
    {
        QTest::addColumn<QString>("pretty");
        QTest::addColumn<QString>("name");
        QTest::newRow("method") << "bool orbelin::daemon::DriverThread::setState(orbelin::daemon::DriverThread::State)"
                                << "orbelin::daemon::DriverThread::setState";
        QTest::newRow("virtual const") << "virtual int ns::A::f() const" << "ns::A::f";
        // The return type holds spaces, commas and a nested template, so cutting at the first
        // space would give a piece of the type instead of the name.
        QTest::newRow("template return") << "std::vector<int, std::allocator<int> > ns::g(int)" << "ns::g";
        QTest::newRow("free function") << "int main()" << "main";
    }

    void qualifiedName()
    {
        QFETCH(QString, pretty);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(log::qualifiedName(pretty.toUtf8().constData())), name);
    }

    void toWide_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ascii") << QByteArray("/home/a") << true;
        QTest::newRow("two and three bytes") << QByteArray("\xc3\xa4\xe2\x82\xac") << true;
        // This character lies above U+FFFF, so it takes two UTF-16 units, a surrogate pair.
        QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x98\x80") << true;
        QTest::newRow("stray continuation") << QByteArray("\x80") << false;
        QTest::newRow("cut sequence") << QByteArray("\xe2\x82") << false;
        // Two bytes that would decode to a slash, which has a one-byte form; the longer spelling
        // must be refused.
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << false;
        // Would decode to U+D800, half of a surrogate pair, which is no character of its own.
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
    }

    void toWide()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(bool, valid);
        try {
            const std::u16string wide = Platform::toWide(utf8.toStdString());
            // Invalid input must throw before this line; if it converts, the row fails here.
            QVERIFY(valid);
            QCOMPARE(QString::fromUtf16(wide.data(), int(wide.size())), QString::fromUtf8(utf8));
        } catch (const std::range_error &e) {
            QVERIFY(!valid);
            QCOMPARE(QString(e.what()), QStringLiteral("bad conversion"));
        }
    }

    void volumeSerial()
    {
        // FNV-1a over the UTF-16LE bytes, computed here by hand for "/a".
        quint32 h = 0x811C9DC5u;
        // Each ASCII character gives its code and then a zero byte: the slash is 2f 00 and the
        // letter a is 61 00. The 32-bit multiplication is meant to wrap.
        for (const unsigned char b : {0x2f, 0x00, 0x61, 0x00}) {
            h ^= b;
            h *= 0x01000193u;
        }
        QCOMPARE(FuseDriverImpl::volumeSerial("/a"), h);
        QCOMPARE(FuseDriverImpl::volumeSerial("/home/x/Drive"), FuseDriverImpl::volumeSerial("/home/x/Drive"));
        // The two paths differ in the case of one letter, so the path must not be folded before
        // hashing.
        QVERIFY(FuseDriverImpl::volumeSerial("/home/x/Drive") != FuseDriverImpl::volumeSerial("/home/x/drive"));
    }
};

CORVANE_TEST_MAIN(ConfigTest)
#include "tst_config.moc"

/*
 * Checks how the password records are read from JSON, written for transport, carried in a QVariant
 * and printed to the log. The table-driven tests pass raw JSON text, so that missing keys and
 * wrong types reach fromJson() as they would in a real answer. A refused read must return false,
 * leave the record empty and give its reason in errorString(). The tests share no state; each
 * builds its own records.
 */
#include "connection/EmptyPasswordsTO.h"
#include "connection/PasswordIdListTO.h"
#include "passwords/PasswordTO.h"
#include "passwords/PasswordViewModel.h"
#include "passwords/SinglePasswordTO.h"

#include "TestMain.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Text that does not parse gives an empty object and no error, so a slip in a literal shows up as
// a missing key in the record under test.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void listRead_data();
    void listRead();
    void idList();
    void singlePassword_data();
    void singlePassword();
    void transportJson();
    void viewModelTravelsInVariant();
    void debugForms();
};

void TestRecords::listRead_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("error");

    // The part of an entry after its title, shared by three entries. They all have id "1", which
    // the reader accepts.
    const char *entry = R"("id":"1","username":"u","url":"","comment":"")";
    // Capitals come before small letters: "B" is 66, "a" is 97 and "b" is 98, hence B, a, b.
    QTest::newRow("sorted by code unit") << QByteArray(R"({"passwordsMax":5,"passwords":[{"title":"b",)") + entry
            + R"(},{"title":"B",)" + entry + R"(},{"title":"a",)" + entry + "}]}"
                                         << true << QStringList{"B", "a", "b"} << QString();
    QTest::newRow("empty list") << QByteArray(R"({"passwordsMax":7,"passwords":[]})") << true << QStringList()
                                << QString();
    // The first entry is valid, but it is dropped together with the bad one: a list is read whole
    // or not at all.
    QTest::newRow("numeric id spoils the whole list")
        << QByteArray(R"({"passwordsMax":5,"passwords":[{"id":"1","title":"ok","username":"","url":"","comment":""},)"
                      R"({"id":2,"title":"bad","username":"","url":"","comment":""}]})")
        << false << QStringList() << "json object: key 'id': value is not a string";
    // The limit is required even when there are no entries to count.
    QTest::newRow("no limit") << QByteArray(R"({"passwords":[]})") << false << QStringList()
                              << "json object: missing key: 'passwordsMax'";
}

void TestRecords::listRead()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, ok);
    QFETCH(QStringList, titles);
    QFETCH(QString, error);

    EmptyPasswordsTO list;
    QCOMPARE(list.fromJson(QJsonDocument::fromJson(data).object()), ok);
    QStringList read;
    for (const EmptyPasswordTO &e : list.passwords())
        read << e.title();
    // For the failing rows this compares with an empty list, which shows that no partial result is
    // left behind.
    QCOMPARE(read, titles);
    QCOMPARE(list.errorString(), error);
}

void TestRecords::idList()
{
    PasswordIdListTO ids;
    QVERIFY(ids.fromJson(json(R"({"password-ids":[3,"x",5]})")));
    // Unlike the entry list, this one is read leniently: an element that is not a number becomes 0
    // and keeps its place, and the read still succeeds.
    QCOMPARE(ids.ids(), (QList<int>{3, 0, 5}));
}

void TestRecords::singlePassword_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("ivBytes");

    // Two hex digits make one byte, so 32 digits give 16.
    QTest::newRow("32 hex digits") << QByteArray(R"({"id":"4","password":"ab","transportIv":"00112233445566778899aabbccddeeff"})")
                                   << true << 16;
    // The length is not checked while reading: "0011" gives an IV of 2 bytes and no error, so code
    // that needs 16 bytes cannot rely on a successful read.
    QTest::newRow("short iv still reads") << QByteArray(R"({"id":"4","password":"ab","transportIv":"0011"})") << true
                                          << 2;
    QTest::newRow("missing iv") << QByteArray(R"({"id":"4","password":"ab"})") << false << 0;
}

void TestRecords::singlePassword()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, ok);
    QFETCH(int, ivBytes);

    SinglePasswordTO record;
    QCOMPARE(record.fromJson(QJsonDocument::fromJson(data).object()), ok);
    QCOMPARE(record.transportIv().size(), ivBytes);
    if (!ok) {
        // The id was present in the data, but a failed read keeps none of it.
        QVERIFY(record.id().isEmpty());
        QCOMPARE(record.errorString(), QStringLiteral("json object: missing key: 'transportIv'"));
    }
}

void TestRecords::transportJson()
{
    PasswordTO record;
    record.setId(QStringLiteral("9"));
    record.setTitle(QStringLiteral("t"));
    record.setPassword(QStringLiteral("abcd"));
    record.setTransportIv("00112233445566778899aabbccddeeff");
    const QJsonObject o = record.toTransportJson().object();
    // The id was set but is not part of the body. The user name, the address and the comment were
    // not set and are written all the same. QJsonObject returns its keys sorted, so the order here
    // is alphabetical.
    QCOMPARE(o.keys(), (QStringList{"comment", "password", "title", "transportIv", "url", "username"}));
    // A field that was not set goes out as an empty string, not as null.
    QVERIFY(o.value("comment").isString());
    QCOMPARE(o.value("comment").toString(), QString());
    // This record holds the IV as hex text and passes it on unchanged.
    QCOMPARE(o.value("transportIv").toString(), QStringLiteral("00112233445566778899aabbccddeeff"));
}

void TestRecords::viewModelTravelsInVariant()
{
    // Each argument is a different letter, so a mix-up of two fields would show; the fourth comes
    // back as username().
    PasswordViewModel model(QStringLiteral("t"), QStringLiteral("p"), QStringLiteral("u"), QStringLiteral("n"),
                            QStringLiteral("c"), PasswordViewModel::Create);
    model.setPwdId(QStringLiteral("3"));
    const QVariant v = QVariant::fromValue(model);
    // The name is known only if the type is registered with the meta-object system.
    QCOMPARE(QMetaType::typeName(v.userType()), "PasswordViewModel");
    const PasswordViewModel back = v.value<PasswordViewModel>();
    QCOMPARE(back.pwdId(), QStringLiteral("3"));
    QCOMPARE(back.username(), QStringLiteral("n"));
    QCOMPARE(back.mode(), int(PasswordViewModel::Create));
    // A model made without arguments is in edit mode, so Create above had to survive the trip to
    // pass.
    QCOMPARE(PasswordViewModel().mode(), int(PasswordViewModel::Edit));
}

// The logs name every field of the records that travel to and from the service.
void TestRecords::debugForms()
{
    // The temporary QDebug writes to the string by the end of its statement. It adds a space after
    // each item, which trimmed() removes.
    const auto text = [](const auto &record) {
        QString out;
        QDebug(&out) << record;
        return out.trimmed();
    };
    EmptyPasswordsTO list;
    QVERIFY(list.fromJson(json("{\"passwordsMax\":5,\"passwords\":[{\"id\":\"7\",\"title\":\"Bank\","
                               "\"username\":\"ann\",\"url\":\"https://bank.example\",\"comment\":\"old\"}]}")));
    // Strings are printed in quotes, so an empty errorString is still visible.
    QCOMPARE(text(list.passwords().first()), QStringLiteral("EmptyPasswordTO(id:\"7\", title:\"Bank\", username:\"ann\", "
                                                            "url:\"https://bank.example\", comment:\"old\", "
                                                            "errorString:\"\")"));
    // The entries are nested in parentheses, each in the same form as when printed alone.
    QCOMPARE(text(list), QStringLiteral("EmptyPasswordsTO(passwordsMax:5, passwords:(EmptyPasswordTO(id:\"7\", "
                                        "title:\"Bank\", username:\"ann\", url:\"https://bank.example\", "
                                        "comment:\"old\", errorString:\"\")), errorString:\"\")"));
    SinglePasswordTO single;
    QVERIFY(single.fromJson(json("{\"id\":\"7\",\"password\":\"c0ffee\",\"transportIv\":\"0011\"}")));
    // The password appears under the name encryptedPassword and stays in its encrypted form. The
    // IV was decoded to bytes on reading and is printed as hex again. This record prints no
    // errorString.
    QCOMPARE(text(single), QStringLiteral("SinglePasswordTO(id:\"7\", encryptedPassword:\"c0ffee\", transportIv:\"0011\")"));
}

CORVANE_TEST_MAIN(TestRecords)
#include "tst_records.moc"

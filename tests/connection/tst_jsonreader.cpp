/*
 * Checks how JsonReader parses text into an object, reads typed values from it and converts a
 * single value, and what it reports through its ok and error outputs. The tests are tables: a row
 * gives the input and the expected result, flag and exact message, and one slot runs them. The six
 * getters share one table, with get() choosing the getter by name. Before most calls the outputs
 * are set to wrong values, so a reader that leaves them untouched fails the test.
 */
#include "TestMain.h"

#include "connection/base/JsonReader.h"

#include <QJsonDocument>

class TestJsonReader : public QObject
{
    Q_OBJECT

private:
    // Text that does not parse gives an empty object here, so a typing error in a row would show
    // up as the message for an empty object.
    static QJsonObject obj(const char *json) { return QJsonDocument::fromJson(json).object(); }

    // Runs one getter by name; returns the value as a variant.
    static QVariant get(const QString &getter, const QJsonObject &o, const QString &key, bool mandatory, bool *ok,
                        QString *err)
    {
        // The getters return different types. Wrapping the results in a QVariant lets one table
        // and one comparison serve them all.
        if (getter == QLatin1String("int"))
            return JsonReader::getInt(o, key, mandatory, ok, err);
        if (getter == QLatin1String("int64"))
            return JsonReader::getInt64(o, key, mandatory, ok, err);
        if (getter == QLatin1String("bool"))
            return JsonReader::getBool(o, key, mandatory, ok, err);
        if (getter == QLatin1String("string"))
            return JsonReader::getString(o, key, mandatory, ok, err);
        if (getter == QLatin1String("object"))
            return JsonReader::getObject(o, key, mandatory, ok, err).toVariantMap();
        // Any name not matched above ends up here, so a new getter needs its own branch before
        // this line.
        return JsonReader::getArray(o, key, mandatory, ok, err).toVariantList();
    }

private slots:
    void parseObject_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::newRow("object") << QByteArray(R"({"a":1})") << true << "";
        QTest::newRow("array") << QByteArray("[]") << false << "json document is not an object";
        // An empty object is valid JSON, but parseObject() counts it as a failure with its own
        // message.
        QTest::newRow("empty object") << QByteArray("{}") << false << "json document is an empty object";
    }

    void parseObject()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        // The flag starts as the opposite of what is expected and the message as stale text.
        // Success must therefore also clear the message, not just leave it alone.
        bool gotOk = !ok;
        QString err = QStringLiteral("stale");
        const QJsonObject o = JsonReader::parseObject(data, &gotOk, &err);
        QCOMPARE(gotOk, ok);
        QCOMPARE(err, error);
        // Empty and failed go together here, because an empty object is itself an error.
        QCOMPARE(o.isEmpty(), !ok);
    }

    void parseErrorNamesCodeAndOffset_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("missing value") << QByteArray(R"({"a":})");
        QTest::newRow("garbage") << QByteArray("not json");
    }

    void parseErrorNamesCodeAndOffset()
    {
        QFETCH(QByteArray, data);
        QJsonParseError expected;
        // Qt parses the same data to supply the expected text, code and offset, so the test does
        // not depend on the wording or numbering of one Qt version.
        QJsonDocument::fromJson(data, &expected);
        bool ok = true;
        QString err;
        QVERIFY(JsonReader::parseObject(data, &ok, &err).isEmpty());
        QVERIFY(!ok);
        QCOMPARE(err, QStringLiteral("json document parse error: %1 (code=%2, pos=%3)")
                          .arg(expected.errorString())
                          .arg(int(expected.error))
                          .arg(expected.offset));
    }

    void getters_data()
    {
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("mandatory");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("error");

        // Common start of the wrong-type messages. A row adds the closing quote and the reason,
        // for example: json object: key 'k': value is not a number.
        const QString wrong = QStringLiteral("json object: key 'k");
        // Fractions are cut off toward zero: 2.9 gives 2, and -2.9 in the next row gives -2, where
        // rounding down would give -3.
        QTest::newRow("int truncates") << "int" << QByteArray(R"({"k":2.9})") << true << true << QVariant(2) << "";
        QTest::newRow("int truncates negative")
            << "int" << QByteArray(R"({"k":-2.9})") << true << true << QVariant(-2) << "";
        QTest::newRow("int of string") << "int" << QByteArray(R"({"k":"2"})") << true << false << QVariant(0)
                                       << wrong + "': value is not a number";
        // 8589934592 is 2 to the power of 33. It does not fit in 32 bits, so a detour through int
        // would lose it.
        QTest::newRow("int64 large") << "int64" << QByteArray(R"({"k":8589934592})") << true << true
                                     << QVariant(qint64(8589934592LL)) << "";
        QTest::newRow("int64 of bool") << "int64" << QByteArray(R"({"k":true})") << true << false
                                       << QVariant(qint64(0)) << wrong + "': value is not a number";
        QTest::newRow("bool") << "bool" << QByteArray(R"({"k":true})") << true << true << QVariant(true) << "";
        // Types are not converted into each other: 1 is not true, just as the string "2" and the
        // value true are not numbers in the rows above.
        QTest::newRow("bool of number") << "bool" << QByteArray(R"({"k":1})") << true << false << QVariant(false)
                                        << wrong + "': value is not a boolean";
        QTest::newRow("string") << "string" << QByteArray(R"({"k":"v"})") << true << true << QVariant("v") << "";
        QTest::newRow("optional string missing")
            << "string" << QByteArray(R"({"x":1})") << false << true << QVariant(QString()) << "";
        // Optional excuses a missing key, not a null. A key that is present with null is a wrong
        // type for the string getter.
        QTest::newRow("optional string null") << "string" << QByteArray(R"({"k":null})") << false << false
                                              << QVariant(QString()) << wrong + "': value is not a string";
        QTest::newRow("mandatory string missing") << "string" << QByteArray(R"({"x":1})") << true << false
                                                  << QVariant(QString()) << "json object: missing key: 'k'";
        QTest::newRow("object") << "object" << QByteArray(R"({"k":{"a":1}})") << true << true
                                << QVariant(QVariantMap{{"a", 1.0}}) << "";
        // The object getter differs from the string and array getters: for an optional key it
        // takes null like a missing one and succeeds with an empty object.
        QTest::newRow("optional object null")
            << "object" << QByteArray(R"({"k":null})") << false << true << QVariant(QVariantMap()) << "";
        QTest::newRow("mandatory object null") << "object" << QByteArray(R"({"k":null})") << true << false
                                               << QVariant(QVariantMap()) << wrong + "': value is not a json object";
        QTest::newRow("array") << "array" << QByteArray(R"({"k":[1,"a"]})") << true << true
                               << QVariant(QVariantList{1.0, "a"}) << "";
        QTest::newRow("optional array null") << "array" << QByteArray(R"({"k":null})") << false << false
                                             << QVariant(QVariantList()) << wrong + "': value is not a json array";
        // An object without any keys is an error for every getter, even when the key is optional.
        // The value column stays an invalid QVariant, which tells getters() not to compare the
        // result.
        for (const char *g : {"int", "int64", "bool", "string", "object", "array"}) {
            QTest::addRow("%s on empty object, optional", g)
                << g << QByteArray("{}") << false << false << QVariant() << "json object is empty";
            QTest::addRow("%s on empty object, mandatory", g)
                << g << QByteArray("{}") << true << false << QVariant() << "json object is empty";
        }
    }

    void getters()
    {
        QFETCH(QString, getter);
        QFETCH(QByteArray, json);
        QFETCH(bool, mandatory);
        QFETCH(bool, ok);
        QFETCH(QVariant, value);
        QFETCH(QString, error);
        bool gotOk = !ok;
        QString err = QStringLiteral("stale");
        const QVariant got = get(getter, obj(json.constData()), QStringLiteral("k"), mandatory, &gotOk, &err);
        QCOMPARE(gotOk, ok);
        QCOMPARE(err, error);
        if (value.isValid())
            QCOMPARE(got, value);
    }

    void gettersAcceptNullOutParameters()
    {
        // Callers may pass null for both outputs. The first call covers success, the second a
        // failure, where there would be a flag and a message to write.
        QCOMPARE(JsonReader::getInt(obj(R"({"k":4})"), QStringLiteral("k"), true, nullptr, nullptr), 4);
        QCOMPARE(JsonReader::getString(QJsonObject(), QStringLiteral("k"), true, nullptr, nullptr), QString());
    }

    void toObject_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::newRow("object") << QJsonValue(QJsonObject{{"a", 1}}) << true << "";
        // Unlike parseObject(), toObject() accepts an empty object.
        QTest::newRow("empty object") << QJsonValue(QJsonObject()) << true << "";
        // Undefined has a message of its own, while null, two rows down, is reported as a value of
        // the wrong type.
        QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined) << false << "json value: undefinded";
        QTest::newRow("number") << QJsonValue(3) << false << "json value: is not a json object";
        QTest::newRow("null") << QJsonValue() << false << "json value: is not a json object";
        QTest::newRow("array") << QJsonValue(QJsonArray{1}) << false << "json value: is not a json object";
    }

    void toObject()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        bool gotOk = !ok;
        QString err = QStringLiteral("stale");
        const QJsonObject o = JsonReader::toObject(value, &gotOk, &err);
        QCOMPARE(gotOk, ok);
        QCOMPARE(err, error);
        // On failure the result must be an empty object.
        QCOMPARE(o, ok ? value.toObject() : QJsonObject());
    }
};

CORVANE_TEST_MAIN(TestJsonReader)
#include "tst_jsonreader.moc"

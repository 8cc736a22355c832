/*
 * Checks two records held in memory, SyncSetting and FilesafeTO_v2, without opening a database.
 * For a setting it covers when it counts as valid, when it needs attention, and how its encryption
 * key, role text and expiry date behave. For a safe it covers parsing from JSON, sort order,
 * equality and the debug text. The parsing tests start from one complete JSON object and remove or
 * replace a single key.
 */
#include "TestMain.h"

#include "database/FilesafeTO_v2.h"
#include "database/SyncSetting.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <algorithm>

namespace {

// A complete object that parses without error. The quota is above the 32-bit range, so a
// conversion through int would show in the test.
QJsonObject fullSafe()
{
    return QJsonDocument::fromJson(
               "{\"safe_id\":\"S1\",\"safe_type\":\"PRIVATE\",\"safe_name\":\"Mine\",\"access\":\"rcud\","
               "\"storage_quota\":5000000000,\"storage_used\":12,\"expiry_date\":\"2030-01-01 00:00:00\","
               "\"has_trash\":true,\"root_folder_id\":\"R1\",\"role_type\":2,\"last_event\":\"E7\","
               "\"last_mod\":\"2019-01-01\"}")
        .object();
}

// Sets only what the sort order looks at; the other fields keep their defaults.
FilesafeTO_v2 safe(const QString &type, const QString &name)
{
    FilesafeTO_v2 s;
    s.safeType = type;
    s.safeName = name;
    return s;
}

} // namespace

class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    void validityAndAttention_data()
    {
        // Validity and attention are separate answers. A setting with access "r", or one whose
        // safe is missing on the server, is still valid but needs attention. A missing folder, a
        // missing or past expiry date, and empty or upper-case access letters make it invalid, and
        // then it needs attention too.
        QTest::addColumn<QString>("access");
        QTest::addColumn<int>("remoteState");
        QTest::addColumn<int>("expiryDays"); // 0: no expiry date
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("attention");
        QTest::newRow("all letters") << "crud" << 0 << 1 << true << true << false;
        QTest::newRow("read only") << "r" << 0 << 1 << true << true << true;
        QTest::newRow("upper case") << "CRUD" << 0 << 1 << true << false << true;
        QTest::newRow("no expiry date") << "crud" << 0 << 0 << true << false << true;
        QTest::newRow("expired") << "crud" << 0 << -1 << true << false << true;
        QTest::newRow("safe missing") << "crud" << 1 << 1 << true << true << true;
        QTest::newRow("folder missing") << "crud" << 0 << 1 << false << false << true;
        QTest::newRow("no letters") << "" << 0 << 1 << true << false << true;
    }

    void validityAndAttention()
    {
        QFETCH(QString, access);
        QFETCH(int, remoteState);
        QFETCH(int, expiryDays);
        QFETCH(bool, folder);
        QTemporaryDir dir;
        SyncSetting s;
        // "gone" is never created inside the temporary folder, so this path does not exist.
        s.setLocalDir(folder ? dir.path() : dir.filePath(QStringLiteral("gone")));
        s.setAccess(access);
        s.setRemoteState(SyncSetting::RemoteState(remoteState));
        // The date is written as text in local time, the form setExpiryDate parses. With 0 days
        // the setter is not called, which leaves the setting without an expiry date.
        if (expiryDays != 0)
            s.setExpiryDate(QDateTime::currentDateTime().addDays(expiryDays).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        QTEST(s.isValid(), "valid");
        QTEST(s.needsAttention(), "attention");

        // The folder is tested at each call.
        if (folder) {
            // The same object has to change its answer once the folder is deleted, so the result
            // of the first call must not be cached.
            QVERIFY(QDir(dir.path()).removeRecursively());
            QVERIFY(!s.isValid() && s.needsAttention() && !s.isLocalDirReadable());
        }
    }

    // A new setting has no remote problem, yet it is invalid because it has neither folder, access
    // nor expiry date.
    void defaults()
    {
        const SyncSetting s;
        QVERIFY(s.isNull() && !s.isEncrypted());
        QCOMPARE(s.remoteState(), SyncSetting::REMOTE_OK);
        QVERIFY(s.roleTypeText().isEmpty());
        QVERIFY(!s.isValid() && s.needsAttention());
        QVERIFY(s.lastSync().isNull() && s.expiryDate().isNull());
    }

    void encryptionKeys()
    {
        SyncSetting s;
        // Switching encryption on generates a 16-byte key. Doing it again on a setting that is
        // already encrypted replaces the key, so code that merely restores a saved state must not
        // call this.
        s.setEncryption(1);
        const QByteArray first = s.encryptionKey();
        QCOMPARE(first.size(), 16);
        s.setEncryption(1);
        QCOMPARE(s.encryptionKey().size(), 16);
        QVERIFY(s.encryptionKey() != first);
        const QByteArray second = s.encryptionKey();
        // Switching off clears the flag but keeps the key.
        s.setEncryption(0);
        QCOMPARE(s.encryptionKey(), second);
        QVERIFY(!s.isEncrypted());

        SyncSetting stored;
        // The way to restore a saved setting: setStoredEncryption sets the flag without making a
        // key, and the key stays empty until setEncryptionKey supplies it.
        stored.setStoredEncryption(1);
        QVERIFY(stored.isEncrypted() && stored.encryptionKey().isEmpty());
        stored.setEncryptionKey(second);
        QCOMPARE(stored.encryptionKey(), second);
    }

    void roles_data()
    {
        // Roles 1 to 4 have a name; a number on either side of that range gives an empty text, not
        // an error.
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "";
        QTest::newRow("1") << 1 << "Administrator";
        QTest::newRow("2") << 2 << "Editor";
        QTest::newRow("3") << 3 << "Restricted Viewer";
        QTest::newRow("4") << 4 << "Viewer";
        QTest::newRow("5") << 5 << "";
        QTest::newRow("-1") << -1 << "";
    }

    void roles()
    {
        QFETCH(int, role);
        SyncSetting s;
        s.setRoleType(role);
        QTEST(s.roleTypeText(), "text");
    }

    void expiryDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // The offset from UTC in seconds: +0200 is 2 * 3600 = 7200. -1 means the text names no
        // offset; the result then depends on the time zone of the machine and is not compared.
        QTest::addColumn<int>("offset");
        QTest::newRow("local") << "2030-05-06 07:08:09" << true << -1;
        QTest::newRow("offset") << "2030-05-06 07:08:09+0200" << true << 7200;
        QTest::newRow("garbage") << "soon" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
    }

    void expiryDates()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, offset);
        SyncSetting s;
        s.setExpiryDate(text);
        QCOMPARE(s.expiryDate().isValid(), valid);
        if (valid) {
            // The clock time stays as written even with an offset: 07:08:09+0200 is not converted
            // to local time.
            QCOMPARE(s.expiryDate().time(), QTime(7, 8, 9));
            if (offset >= 0)
                QCOMPARE(s.expiryDate().offsetFromUtc(), offset);
        }
    }

    void safeFromJson()
    {
        FilesafeTO_v2 s;
        QVERIFY(s.fromJson(fullSafe()));
        QCOMPARE(s.safeId, QStringLiteral("S1"));
        QCOMPARE(s.storageQuota, Q_INT64_C(5000000000));
        QVERIFY(s.hasTrash);
        QCOMPARE(s.roleType, 2);
        QCOMPARE(s.lastMod, QStringLiteral("2019-01-01"));
        QVERIFY(s.errorText().isEmpty());

        // last_mod is the optional key: without it parsing succeeds and the field is empty. A
        // missing has_trash, in contrast, makes parsing fail.
        QJsonObject noModification = fullSafe();
        noModification.remove(QStringLiteral("last_mod"));
        FilesafeTO_v2 t;
        QVERIFY(t.fromJson(noModification));
        QVERIFY(t.lastMod.isEmpty());
    }

    void safeParseFailuresChangeNothing_data()
    {
        // A "*" in the first column stands for an object without keys. The second column names a
        // key whose value becomes the text "12": digits in a string are not accepted as a number.
        QTest::addColumn<QString>("remove");
        QTest::addColumn<QString>("replaceKey");
        QTest::addColumn<QString>("error");
        QTest::newRow("no has_trash") << "has_trash" << "" << "json object: missing key: 'has_trash'";
        QTest::newRow("quota as text") << "" << "storage_quota" << "json object: key 'storage_quota': value is not a number";
        QTest::newRow("empty object") << "*" << "" << "json object is empty";
    }

    void safeParseFailuresChangeNothing()
    {
        QFETCH(QString, remove);
        QFETCH(QString, replaceKey);
        QJsonObject object = fullSafe();
        if (remove == QLatin1String("*"))
            object = QJsonObject();
        else if (!remove.isEmpty())
            object.remove(remove);
        if (!replaceKey.isEmpty())
            object.insert(replaceKey, QStringLiteral("12"));
        FilesafeTO_v2 s;
        // The JSON holds S1 and Mine for these two fields. Finding the old values after the
        // failure shows that fromJson assigns nothing until the whole object has parsed.
        s.safeId = QStringLiteral("before");
        s.safeName = QStringLiteral("old");
        QVERIFY(!s.fromJson(object));
        QTEST(s.errorText(), "error");
        QCOMPARE(s.safeId, QStringLiteral("before"));
        QCOMPARE(s.safeName, QStringLiteral("old"));
    }

    void safeOrder()
    {
        // Types rank PRIVATE, TEAMSAFE, MAIL_IN, INBOX, then unknown ones. Within a type, names
        // compare by character code, so B (66) comes before a (97). One safe of unknown type is
        // enough here: std::sort promises no order among equal elements.
        QList<FilesafeTO_v2> list = {safe(QStringLiteral("INBOX"), QStringLiteral("i")),
                                     safe(QStringLiteral("ODD"), QStringLiteral("z")),
                                     safe(QStringLiteral("TEAMSAFE"), QStringLiteral("t")),
                                     safe(QStringLiteral("PRIVATE"), QStringLiteral("b")),
                                     safe(QStringLiteral("PRIVATE"), QStringLiteral("a")),
                                     safe(QStringLiteral("PRIVATE"), QStringLiteral("B")),
                                     safe(QStringLiteral("MAIL_IN"), QStringLiteral("m"))};
        std::sort(list.begin(), list.end());
        QStringList order;
        for (const FilesafeTO_v2 &s : list)
            order << s.safeType + QLatin1Char(':') + s.safeName;
        QCOMPARE(order.join(QLatin1Char(' ')), QStringLiteral("PRIVATE:B PRIVATE:a PRIVATE:b TEAMSAFE:t MAIL_IN:m "
                                                              "INBOX:i ODD:z"));
        // Two safes of one unknown type are equal whatever their names.
        QVERIFY(!(safe(QStringLiteral("ODD"), QStringLiteral("a")) < safe(QStringLiteral("ODD"), QStringLiteral("b"))));

        FilesafeTO_v2 one = safe(QStringLiteral("PRIVATE"), QStringLiteral("x"));
        FilesafeTO_v2 two = safe(QStringLiteral("TEAMSAFE"), QStringLiteral("y"));
        // Equality goes by the id, although type and name differ. The sort order uses type and
        // name, so two equal safes can still be ordered one before the other.
        one.safeId = two.safeId = QStringLiteral("same");
        QVERIFY(one == two);
    }

    // The text is compared in full, so adding, renaming or reordering a field in toString has to
    // be followed here. Numbers and the flag are quoted like text, and false is written as 0.
    void safeDebugText()
    {
        QCOMPARE(FilesafeTO_v2().toString(),
                 QStringLiteral("{safeId:'',type:'',name:'',access:'',storageQuota:'0',storageUsed:'0',expiry_date:'',"
                                "hasTrash:'0',rootFolderId:'',roleType:'0',last_event:'',last_mod:''}"));
    }
};

CORVANE_TEST_MAIN(TestRecords)
#include "tst_records.moc"

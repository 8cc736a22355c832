// Telling the library's hiding of a removed open file from a caller's rename
// to a name of the same form, by the kernel request being served.

#include "TestMain.h"

#include "fuse_linux/RequestKind.h"

#include <linux/fuse.h>

#include <cstring>

using orbelin::daemon::RequestKind;

namespace {

// A request as the kernel sends it: header, fixed part, then the names.
QByteArray request(std::uint32_t opcode, const QByteArray &names)
{
    std::size_t fixed = 0;
    if (opcode == FUSE_RENAME)
        fixed = sizeof(fuse_rename_in);
    else if (opcode == FUSE_RENAME2)
        fixed = sizeof(fuse_rename2_in);
    QByteArray bytes(int(sizeof(fuse_in_header) + fixed), '\0');
    fuse_in_header header = {};
    header.opcode = opcode;
    header.len = std::uint32_t(bytes.size() + names.size());
    std::memcpy(bytes.data(), &header, sizeof header);
    return bytes + names;
}

} // namespace

class RequestKindTest : public QObject
{
    Q_OBJECT

private slots:
    void hiding_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("hiding");
        const QString hidden = "/dir/.fuse_hidden0000000a00000001";
        QTest::newRow("inside an unlink") << request(FUSE_UNLINK, QByteArray("f\0", 2)) << hidden << true;
        QTest::newRow("rename over an open target")
            << request(FUSE_RENAME, QByteArray("a\0b\0", 4)) << hidden << true;
        QTest::newRow("the caller's rename to a hidden name")
            << request(FUSE_RENAME, QByteArray("a\0.fuse_hidden0000000a00000001\0", 32)) << hidden << false;
        QTest::newRow("the same with rename flags")
            << request(FUSE_RENAME2, QByteArray("a\0.fuse_hidden0000000a00000001\0", 32)) << hidden << false;
        QTest::newRow("rename2 over an open target")
            << request(FUSE_RENAME2, QByteArray("a\0b\0", 4)) << hidden << true;
        QTest::newRow("names cut short") << request(FUSE_RENAME, QByteArray("a\0.fuse_hid", 11)) << hidden << false;
        QTest::newRow("any other request") << request(FUSE_CREATE, QByteArray()) << hidden << false;
        QTest::newRow("no whole header") << QByteArray(4, '\0') << hidden << false;
    }

    void hiding()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, to);
        QFETCH(bool, hiding);
        RequestKind::note(request.constData(), request.size());
        QCOMPARE(RequestKind::isHiding(to.toUtf8().constData()), hiding);
    }

    void eachRequestStartsAfresh()
    {
        const QByteArray unlink = request(FUSE_UNLINK, QByteArray("f\0", 2));
        RequestKind::note(unlink.constData(), unlink.size());
        const QByteArray lookup = request(FUSE_LOOKUP, QByteArray("g\0", 2));
        RequestKind::note(lookup.constData(), lookup.size());
        QVERIFY(!RequestKind::isHiding("/.fuse_hidden0000000a00000001"));
    }
};

CORVANE_TEST_MAIN(RequestKindTest)
#include "tst_requestkind.moc"

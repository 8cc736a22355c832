// Telling the library's hiding of a removed open file from a caller's rename
// to a name of the same form, by the kernel request being served.

#include "TestMain.h"

#include "fuse_linux/RequestKind.h"

#include <linux/fuse.h>

#include <sys/uio.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

using orbelin::daemon::RequestKind;

namespace {

// A request as the kernel sends it: header, fixed part, then the names.
QByteArray request(std::uint32_t opcode, const QByteArray &names, std::uint64_t unique = 1)
{
    // Only the two rename opcodes get a fixed part here. With another opcode the names follow the
    // header directly, as they do in a real unlink or lookup.
    std::size_t fixed = 0;
    if (opcode == FUSE_RENAME)
        fixed = sizeof(fuse_rename_in);
    else if (opcode == FUSE_RENAME2)
        fixed = sizeof(fuse_rename2_in);
    // The zero fill leaves the new parent folder and the rename flags at 0. A FUSE_RENAME with
    // "a\0b\0" comes to 40 + 8 + 4 = 52 bytes, which is also the value put in header.len.
    QByteArray bytes(int(sizeof(fuse_in_header) + fixed), '\0');
    fuse_in_header header = {};
    header.opcode = opcode;
    header.unique = unique;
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
        // The byte count is passed because QByteArray would otherwise end the text at the first
        // NUL.
        QTest::newRow("inside an unlink") << request(FUSE_UNLINK, QByteArray("f\0", 2)) << hidden << true;
        // The kernel names "b" as the target while the path asked about is a hidden name; that
        // difference marks the rename as the library's own.
        QTest::newRow("rename over an open target")
            << request(FUSE_RENAME, QByteArray("a\0b\0", 4)) << hidden << true;
        QTest::newRow("the caller's rename to a hidden name")
            << request(FUSE_RENAME, QByteArray("a\0.fuse_hidden0000000a00000001\0", 32)) << hidden << false;
        // fuse_rename2_in is 8 bytes longer than fuse_rename_in, so the names are found only if
        // the opcode decides where they start.
        QTest::newRow("the same with rename flags")
            << request(FUSE_RENAME2, QByteArray("a\0.fuse_hidden0000000a00000001\0", 32)) << hidden << false;
        QTest::newRow("rename2 over an open target")
            << request(FUSE_RENAME2, QByteArray("a\0b\0", 4)) << hidden << true;
        // The count of 11 stops before the terminator, so the second name has no end and the
        // request must not count as hiding.
        QTest::newRow("names cut short") << request(FUSE_RENAME, QByteArray("a\0.fuse_hid", 11)) << hidden << false;
        QTest::newRow("any other request") << request(FUSE_CREATE, QByteArray()) << hidden << false;
        QTest::newRow("no whole header") << QByteArray(4, '\0') << hidden << false;
    }

    void hiding()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, to);
        QFETCH(bool, hiding);
        // The request and the path reach RequestKind in separate calls, so note() has to come
        // first: isHiding() answers for the request noted last.
        RequestKind::note(request.constData(), request.size());
        QCOMPARE(RequestKind::isHiding(to.toUtf8().constData()), hiding);
    }

    void keptListings_data()
    {
        QTest::addColumn<uint>("opcode");
        QTest::addColumn<quint64>("replyTo");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a folder opened") << uint(FUSE_OPENDIR) << quint64(7) << 0 << true;
        QTest::newRow("a folder that failed to open") << uint(FUSE_OPENDIR) << quint64(7) << -ENOENT << false;
        QTest::newRow("a reply to another request") << uint(FUSE_OPENDIR) << quint64(8) << 0 << false;
        // Opening a file and opening a folder are both answered with fuse_open_out, so only the
        // noted opcode can tell them apart.
        QTest::newRow("a file opened") << uint(FUSE_OPEN) << quint64(7) << 0 << false;
    }

    void keptListings()
    {
        // Only a successful open of a folder lets the kernel keep its
        // listing; what the library itself set stays.
        QFETCH(uint, opcode);
        QFETCH(quint64, replyTo);
        QFETCH(int, error);
        QFETCH(bool, kept);
        const QByteArray opened = request(opcode, QByteArray(), 7);
        RequestKind::note(opened.constData(), opened.size());
        fuse_out_header header = {};
        header.unique = replyTo;
        header.error = error;
        fuse_open_out open = {};
        open.fh = 42;
        open.open_flags = FOPEN_NONSEEKABLE;
        header.len = sizeof header + sizeof open;
        // The entries point at the two locals, so a change made by adjustReply() shows directly in
        // open.
        iovec iov[2] = {{&header, sizeof header}, {&open, sizeof open}};
        RequestKind::adjustReply(iov, 2);
        const std::uint32_t keep = FOPEN_CACHE_DIR | FOPEN_KEEP_CACHE;
        // With the kernel's flag values a kept listing gives 4 | 8 | 2 = 14; in the other rows the
        // 4 set above stays alone.
        QCOMPARE(open.open_flags, kept ? FOPEN_NONSEEKABLE | keep : std::uint32_t(FOPEN_NONSEEKABLE));
        QCOMPARE(open.fh, std::uint64_t(42));
    }

    void eachRequestStartsAfresh()
    {
        // The unlink alone would make the hidden name count as hiding, so the lookup noted after
        // it has to replace that state.
        const QByteArray unlink = request(FUSE_UNLINK, QByteArray("f\0", 2));
        RequestKind::note(unlink.constData(), unlink.size());
        const QByteArray lookup = request(FUSE_LOOKUP, QByteArray("g\0", 2));
        RequestKind::note(lookup.constData(), lookup.size());
        QVERIFY(!RequestKind::isHiding("/.fuse_hidden0000000a00000001"));
    }
};

CORVANE_TEST_MAIN(RequestKindTest)
#include "tst_requestkind.moc"

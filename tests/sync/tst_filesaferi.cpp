/*
 * Runs the Filesafe client against a running test service and checks both ends of an exchange: the
 * Result handed to the callback, and the request as the service logged it. Every test builds its
 * own SyncHarness, whose remote() files the service serves and whose local() files the client
 * reads or writes. The client's calls are asynchronous, so waitFor() turns them into blocking ones
 * by spinning the event loop until the callback comes. Faults are set through the service's
 * control endpoint before the call under test; lastRequest() is asked afterwards, since it looks
 * for the newest log entry of an endpoint.
 */
#include "FailingRandom.h" // before any other OpenSSL header

#include "TestMain.h"

#include "SyncHarness.h"

#include <QtTest>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

// Blocks until the callback has run or 20 seconds have passed; after a timeout the returned Result
// is still the default-constructed one. Events keep being delivered on the calling thread
// meanwhile, and without that a reply arriving through the event loop would never be seen. T
// cannot be deduced from a lambda, so callers have to name it.
template<typename T>
Result<T> waitFor(std::function<void(Callback<T>)> call, bool *immediate = nullptr)
{
    bool done = false;
    Result<T> outcome;
    call([&](const Result<T> &r) {
        outcome = r;
        done = true;
    });
    // Taken before the first turn of the event loop: true means that the callback ran inside
    // call() itself, not merely that the answer came quickly.
    if (immediate)
        *immediate = done;
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return outcome;
}

// Fetches the service's request log and returns the newest entry for the endpoint, or an empty
// object if there is none. An empty object also reads as empty strings further on, so a request
// that was never sent shows up as a failed comparison.
QJsonObject lastRequest(SyncHarness &h, const QString &endpoint)
{
    const QJsonArray log = h.service.control(QStringLiteral("/__control/requests"), QJsonObject(), false)
                               .value(QStringLiteral("requests"))
                               .toArray();
    // Backwards, because one test may hit the same endpoint several times: uploadShapes() uploads
    // twice in a loop and wants the latest each time.
    for (int i = log.size() - 1; i >= 0; --i) {
        if (log.at(i).toObject().value(QStringLiteral("endpoint")).toString() == endpoint)
            return log.at(i).toObject();
    }
    return QJsonObject();
}

// The log keeps header names in lower case, so the name is lowered before the lookup and callers
// may use the usual spelling. A header that was not sent gives an empty string.
QString header(const QJsonObject &request, const char *name)
{
    return request.value(QStringLiteral("headers")).toObject().value(QString::fromLatin1(name).toLower()).toString();
}

// Bytes that differ from block to block, so that a block sent twice or out
// of order shows.
QByteArray patterned(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The xorshift state must start nonzero, as zero would stay zero through every round. The
    // fixed seed gives the same bytes on each run. The first round turns 0x92D68CA2 into
    // 0x2B1F4D63, so byte 0 is 0x63, the low eight bits.
    quint32 x = 2463534242u;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

// Asks the service for the id it gave to a file or folder in the safe, which the client's calls
// need in place of a path. The path goes into the query string as it is, so it must not hold
// characters that would need encoding there.
QString objectId(SyncHarness &h, const QString &path)
{
    return h.service
        .control(QStringLiteral("/__control/object-id?safe_id=%1&path=%2").arg(h.safeId, path), QJsonObject(), false)
        .value(QStringLiteral("object_id"))
        .toString();
}

// Files directly in dir whose names begin with "~$"; sub-folders are not searched. download()
// expects none, whether the transfer succeeded or failed.
QStringList leftovers(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("~$*")}, QDir::Files | QDir::Hidden);
}

} // namespace

// Qt Test runs the slots in the order of their declaration, and calls a slot ending in _data first
// to get the rows for its namesake. There are no members: what a test needs lives in its own
// harness, so tests and rows do not depend on each other.
class TestFilesafeRI : public QObject
{
    Q_OBJECT

private slots:
    void basePathFollowsApiVersion_data();
    void basePathFollowsApiVersion();
    void listingSendsPathHeader();
    void listingFailures_data();
    void listingFailures();
    void uploadShapes();
    void uploadThatCannotStartFailsAtOnce_data();
    void uploadThatCannotStartFailsAtOnce();
    void folderCreationAndUploadEncodeDestination();
    void trashModes();
    void connectionsToTheServiceSendAtOnce();
    void download_data();
    void download();
};

// Rows 0 and 2 pin down that the /rest/loggedin path belongs to version 1 alone: a test such as
// "below 3" in the client would pass the first two rows and fail these.
void TestFilesafeRI::basePathFollowsApiVersion_data()
{
    QTest::addColumn<int>("apiVersion");
    QTest::addColumn<QString>("path");
    QTest::newRow("1") << 1 << "/rest/loggedin/3/filesafe/info";
    QTest::newRow("3") << 3 << "/api/sync/1/files/info";
    QTest::newRow("0") << 0 << "/api/sync/1/files/info";
    QTest::newRow("2") << 2 << "/api/sync/1/files/info";
}

void TestFilesafeRI::basePathFollowsApiVersion()
{
    QFETCH(int, apiVersion);
    QFETCH(QString, path);
    SyncHarness h;
    QVERIFY(h.start());
    // Changed after start(), so the client has to take the version from the locations when it
    // builds the request, not from a copy made at construction.
    h.locations->apiVersion = apiVersion;
    const Result<FilesafesTO_v2> r =
        waitFor<FilesafesTO_v2>([&](Callback<FilesafesTO_v2> cb) { h.filesafeRI->getFilesafes(cb); });
    QVERIFY2(r.isOk(), qPrintable(r.errorMessage()));
    QCOMPARE(lastRequest(h, QStringLiteral("filesafes")).value(QStringLiteral("path")).toString(), path);
}

// The folder travels in a header and not in the URL, which ends with the safe's id. The header is
// percent-encoded including its slash: "/Docs 2018" becomes "%2FDocs%202018". Depth and type go
// into the query unchanged.
void TestFilesafeRI::listingSendsPathHeader()
{
    SyncHarness h;
    QVERIFY(h.start());
    QVERIFY(writeFile(h.remote(QStringLiteral("Docs 2018/a.txt")), "a"));
    const Result<FilesafeObjectsTO_v2> r = waitFor<FilesafeObjectsTO_v2>([&](Callback<FilesafeObjectsTO_v2> cb) {
        h.filesafeRI->getObjectInfo(h.safeId, QStringLiteral("/Docs 2018"), 0, QStringLiteral("d"), cb);
    });
    QVERIFY2(r.isOk(), qPrintable(r.errorMessage()));
    const QJsonObject request = lastRequest(h, QStringLiteral("listing"));
    QCOMPARE(request.value(QStringLiteral("path")).toString(), QStringLiteral("/api/sync/1/files/info/") + h.safeId);
    QCOMPARE(request.value(QStringLiteral("query")).toString(), QStringLiteral("depth=0&type=d"));
    QCOMPARE(header(request, "X-Object-Path"), QStringLiteral("%2FDocs%202018"));
}

// Each message is only the start of the expected text, since the part after "Bad response: " or
// "Response data: " may vary with the parser. The last row is a well-formed envelope with status
// 200 whose single record lacks a path, so it gets past the envelope checks and fails on the
// record.
void TestFilesafeRI::listingFailures_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // fault is taken by value so that the endpoint can be added to it here; naming "listing" ties
    // the fault to that one kind of request.
    auto row = [](const char *name, QJsonObject fault, int code, const char *message) {
        fault.insert(QStringLiteral("endpoint"), QStringLiteral("listing"));
        QTest::newRow(name) << fault << code << QString::fromLatin1(message);
    };
    row("service status", {{"serviceStatus", 10907}, {"message", "full"}}, EC_STATUS_10907,
        "Response status: code:10907 message: full");
    row("empty body", {{"body", "empty"}}, EC_EMPTY_RESPONSE, "Received empty response");
    row("garbage body", {{"body", "garbage"}}, EC_BAD_RESPONSE, "Bad response: ");
    row("truncated body", {{"body", "truncated"}}, EC_BAD_RESPONSE, "Bad response: ");
    const QJsonObject pathless{{"object_id", "x"}};
    row("record without a path",
        {{"envelope", QJsonObject{{"status", 200}, {"data", QJsonObject{{"filesafe_objects", QJsonArray{pathless}}}}}}},
        EC_BAD_RESPONSE, "Response data: ");
}

// The listing is parsed on a worker: every failure still reaches the caller
// once, on the caller's thread, with its own code.
void TestFilesafeRI::listingFailures()
{
    QFETCH(QJsonObject, fault);
    QFETCH(int, code);
    QFETCH(QString, message);
    SyncHarness h;
    QVERIFY(h.start());
    QVERIFY(writeFile(h.remote(QStringLiteral("a.txt")), "a"));
    QVERIFY(writeFile(h.remote(QStringLiteral("b/c.txt")), "c"));
    h.service.control(QStringLiteral("/__control/fault"), fault);
    int calls = 0;
    QThread *thread = nullptr;
    const Result<FilesafeObjectsTO_v2> r = waitFor<FilesafeObjectsTO_v2>([&](Callback<FilesafeObjectsTO_v2> cb) {
        // cb is captured by copy: it is a parameter of the outer lambda, which has returned by the
        // time the worker's result arrives. The counters live in the test function and can be
        // captured by reference.
        h.filesafeRI->getObjectInfo(h.safeId, QStringLiteral("/"), 0, QStringLiteral("any"),
                                    [&, cb](const Result<FilesafeObjectsTO_v2> &result) {
                                        ++calls;
                                        thread = QThread::currentThread();
                                        cb(result);
                                    });
    });
    QCOMPARE(int(r.errorCode()), code);
    QVERIFY2(r.errorMessage().startsWith(message), qPrintable(r.errorMessage()));
    // A failure carries no partial listing, although the safe holds a.txt and b/c.txt.
    QCOMPARE(r.value().size(), 0);
    QTest::qWait(50); // a second report would come through the event loop
    QCOMPARE(calls, 1);
    QCOMPARE(thread, QThread::currentThread());
}

// Follows uploads from the file on disk to the stored copy. An empty object id means a new object
// below the given folder; a filled one means a new version of that object.
void TestFilesafeRI::uploadShapes()
{
    SyncHarness h;
    QVERIFY(h.start());
    QVERIFY(writeFile(h.local(QStringLiteral("empty.txt")), QByteArray()));
    QVERIFY(writeFile(h.local(QStringLiteral("sixteen.txt")), QByteArray(16, 's')));
    const QString root = h.fileSafeDao->get(h.safeId).rootFolderId;
    QStringList ivs;
    for (const char *name : {"empty.txt", "sixteen.txt"}) {
        const Result<FilesafeObjectsTO_v2> r = waitFor<FilesafeObjectsTO_v2>([&](Callback<FilesafeObjectsTO_v2> cb) {
            h.filesafeRI->sendRemoteFileAction(QString(), h.local(QString::fromLatin1(name)), root, cb, nullptr);
        });
        QVERIFY2(r.isOk(), qPrintable(r.errorMessage()));
        QCOMPARE(r.value().size(), 1);
        const QJsonObject request = lastRequest(h, QStringLiteral("upload"));
        QCOMPARE(request.value(QStringLiteral("path")).toString(), QStringLiteral("/api/sync/1/files/file"));
        // The encrypted body is padded to 16-byte blocks with at least one byte of padding, so a
        // length that is already a multiple of 16 grows by a whole block: 0 bytes are sent as 16,
        // and 16 bytes as 32.
        QCOMPARE(header(request, "content-length").toInt(), name[0] == 'e' ? 16 : 32);
        ivs << header(request, "X-Transport-Iv");
    }
    QCOMPARE(fileContent(h.remote(QStringLiteral("sixteen.txt"))), QByteArray(16, 's'));
    QCOMPARE(fileContent(h.remote(QStringLiteral("empty.txt"))), QByteArray());

    // A file of many blocks, read and encrypted by a worker: the service
    // stores it whole, and the digest of what was read is the file's.
    const QByteArray large = patterned((3 << 20) + 7);
    // 3145735 bytes end 7 bytes into a 16-byte block, whereas both small files end on a block
    // boundary.
    QVERIFY(writeFile(h.local(QStringLiteral("large.bin")), large));
    // Shared with the client, which fills it in during the upload; holding a reference here lets
    // the digest be read once the call is over.
    auto source = std::make_shared<UploadSourceFile::Snapshot>();
    const Result<FilesafeObjectsTO_v2> big = waitFor<FilesafeObjectsTO_v2>([&](Callback<FilesafeObjectsTO_v2> cb) {
        h.filesafeRI->sendRemoteFileAction(QString(), h.local(QStringLiteral("large.bin")), root, cb, nullptr, source);
    });
    QVERIFY2(big.isOk(), qPrintable(big.errorMessage()));
    QVERIFY(fileContent(h.remote(QStringLiteral("large.bin"))) == large);
    const QString digest =
        QStringLiteral("sha256:") + QString::fromLatin1(QCryptographicHash::hash(large, QCryptographicHash::Sha256).toHex());
    QCOMPARE(source->sha256, digest);
    QCOMPARE(big.value().objects.first().checksum, digest);
    // 32 hex digits are the 16 bytes of one block. The IV must also be new for each upload:
    // reusing it would let equal files give equal ciphertext.
    for (const QString &iv : ivs)
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(iv).hasMatch(), qPrintable(iv));
    QVERIFY(ivs.at(0) != ivs.at(1));

    // A new version goes to the object's own path.
    const QString id = objectId(h, QStringLiteral("sixteen.txt"));
    // Rewritten after the first version is stored and its id is known, so the safe holds the
    // 16-byte text until this upload replaces it.
    QVERIFY(writeFile(h.local(QStringLiteral("sixteen.txt")), "changed"));
    const Result<FilesafeObjectsTO_v2> r = waitFor<FilesafeObjectsTO_v2>([&](Callback<FilesafeObjectsTO_v2> cb) {
        h.filesafeRI->sendRemoteFileAction(id, h.local(QStringLiteral("sixteen.txt")), root, cb, nullptr);
    });
    QVERIFY2(r.isOk(), qPrintable(r.errorMessage()));
    QCOMPARE(lastRequest(h, QStringLiteral("newVersion")).value(QStringLiteral("path")).toString(),
             QStringLiteral("/api/sync/1/files/file/") + id);
    QCOMPARE(fileContent(h.remote(QStringLiteral("sixteen.txt"))), QByteArray("changed"));
}

// The second row needs an existing file: otherwise opening it would fail first and the IV would
// never be reached.
void TestFilesafeRI::uploadThatCannotStartFailsAtOnce_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("randomFails");
    QTest::addColumn<QString>("messageStart");
    QTest::newRow("missing file") << false << false << "Failed to open file: [";
    QTest::newRow("random source fails") << true << true << "Failed to create transport IV: ";
}

// Covers failures that occur before anything is sent. The caller must learn of them through the
// callback, like any other failure, but within the call itself.
void TestFilesafeRI::uploadThatCannotStartFailsAtOnce()
{
    QFETCH(bool, fileExists);
    QFETCH(bool, randomFails);
    QFETCH(QString, messageStart);
    SyncHarness h;
    QVERIFY(h.start());
    const QString path = h.local(QStringLiteral("upload.txt"));
    if (fileExists)
        QVERIFY(writeFile(path, "data"));
    // Empties the log, so that the check at the end sees only what this upload attempt sent.
    h.service.control(QStringLiteral("/__control/requests/clear"));
    bool immediate = false;
    Result<FilesafeObjectsTO_v2> r;
    {
        // The block limits the failing random source to the one call: the harness has started
        // before it, and the control request below comes after it is gone.
        std::unique_ptr<FailingRandom> failing(randomFails ? new FailingRandom : nullptr);
        r = waitFor<FilesafeObjectsTO_v2>(
            [&](Callback<FilesafeObjectsTO_v2> cb) {
                h.filesafeRI->sendRemoteFileAction(QString(), path, QStringLiteral("x"), cb, nullptr);
            },
            &immediate);
    }
    QVERIFY(immediate);
    QCOMPARE(int(r.errorCode()), 27);
    QVERIFY2(r.errorMessage().startsWith(messageStart), qPrintable(r.errorMessage()));
    // The service must not have seen any upload: lastRequest() returns an empty object only if the
    // log has no such entry.
    QVERIFY(lastRequest(h, QStringLiteral("upload")).isEmpty());
}

// The two requests encode the destination differently, and this test fixes both forms: creating a
// folder sends it as raw UTF-8 bytes, C3 A4 62 for "äb", while an upload sends it percent-encoded,
// "%C3%A4b". The folder's name is percent-encoded too. The Results are ignored, as only the logged
// headers matter.
void TestFilesafeRI::folderCreationAndUploadEncodeDestination()
{
    SyncHarness h;
    QVERIFY(h.start());
    const QString parent = QString::fromUtf8("äb");
    waitFor<FilesafeObjectsTO_v2>([&](Callback<FilesafeObjectsTO_v2> cb) {
        h.filesafeRI->createFolder(parent, QStringLiteral("new folder"), cb);
    });
    const QJsonObject create = lastRequest(h, QStringLiteral("createFolder"));
    // Node reads header bytes as Latin-1: the two UTF-8 bytes of "ä" arrive as two characters.
    QCOMPARE(header(create, "X-Destination").toLatin1(), parent.toUtf8());
    QCOMPARE(header(create, "X-Foldername"), QStringLiteral("new%20folder"));
    QVERIFY(writeFile(h.local(QStringLiteral("a.txt")), "a"));
    waitFor<FilesafeObjectsTO_v2>([&](Callback<FilesafeObjectsTO_v2> cb) {
        h.filesafeRI->sendRemoteFileAction(QString(), h.local(QStringLiteral("a.txt")), parent, cb, nullptr);
    });
    QCOMPARE(header(lastRequest(h, QStringLiteral("upload")), "X-Destination"), QStringLiteral("%C3%A4b"));
}

// The flag selects the query's mode: true gives "trash", false gives "trashToPrivate". One value
// is tried on a file and the other on a folder. The ids are looked up before the trashing, while
// the objects still exist.
void TestFilesafeRI::trashModes()
{
    SyncHarness h;
    QVERIFY(h.start());
    QVERIFY(writeFile(h.remote(QStringLiteral("a.txt")), "a"));
    QVERIFY(QDir().mkpath(h.remote(QStringLiteral("d"))));
    const Result<Nothing> file = waitFor<Nothing>(
        [&](Callback<Nothing> cb) { h.filesafeRI->trashFile(objectId(h, QStringLiteral("a.txt")), true, cb); });
    QVERIFY2(file.isOk(), qPrintable(file.errorMessage()));
    QCOMPARE(lastRequest(h, QStringLiteral("trashFile")).value(QStringLiteral("query")).toString(),
             QStringLiteral("mode=trash"));
    const Result<Nothing> folder = waitFor<Nothing>(
        [&](Callback<Nothing> cb) { h.filesafeRI->trashFolder(objectId(h, QStringLiteral("d")), false, cb); });
    QVERIFY2(folder.isOk(), qPrintable(folder.errorMessage()));
    QCOMPARE(lastRequest(h, QStringLiteral("trashFolder")).value(QStringLiteral("query")).toString(),
             QStringLiteral("mode=trashToPrivate"));
    QVERIFY(!QFile::exists(h.remote(QStringLiteral("a.txt"))));
}

// The client's TCP connections to the port: whether each has TCP_NODELAY.
QList<bool> noDelayOfConnectionsTo(quint16 port)
{
    QList<bool> found;
    QDir fds(QStringLiteral("/proc/self/fd"));
    // The entries are symbolic links, and those of sockets point to no real path. QDir lists such
    // dangling links only with the System filter.
    for (const QString &name : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const int fd = name.toInt();
        struct sockaddr_storage peer;
        socklen_t length = sizeof peer;
        // Fails for plain files, pipes and listening sockets, and for the descriptor that was used
        // to read the directory itself, which is closed by now.
        if (::getpeername(fd, reinterpret_cast<struct sockaddr *>(&peer), &length) != 0)
            continue;
        quint16 peerPort = 0;
        // The port sits in a different structure for each address family and is in network byte
        // order. Another family leaves peerPort at 0 and is skipped.
        if (peer.ss_family == AF_INET)
            peerPort = ntohs(reinterpret_cast<struct sockaddr_in *>(&peer)->sin_port);
        else if (peer.ss_family == AF_INET6)
            peerPort = ntohs(reinterpret_cast<struct sockaddr_in6 *>(&peer)->sin6_port);
        if (peerPort != port)
            continue;
        int on = 0;
        // getpeername() has overwritten length with the size of the address, so it is set again
        // for the option.
        length = sizeof on;
        // An option that cannot be read counts as not set, so it makes the test fail instead of
        // hiding the connection.
        found << (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &length) == 0 && on);
    }
    return found;
}

// Without TCP_NODELAY a request whose body follows its headers waits for the
// service's delayed acknowledgement.
void TestFilesafeRI::connectionsToTheServiceSendAtOnce()
{
    SyncHarness h;
    QVERIFY(h.start());
    const quint16 port = quint16(QUrl(h.service.url()).port());
    int answered = 0;
    // Sends a listing without waiting, unlike waitFor(), so that several can be under way
    // together. A failed QVERIFY2 leaves just the inner lambda: answered then stays behind and the
    // wait below runs into its timeout.
    const auto list = [&]() {
        h.filesafeRI->getObjectInfo(h.safeId, QStringLiteral("/"), 0, QStringLiteral("any"),
                                    [&answered](const Result<FilesafeObjectsTO_v2> &r) {
                                        QVERIFY2(r.isOk(), qPrintable(r.errorMessage()));
                                        ++answered;
                                    });
    };
    // Four requests at once, for which the network layer opens new
    // connections, then one more: every connection made before a request
    // carries the option once that request is sent.
    for (int i = 0; i < 4; ++i)
        list();
    QTRY_COMPARE_WITH_TIMEOUT(answered, 4, 20000);
    list();
    QTRY_COMPARE_WITH_TIMEOUT(answered, 5, 20000);
    const QList<bool> noDelay = noDelayOfConnectionsTo(port);
    // Without this the next check could pass for nothing, as an empty list contains no false
    // either.
    QVERIFY(noDelay.size() >= 2);
    QVERIFY2(!noDelay.contains(false), qPrintable(QStringLiteral("%1 of %2 connections without TCP_NODELAY")
                                                      .arg(noDelay.count(false))
                                                      .arg(noDelay.size())));
}

// An empty message means that only the code is compared, as in the truncated rows. In the size row
// the service sends 96 bytes where 100 are announced, and the message must name both.
void TestFilesafeRI::download_data()
{
    QTest::addColumn<QByteArray>("remote");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<QString>("checksum"); // "" none, "good", "bad"
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QByteArray ninetySix(96, 'n');
    QTest::newRow("replaces the destination") << ninetySix << qint64(96) << "good" << QJsonObject() << 0 << "";
    QTest::newRow("size mismatch") << ninetySix << qint64(100) << "" << QJsonObject() << 30
                                   << "Download size mismatch (expected: 100, received: 96)";
    QTest::newRow("checksum mismatch") << ninetySix << qint64(96) << "bad" << QJsonObject() << 30
                                       << "Download checksum mismatch";
    // "a" is a valid hex digit, so in this row and the next only the length is wrong: one digit
    // short of 32, then one too many.
    QTest::newRow("iv of 31") << ninetySix << qint64(96) << "" << QJsonObject{{"endpoint", "download"}, {"iv", QString(31, 'a')}}
                              << 30 << "Aborted: Unable to initiate download file decryption";
    QTest::newRow("iv of 33") << ninetySix << qint64(96) << "" << QJsonObject{{"endpoint", "download"}, {"iv", QString(33, 'a')}}
                              << 30 << "Aborted: Unable to initiate download file decryption";
    QTest::newRow("bad padding") << ninetySix << qint64(96) << "" << QJsonObject{{"endpoint", "download"}, {"body", "badpadding"}}
                                 << 30 << "Bad padding";
    QTest::newRow("truncated") << ninetySix << qint64(96) << "" << QJsonObject{{"endpoint", "download"}, {"body", "truncated"}}
                               << 30 << "";
    // Past its first blocks a download is decrypted and written by a worker.
    const QByteArray large = patterned((3 << 20) + 5);
    QTest::newRow("many blocks replace the destination") << large << qint64(large.size()) << "good" << QJsonObject()
                                                         << 0 << "";
    QTest::newRow("many blocks, checksum mismatch") << large << qint64(large.size()) << "bad" << QJsonObject() << 30
                                                    << "Download checksum mismatch";
    QTest::newRow("many blocks, bad padding") << large << qint64(large.size()) << ""
                                              << QJsonObject{{"endpoint", "download"}, {"body", "badpadding"}} << 30
                                              << "Bad padding";
    QTest::newRow("many blocks, truncated") << large << qint64(large.size()) << ""
                                            << QJsonObject{{"endpoint", "download"}, {"body", "truncated"}} << 30 << "";
}

// A download replaces the local file completely or leaves it as it was. The old version is put in
// place first, so that a failure at whatever point, even after megabytes have been written, can be
// seen not to have touched it.
void TestFilesafeRI::download()
{
    QFETCH(QByteArray, remote);
    QFETCH(qint64, expected);
    QFETCH(QString, checksum);
    QFETCH(QJsonObject, fault);
    QFETCH(int, code);
    QFETCH(QString, message);
    SyncHarness h;
    QVERIFY(h.start());
    QVERIFY(writeFile(h.remote(QStringLiteral("f.bin")), remote));
    QVERIFY(writeFile(h.local(QStringLiteral("f.bin")), "the old local version"));
    // Set before the object id is looked up; the faults name the "download" endpoint, so that
    // lookup is not affected.
    if (!fault.isEmpty())
        h.service.control(QStringLiteral("/__control/fault"), fault);
    QString sum;
    // "good" is computed from the very bytes the service holds. "bad" keeps the form of a digest,
    // the prefix and 64 digits, so it is the comparison that fails and not the parsing.
    if (checksum == QLatin1String("good"))
        sum = QStringLiteral("sha256:") + QString::fromLatin1(QCryptographicHash::hash(remote, QCryptographicHash::Sha256).toHex());
    else if (checksum == QLatin1String("bad"))
        sum = QStringLiteral("sha256:") + QString(64, QLatin1Char('0'));
    const Result<qint64> r = waitFor<qint64>([&](Callback<qint64> cb) {
        h.filesafeRI->downloadFile(objectId(h, QStringLiteral("f.bin")), h.local(QStringLiteral("f.bin")), expected, cb,
                                   nullptr, sum);
    });
    QCOMPARE(int(r.errorCode()), code);
    if (!message.isEmpty())
        QVERIFY2(r.errorMessage().startsWith(message), qPrintable(r.errorMessage()));
    // On success the new bytes, otherwise exactly the old text: no mixture and no missing file.
    QCOMPARE(fileContent(h.local(QStringLiteral("f.bin"))), code == 0 ? remote : QByteArray("the old local version"));
    if (code == 0)
        QCOMPARE(r.value(), expected);
    // Checked for failed rows as well, since an aborted transfer has to clear away its unfinished
    // file.
    QVERIFY2(leftovers(h.localRoot).isEmpty(), qPrintable(leftovers(h.localRoot).join(QLatin1Char(','))));
}

// The Q_OBJECT class is declared in a .cpp, so moc's output for it has to be included at the end,
// after the class is complete.
CORVANE_TEST_MAIN(TestFilesafeRI)
#include "tst_filesaferi.moc"

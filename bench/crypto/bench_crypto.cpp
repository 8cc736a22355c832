// Prints MB/s of the upload encryption device and the download decryption
// against the library's AES-256-CBC on the same buffers (the ratio is the
// figure to watch), and the time of the SRP arithmetic of one login.

#include "connection/AesCryptDevice.h"
#include "connection/base/AesCbcHelper.h"
#include "connection/base/CipherCalculator.h"
#include "connection/DownloadFile.h"
#include "connection/SrpClientSteps.h"
#include "core/KeyDerivation.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// 67,108,864 bytes, a whole number of 16-byte blocks, so padding adds one full block and the
// encrypted buffer has 67,108,880 bytes. In 64 KiB pieces that is 1024 full ones and a last one of
// 16 bytes.
const int Size = 64 << 20;
const int Chunk = 64 << 10;
const int Rounds = 3;

// Counts in units of 2^20 bytes: 32,000,000 ns for the 64 units gives 64 / 0.032 = 2000.
double mbPerSecond(qint64 nanoseconds)
{
    return (double(Size) / (1 << 20)) / (double(nanoseconds) / 1e9);
}

// Keeps the shortest round, as other load on the machine tends to lengthen a run. The -1 stands
// for no round yet. Whatever run() does is timed, including the setup and checks inside the
// lambdas.
qint64 best(const std::function<void()> &run)
{
    qint64 fastest = -1;
    for (int i = 0; i < Rounds; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        const qint64 ns = t.nsecsElapsed();
        if (fastest < 0 || ns < fastest)
            fastest = ns;
    }
    return fastest;
}

// The bare cipher over the same pieces, writing into one reused buffer.
QByteArray rawCipher(const QByteArray &in, const QByteArray &key, const QByteArray &iv, int enc, bool keep)
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                      reinterpret_cast<const unsigned char *>(iv.constData()), enc);
    // EVP_CipherUpdate can write up to a block more than it was given, because bytes held back
    // earlier come out too; the 32 spare bytes cover that.
    QByteArray piece(Chunk + 32, Qt::Uninitialized);
    QByteArray out;
    for (int pos = 0; pos < in.size(); pos += Chunk) {
        int n = 0;
        const int len = std::min(Chunk, in.size() - pos);
        EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char *>(piece.data()), &n,
                         reinterpret_cast<const unsigned char *>(in.constData()) + pos, len);
        // Timed runs pass keep as false, so growing a 64 MiB result is not part of the library's
        // figure.
        if (keep)
            out.append(piece.constData(), n);
    }
    int n = 0;
    // When encrypting, this writes the padding block. When decrypting, it checks and drops the
    // padding; with Size a multiple of 16 that leaves n at 0.
    EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char *>(piece.data()), &n);
    if (keep)
        out.append(piece.constData(), n);
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray key = randomBytes(32);
    const QByteArray iv = randomBytes(16);
    const QByteArray plain = randomBytes(Size);
    // Made once outside the timing: the input of all decryption runs and the length the upload
    // device has to match.
    const QByteArray encrypted = rawCipher(plain, key, iv, 1, true);

    const qint64 rawEnc = best([&] { rawCipher(plain, key, iv, 1, false); });
    const qint64 deviceEnc = best([&] {
        QBuffer source;
        source.setData(plain);
        AesCryptDevice device(key, iv, &source);
        device.open(QIODevice::ReadOnly);
        QByteArray piece(Chunk, Qt::Uninitialized);
        qint64 total = 0;
        qint64 n = 0;
        // Ends on 0 and on an error's -1 alike; an error before the end shows in a total below
        // encrypted.size(). A mismatch is printed, but the run is still timed.
        while ((n = device.read(piece.data(), Chunk)) > 0)
            total += n;
        if (total != encrypted.size())
            std::fprintf(stderr, "upload device produced %lld bytes\n", static_cast<long long>(total));
    });

    QTemporaryDir dir;
    const qint64 rawDec = best([&] { rawCipher(encrypted, key, iv, 0, false); });
    const qint64 deviceDec = best([&] {
        DownloadFile download(dir.path() + QStringLiteral("/dl_XXXXXX"), key);
        download.open(iv.toHex());
        // mid() copies each piece, so the figure holds that copy as well; the library run reads
        // its input in place.
        for (int pos = 0; pos < encrypted.size(); pos += Chunk)
            download.update(encrypted.mid(pos, Chunk));
        if (!download.finish() || download.size() != Size)
            std::fprintf(stderr, "download did not decrypt\n");
    });

    const qint64 streamDec = best([&] {
        CipherCalculator cipher;
        cipher.decryptInit(EVP_aes_256_cbc(), key, iv);
        qint64 total = 0;
        for (int pos = 0; pos < encrypted.size(); pos += Chunk) {
            cipher.decryptUpdate(encrypted.mid(pos, Chunk));
            // Collected after each piece and once more after decryptFinal(), which can release the
            // last bytes; the sum must be Size.
            total += cipher.takeResult().size();
        }
        cipher.decryptFinal();
        total += cipher.takeResult().size();
        if (total != Size)
            std::fprintf(stderr, "streaming decryption gave %lld bytes\n", static_cast<long long>(total));
    });

    std::printf("buffer %d MiB, pieces of %d KiB, best of %d\n", Size >> 20, Chunk >> 10, Rounds);
    // The ratio divides library time by device time, which equals device speed over library speed:
    // 30 ms against 40 ms prints 0.75.
    std::printf("encrypt  library %8.1f MB/s  upload device   %8.1f MB/s  device/library %.2f\n", mbPerSecond(rawEnc),
                mbPerSecond(deviceEnc), double(rawEnc) / double(deviceEnc));
    std::printf("decrypt  library %8.1f MB/s  download file   %8.1f MB/s  device/library %.2f (includes the file write)\n",
                mbPerSecond(rawDec), mbPerSecond(deviceDec), double(rawDec) / double(deviceDec));

    std::printf("decrypt  library %8.1f MB/s  cipher, no file %8.1f MB/s  device/library %.2f\n",
                mbPerSecond(rawDec), mbPerSecond(streamDec), double(rawDec) / double(streamDec));

    // Client side of one login: a, A, K, M1, M2 check and the values of the last step.
    const QString serverB = QStringLiteral(
        "bd0c61512c692c0cb6d041fa01bb152d4916a1e77af46ae105393011baf38964dc46a0670dd125b95a981652236f99d9b681cbf878"
        "37ec996c6da04453728610d0c6ddb58b318885d7d82c7f8deb75ce7bd4fbaa37089e6f9c6059f388838e7a00030b331eb7684091044"
        "0b1b27aaeaeeb4012b7d7665238a8e3fb004b117b58");
    const int logins = 200;
    QElapsedTimer t;
    t.start();
    // Each round builds a new client and repeats the whole sequence. calculateK() comes once A,
    // the salt and B are there, and the M1 and M2 steps follow it.
    for (int i = 0; i < logins; ++i) {
        SrpClientSteps client(QStringLiteral("alice"), QStringLiteral("password123"));
        client.calculatePubA();
        client.setSalt(QStringLiteral("beb25379d1a8581eb5a727673a2441ee"));
        client.setB(serverB);
        QByteArray k;
        client.calculateK(k);
        client.calculateM1();
        client.setM2(QStringLiteral("01"));
        // The result is not used; the call is made for its cost.
        client.checkM2();
        client.encryptDeviceName(QStringLiteral("bench"));
    }
    // A mean, unlike best(): 200 logins in 500 ms print 2.500.
    const double perLogin = double(t.nsecsElapsed()) / logins / 1e6;
    t.restart();
    const int keyRuns = 5;
    SrpClientSteps client(QStringLiteral("alice"), QStringLiteral("password123"));
    client.calculatePubA();
    client.setSalt(QStringLiteral("beb25379d1a8581eb5a727673a2441ee"));
    client.setB(serverB);
    QByteArray k;
    client.calculateK(k);
    for (int i = 0; i < keyRuns; ++i)
        client.userKey(15000);
    const double perUserKey = double(t.nsecsElapsed()) / keyRuns / 1e6;
    std::printf("SRP arithmetic of one login  %.3f ms\n", perLogin);
    std::printf("user key, 15000 iterations   %.3f ms\n", perUserKey);
    return 0;
}

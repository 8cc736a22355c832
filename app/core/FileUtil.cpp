/*
 * Makes and takes apart checksum texts, rotates, moves and deletes files, and describes paths for
 * logs. The checksum functions share one table that ties type, name and OpenSSL digest together,
 * and one prefix reader that decides where the algorithm name ends. A checksum that cannot be made
 * comes back as an empty text, which isEmptyCheckSum recognises. Nothing is remembered between
 * calls; the rotation functions find their copies again by name alone.
 */
#include "core/FileUtil.h"

#include "core/TextUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <openssl/evp.h>

#include <memory>

namespace {

const QRegularExpression prefixRegex(QStringLiteral("^\\w+:"));

// The length of the algorithm name and its colon, 0 without one. Checksum
// texts start with an ASCII name, read here without the expression (a plan
// asks a few times for each of 100,000 files); a name with other characters
// goes through it.
int prefixLength(const QString &text)
{
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const ushort c = text.at(i).unicode();
        // A colon at the very start names no algorithm: ":ab" gives 0, while "md5:ab" gives 4.
        if (c == ':')
            return i > 0 ? i + 1 : 0;
        if (c >= 0x80) {
            const QRegularExpressionMatch m = prefixRegex.match(text);
            return m.hasMatch() ? m.capturedLength(0) : 0;
        }
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return 0;
    }
    return 0;
}

QString prefixOf(const QString &text)
{
    return text.left(prefixLength(text));
}

struct CheckSumKind
{
    FileUtil::CheckSumType type;
    const char *name; // as in checksum texts, before the colon
    // OpenSSL's digests use the processor's hash instructions: several times
    // the speed of Qt's own, which bounds how fast a run compares files.
    const EVP_MD *(*digest)();
};

// Looking up a name, looking up a digest and hashing all search this table, so a new algorithm
// needs a row here. A type without a row, such as CheckSumNone, gets no digest and no checksum.
const CheckSumKind checkSumKinds[] = {
    {FileUtil::CheckSumMd5, "md5", EVP_md5},
    {FileUtil::CheckSumSha1, "sha1", EVP_sha1},
    {FileUtil::CheckSumSha256, "sha256", EVP_sha256},
    {FileUtil::CheckSumSha512, "sha512", EVP_sha512},
};

QString numberedCopy(const QString &path, int n)
{
    return path + QLatin1Char('.') + QString::number(n);
}

} // namespace

// A prefix with nothing behind it counts as empty: "sha256:" is 7 characters long and its prefix
// is 7 too. "abc" has no colon, so its prefix length is 0 and it is not empty.
bool FileUtil::isEmptyCheckSum(const QString &text)
{
    return text.isEmpty() || text.size() == prefixLength(text);
}

QString FileUtil::checkSumAlgorithm(const QString &text)
{
    const QString prefix = prefixOf(text);
    return prefix.isEmpty() ? QString() : prefix.left(prefix.size() - 1);
}

// Two texts without a prefix do not match each other, since neither tells how it was made. The
// comparison is case-sensitive: "SHA256:" and "sha256:" differ.
bool FileUtil::isSameCheckSumAlgorithm(const QString &a, const QString &b)
{
    const QString pa = prefixOf(a);
    const QString pb = prefixOf(b);
    if (pa.isEmpty() || pb.isEmpty())
        return false;
    return pa == pb;
}

FileUtil::CheckSumType FileUtil::checkSumTypeFromName(const QString &name)
{
    for (const CheckSumKind &kind : checkSumKinds) {
        if (name == QLatin1String(kind.name))
            return kind.type;
    }
    return CheckSumNone;
}

const EVP_MD *FileUtil::digestOf(CheckSumType type)
{
    for (const CheckSumKind &kind : checkSumKinds) {
        if (kind.type == type)
            return kind.digest();
    }
    return nullptr;
}

// Returns the name, a colon and the hex digest, for SHA-256 6 + 1 + 64 = 71 characters. An unknown
// type, a file that cannot be opened and a read error all give an empty text, so a digest of half
// a file is not handed out.
QString FileUtil::calculateCheckSum(CheckSumType type, const QString &path)
{
    const CheckSumKind *kind = nullptr;
    for (const CheckSumKind &k : checkSumKinds) {
        if (k.type == type)
            kind = &k;
    }
    if (!kind)
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("FileUtil::calculateCheckSum: Failed to open local file '%s'",
                 qUtf8Printable(escapeNonPrintable(path)));
        return QString();
    }
    // The deleter frees the context on each of the returns below.
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), kind->digest(), nullptr) != 1)
        return QString();
    // Streams the file through the digest in chunks.
    QByteArray buffer(1 << 18, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(buffer.data(), buffer.size());
        if (got < 0) {
            qWarning("FileUtil::calculateCheckSum: Failed to read local file '%s'",
                     qUtf8Printable(escapeNonPrintable(path)));
            return QString();
        }
        // End of file. An empty file gets here at once and still yields a checksum, that of zero
        // bytes.
        if (got == 0)
            break;
        EVP_DigestUpdate(context.get(), buffer.constData(), size_t(got));
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), out, &length) != 1)
        return QString();
    // Made at its exact size: a sync keeps one of these per file.
    const QByteArray text = QByteArray(kind->name) + ':'
                            + QByteArray(reinterpret_cast<const char *>(out), int(length)).toHex();
    return QString::fromLatin1(text);
}

QString FileUtil::calculateCheckSumByName(const QString &algorithmName, const QString &path)
{
    return calculateCheckSum(checkSumTypeFromName(algorithmName), path);
}

// With count 3, path.3 is removed, then path.2 becomes path.3, path.1 becomes path.2 and path
// becomes path.1. Afterwards the caller has to create path anew.
void FileUtil::rotateFiles(const QString &path, int count)
{
    if (count < 1)
        return;
    // The oldest copy must go first, because QFile::rename does not overwrite an existing file.
    QFile::remove(numberedCopy(path, count));
    // Runs from the highest number down so that each target has just been vacated. A missing
    // source merely makes its rename fail, which is fine while fewer than count copies exist.
    for (int n = count; n >= 1; --n) {
        const QString from = n == 1 ? path : numberedCopy(path, n - 1);
        QFile::rename(from, numberedCopy(path, n));
    }
}

// Leaves path itself alone. Having no copies at all is a success; the first copy that cannot be
// deleted ends the loop, and higher numbers stay.
bool FileUtil::deleteRotatedFiles(const QString &path)
{
    for (int n = 1;; ++n) {
        const QString copy = numberedCopy(path, n);
        QFile file(copy);
        if (!file.exists())
            return true;
        if (!file.remove()) {
            qWarning("FileUtil::deleteRotatedFiles: Failed to delete file '%s': %s",
                     qUtf8Printable(escapeNonPrintable(copy)), qUtf8Printable(file.errorString()));
            return false;
        }
    }
}

bool FileUtil::deleteFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    return QFile::remove(path);
}

// Needs an existing regular source file, an existing target folder and a free target name;
// otherwise it returns false with nothing touched.
bool FileUtil::moveFile(const QString &from, const QString &to)
{
    const QFileInfo source(from);
    if (!source.exists() || !source.isFile())
        return false;
    const QFileInfo target(to);
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists() || !folder.isDir())
        return false;
    // A dangling link at the target also counts as something in the way.
    if (target.exists() || target.isSymLink())
        return false;
    // Qt falls back to copying and deleting the source when a plain rename is impossible, for
    // example between volumes.
    return QFile::rename(from, to);
}

QStringList describePath(const QString &path)
{
    QStringList tokens;
    // Linux cannot name the volume of a path that does not exist (yet): take
    // that of its nearest existing folder.
    QString probe = QFileInfo(path).absoluteFilePath();
    // For /data/new/a.txt with only /data present, this tries the path, then /data/new, and stops
    // at /data. The second condition ends the climb at the root, which is its own parent.
    while (!QFileInfo::exists(probe) && QFileInfo(probe).absolutePath() != probe)
        probe = QFileInfo(probe).absolutePath();
    const QStorageInfo volume(probe);
    if (volume.isValid()) {
        tokens << QStringLiteral("vol='%1'").arg(volume.name()) << QStringLiteral("root='%1'").arg(volume.rootPath())
               << QStringLiteral("fs=%1").arg(QString::fromUtf8(volume.fileSystemType()));
    }
    const QFileInfo info(path);
    // The hex of the UTF-8 bytes shows differences a log line would hide: a composed "ä" is c3a4,
    // a decomposed one 61cc88.
    const QString rawName = QStringLiteral("rawname=%1").arg(QString::fromLatin1(info.fileName().toUtf8().toHex()));
    if (!info.exists()) {
        tokens << QStringLiteral("!exists") << rawName;
        return tokens;
    }
    // A property that does not hold is written with "!" in front, so each flag appears in either
    // case.
    auto flag = [&tokens](bool on, const char *name) {
        tokens << (on ? QString::fromLatin1(name) : QLatin1Char('!') + QString::fromLatin1(name));
    };
    tokens << QStringLiteral("exists");
    flag(info.isReadable(), "readable");
    flag(info.isWritable(), "writable");
    flag(info.isExecutable(), "executable");
    flag(info.isFile(), "isfile");
    flag(info.isDir(), "isdir");
    flag(info.isHidden(), "hidden");
    flag(info.isSymLink(), "issymlink");
    flag(info.isBundle(), "isbundle");
    tokens << QStringLiteral("size=%1").arg(info.size());
    // A path ending in a slash has an empty file name, so there is nothing to show.
    if (!info.fileName().isEmpty())
        tokens << rawName;
    return tokens;
}

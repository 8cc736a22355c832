// The same random sequence of file operations on the drive and on a plain
// folder; after every step both trees and the decrypted storage must agree.
// DAEMON_RANDOM_SEED and DAEMON_RANDOM_STEPS override seed and length.

#include "CtrReference.h"
#include "MountFixture.h"
#include "TestMain.h"

#include <QDirIterator>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

struct Outcome
{
    long result = 0;
    int error = 0;
    QByteArray data;
    bool operator==(const Outcome &o) const { return result == o.result && error == o.error && data == o.data; }
};

QString describe(const Outcome &o)
{
    return QStringLiteral("result %1 errno %2 data %3 bytes").arg(o.result).arg(o.error).arg(o.data.size());
}

// A tree as "path type size content-hash" lines.
QStringList snapshot(const QString &root, std::function<QByteArray(const QString &)> content)
{
    QStringList lines;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString rel = QDir(root).relativeFilePath(info.filePath());
        if (info.isDir()) {
            lines << rel + " dir";
        } else {
            const QByteArray data = content(info.filePath());
            lines << QStringLiteral("%1 file %2 %3").arg(rel).arg(data.size()).arg(qHash(data));
        }
    }
    lines.sort();
    return lines;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

class RandomTest : public QObject
{
    Q_OBJECT

private:
    QRandomGenerator m_random;
    QStringList m_names;
    // Open handles, the same on both sides.
    QList<QPair<int, int>> m_handles;

    QString pick() { return m_names[int(m_random.bounded(quint32(m_names.size())))]; }
    int below(int n) { return n <= 0 ? 0 : int(m_random.bounded(quint32(n))); }

    QByteArray randomData(int n)
    {
        QByteArray data(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            data[i] = char(m_random.bounded(256));
        return data;
    }

    static Outcome result(long rc)
    {
        Outcome o;
        o.result = rc;
        o.error = rc < 0 ? errno : 0;
        return o;
    }

    static off_t fileSize(const QString &root, const QString &name)
    {
        struct stat st;
        return ::stat(QFile::encodeName(root + "/" + name).constData(), &st) == 0 ? st.st_size : 0;
    }

private slots:
    void sameAsPlainFolder()
    {
        if (!MountFixture::fuseAvailable())
            QSKIP("no FUSE device");
        bool ok = false;
        quint32 seed = qEnvironmentVariableIntValue("DAEMON_RANDOM_SEED", &ok);
        if (!ok)
            seed = 20261217;
        int steps = qEnvironmentVariableIntValue("DAEMON_RANDOM_STEPS", &ok);
        if (!ok)
            steps = 400;
        m_random.seed(seed);
        m_names = QStringList{"a", "b", "c", "d", "x/a", "x/b", "x/y/c", "y", "x", "x/y"};

        MountFixture d;
        // Destroyed before the mount: open handles must not keep it busy.
        struct CloseHandles
        {
            QList<QPair<int, int>> &handles;
            ~CloseHandles()
            {
                for (const auto &h : handles) {
                    ::close(h.first);
                    ::close(h.second);
                }
                handles.clear();
            }
        } closeHandles{m_handles};
        QVERIFY2(d.start(), "mount failed");
        QTemporaryDir plainDir;
        const QString plain = plainDir.path();
        const QString drive = d.mount;

        for (int step = 0; step < steps; ++step) {
            const int op = below(12);
            const QString name = pick();
            const QString other = pick();
            QString what;
            Outcome outcomes[2];
            const QString roots[2] = {drive, plain};

            switch (op) {
            case 0:
            case 1: { // write at a random place, often past the end
                const off_t size = fileSize(plain, name);
                const off_t offset = below(int(size) + 70000);
                const QByteArray data = randomData(below(140000));
                what = QStringLiteral("write %1 at %2, %3 bytes").arg(name).arg(offset).arg(data.size());
                for (int i = 0; i < 2; ++i) {
                    const int fd = ::open(QFile::encodeName(roots[i] + "/" + name).constData(), O_WRONLY | O_CREAT, 0644);
                    outcomes[i] = result(fd < 0 ? -1 : ::pwrite(fd, data.constData(), size_t(data.size()), offset));
                    if (fd >= 0)
                        ::close(fd);
                }
                break;
            }
            case 2: { // append
                const QByteArray data = randomData(below(5000));
                what = QStringLiteral("append %1 bytes to %2").arg(data.size()).arg(name);
                for (int i = 0; i < 2; ++i) {
                    const int fd = ::open(QFile::encodeName(roots[i] + "/" + name).constData(),
                                          O_WRONLY | O_CREAT | O_APPEND, 0644);
                    outcomes[i] = result(fd < 0 ? -1 : ::write(fd, data.constData(), size_t(data.size())));
                    if (fd >= 0)
                        ::close(fd);
                }
                break;
            }
            case 3: { // truncate down or up
                const off_t size = below(int(fileSize(plain, name)) * 2 + 100000);
                what = QStringLiteral("truncate %1 to %2").arg(name).arg(size);
                for (int i = 0; i < 2; ++i)
                    outcomes[i] = result(::truncate(QFile::encodeName(roots[i] + "/" + name).constData(), size));
                break;
            }
            case 4: { // read a region
                const off_t size = fileSize(plain, name);
                const off_t offset = below(int(size) + 10);
                const int length = below(100000);
                what = QStringLiteral("read %1 at %2, %3 bytes").arg(name).arg(offset).arg(length);
                for (int i = 0; i < 2; ++i) {
                    const int fd = ::open(QFile::encodeName(roots[i] + "/" + name).constData(), O_RDONLY);
                    QByteArray buffer(length, '\0');
                    outcomes[i] = result(fd < 0 ? -1 : ::pread(fd, buffer.data(), size_t(length), offset));
                    if (outcomes[i].result > 0)
                        outcomes[i].data = buffer.left(int(outcomes[i].result));
                    if (fd >= 0)
                        ::close(fd);
                }
                break;
            }
            case 5:
                what = QStringLiteral("unlink %1").arg(name);
                for (int i = 0; i < 2; ++i)
                    outcomes[i] = result(::unlink(QFile::encodeName(roots[i] + "/" + name).constData()));
                break;
            case 6:
                what = QStringLiteral("mkdir %1").arg(name);
                for (int i = 0; i < 2; ++i)
                    outcomes[i] = result(::mkdir(QFile::encodeName(roots[i] + "/" + name).constData(), 0755));
                break;
            case 7:
                what = QStringLiteral("rmdir %1").arg(name);
                for (int i = 0; i < 2; ++i)
                    outcomes[i] = result(::rmdir(QFile::encodeName(roots[i] + "/" + name).constData()));
                break;
            case 8:
                what = QStringLiteral("rename %1 to %2").arg(name, other);
                for (int i = 0; i < 2; ++i)
                    outcomes[i] = result(::rename(QFile::encodeName(roots[i] + "/" + name).constData(),
                                                  QFile::encodeName(roots[i] + "/" + other).constData()));
                break;
            case 9: { // open a handle that stays open over later steps
                if (m_handles.size() >= 3)
                    break;
                const bool truncate = below(4) == 0;
                what = QStringLiteral("open %1%2").arg(name, truncate ? " with truncation" : "");
                int fds[2];
                for (int i = 0; i < 2; ++i) {
                    fds[i] = ::open(QFile::encodeName(roots[i] + "/" + name).constData(),
                                    O_RDWR | O_CREAT | (truncate ? O_TRUNC : 0), 0644);
                    outcomes[i] = result(fds[i] < 0 ? -1 : 0);
                }
                if (fds[0] >= 0 && fds[1] >= 0)
                    m_handles.append({fds[0], fds[1]});
                else
                    for (int fd : fds)
                        if (fd >= 0)
                            ::close(fd);
                break;
            }
            case 10: { // write through an open handle
                if (m_handles.isEmpty())
                    break;
                const auto h = m_handles[below(m_handles.size())];
                const off_t offset = below(80000);
                const QByteArray data = randomData(below(20000));
                what = QStringLiteral("write handle at %1, %2 bytes").arg(offset).arg(data.size());
                outcomes[0] = result(::pwrite(h.first, data.constData(), size_t(data.size()), offset));
                outcomes[1] = result(::pwrite(h.second, data.constData(), size_t(data.size()), offset));
                break;
            }
            case 11: { // close a handle
                if (m_handles.isEmpty())
                    break;
                const auto h = m_handles.takeAt(below(m_handles.size()));
                what = QStringLiteral("close handle");
                outcomes[0] = result(::close(h.first));
                outcomes[1] = result(::close(h.second));
                break;
            }
            }

            const QString where = QStringLiteral("seed %1, step %2: %3").arg(seed).arg(step).arg(what);
            QVERIFY2(outcomes[0] == outcomes[1],
                     qPrintable(where + " | drive " + describe(outcomes[0]) + " | plain " + describe(outcomes[1])));
            const QStringList expected = snapshot(plain, readAll);
            QVERIFY2(snapshot(drive, readAll) == expected, qPrintable(where + " | drive tree differs"));
            const QStringList stored = snapshot(d.storage, [](const QString &p) {
                return ctrref::decryptStorageFile(p, MountFixture::key());
            });
            QVERIFY2(stored == expected, qPrintable(where + " | storage differs"));
        }
    }
};

CORVANE_TEST_MAIN(RandomTest)
#include "tst_random.moc"

/*
 * Runs a FuseDriver on a thread of the test process, with an encrypted storage folder behind the
 * mount point. The constructor prepares paths, configuration and encryptor factory; start()
 * launches the driver and waits for it to mount or end; stop() unmounts and joins. Tests then
 * reach the same file through m() on the drive and s() in the storage.
 */
#pragma once

// Mounts a drive in this process over a fresh storage folder; unmounts and
// joins in the destructor, also when a test fails half-way.

#include "Config.h"
#include "EncryptorFactory.h"
#include "fuse_linux/FuseDriver.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

class MountFixture
{
public:
    // Digits only, so the plain hex decoding in key() gives the same bytes as the daemon's own
    // digit table, which reads letters differently.
    static constexpr const char *kKeyText = "00112233445566778899001122334455";

    // The storage folder is a fresh one, or the one given (which must exist).
    explicit MountFixture(const QString &storageFolder = QString())
    {
        mount = m_dir.filePath(QStringLiteral("drive"));
        storage = storageFolder.isEmpty() ? m_dir.filePath(QStringLiteral(".drive-encrypted")) : storageFolder;
        QDir().mkpath(storage);
        m_config.mount = QFile::encodeName(mount).toStdString();
        m_config.storage = QFile::encodeName(storage).toStdString();
        m_config.encryptionEnabled = true;
        m_config.key = kKeyText;
        m_config.brand = "Test Drive";
        m_factory = orbelin::daemon::buildEncryptorFactory(m_config);
    }

    ~MountFixture() { stop(); }

    static bool fuseAvailable() { return ::access("/dev/fuse", R_OK | W_OK) == 0; }

    static QByteArray key() { return QByteArray::fromHex(kKeyText); }

    // Mounts; false (with exitCode set) when the driver ended instead.
    bool start()
    {
        m_driver = std::make_unique<orbelin::daemon::FuseDriver>(&m_config, m_factory.get());
        // Shared with the callback and the thread, so the promise outlives start() when the wait
        // times out. The once_flag is needed because a promise throws if its value is set twice,
        // and exec() also returns after a successful mount.
        auto mounted = std::make_shared<std::promise<bool>>();
        auto done = std::make_shared<std::once_flag>();
        orbelin::daemon::DriverCallbacks callbacks;
        callbacks.onMounted = [mounted, done] { std::call_once(*done, [&] { mounted->set_value(true); }); };
        m_driver->setCallbacks(callbacks);
        m_thread = std::thread([this, mounted, done] {
            exitCode = m_driver->exec();
            std::call_once(*done, [&] { mounted->set_value(false); });
        });
        auto future = mounted->get_future();
        if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
            return false;
        return future.get();
    }

    // Unmounting makes exec() return, so it must come before the join; the driver is freed last
    // because the thread uses it. A second call finds nothing left to do.
    void stop()
    {
        if (m_driver)
            m_driver->unmount();
        if (m_thread.joinable())
            m_thread.join();
        m_driver.reset();
    }

    // A mounted drive has another device number than the folder around it.
    bool isMounted() const
    {
        struct stat a, b;
        return ::stat(QFile::encodeName(mount).constData(), &a) == 0
            && ::stat(QFile::encodeName(m_dir.path()).constData(), &b) == 0 && a.st_dev != b.st_dev;
    }

    QString m(const QString &relative) const { return mount + QLatin1Char('/') + relative; }
    QString s(const QString &relative) const { return storage + QLatin1Char('/') + relative; }

    QString mount;
    QString storage;
    int exitCode = -1;

private:
    QTemporaryDir m_dir;
    orbelin::daemon::Config m_config;
    std::unique_ptr<orbelin::daemon::EncryptorFactory> m_factory;
    std::unique_ptr<orbelin::daemon::FuseDriver> m_driver;
    std::thread m_thread;
};

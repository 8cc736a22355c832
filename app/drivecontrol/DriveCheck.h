#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One self-test of a mounted drive: creates, writes, reads, copies and
// deletes test files and folders in the mount folder and looks for the
// written-through copy in the storage folder. Plain blocking file calls, so
// the watchdog runs it on a worker thread; every failure logs one critical
// line. The test files are always removed again.
class DriveCheck
{
public:
    DriveCheck(const QString &mountFolder, const QString &storageFolder);

    // All ten steps in order, stopping at the first failure; then clean-up.
    bool run();

    bool checkRoot();
    bool checkTouch();
    bool checkDelete();
    bool checkCreateFolder();
    bool checkDeleteFolder();
    bool checkWrite();
    bool checkWriteRead();
    bool checkCopy();
    bool checkStorage();

    bool writeTestFile(const QString &path, const QByteArray &data);
    bool readAndCompare(const QString &path, const QByteArray &expected);
    static QByteArray randomTestData(int lower, int upper);
    static QString testFileName();

    void cleanUp();

private:
    QString mount;
    QString storage;
    QStringList createdFiles;
    QStringList createdFolders;
};

#pragma once

#include "database/DbInfo.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <thread>

class AppLocations;
class QSqlQuery;
class QTimer;

// Owns the client's one SQLite database on Qt's default connection: creates
// missing tables, migrates older schema versions and runs the statements of
// the data-access objects so that every failure is logged and signalled.
class R9Database : public QObject
{
    Q_OBJECT
public:
    static const QString schemaVersion;

    explicit R9Database(QObject *parent = nullptr);
    ~R9Database() override;

    void init(AppLocations *locations);
    // The same, given the file and the brand's application name directly.
    void init(const QString &databaseFilePath, const QString &appName);

    DbInfo getDbInfo();
    QList<DbInfo> getDbInfoList();

    // Inside a batch these nest as savepoints, so that a caller's own
    // transaction still commits or rolls back its statements as one.
    bool transaction();
    bool commit();
    bool rollback();

    // A batch groups the writes that follow into transactions of many rows,
    // each committed once it holds maxRows writes or is maxMs old, instead of
    // one disk sync per statement. The file is written ahead (WAL): a process
    // killed mid-batch loses the open transaction only, never a committed one.
    void beginBatch();
    void endBatch();
    // Commits what the batch holds now; the batch goes on.
    void flushBatch();
    bool inBatch() const { return m_batchDepth > 0; }
    void setBatchLimits(int maxRows, int maxMs);
    // Called after every successful write statement (tests count rows with it).
    void setAfterWriteHook(std::function<void()> hook) { m_afterWrite = std::move(hook); }

    // Runs a query prepared and bound on the default connection.
    bool exec(QSqlQuery &query);

    static bool changes(int &count);
    // A stored time: 0 (or NULL) is no time; any other value, negative ones
    // (before 1970) included, is that many milliseconds from the epoch.
    static QDateTime toDateTime(const QVariant &value);
    // The times of a file: NULL is no time, so that a file dated exactly at
    // the epoch (0) comes back as written.
    static QDateTime toFileTime(const QVariant &value);
    static QVariant fromFileTime(const QDateTime &time);
    static QString errorTypeName(int type);

    QStringList tables();
    // One migration step; runs only when version equals from, and moves
    // version to to when every statement succeeded.
    void migration(QString &version, const QString &from, const QString &to,
                   const QStringList &statements);

signals:
    void incompatibleDatabase(QString localVersion, QString expectedVersion);
    void unableToOpenDatabase(QString msg);
    void sqlQueryFailure(QString msg);

private:
    bool hasColumn(const QString &table, const QString &column);
    bool execText(const QString &statement);
    void noteWrite();
    void commitBatchTransaction(bool reopen);
    // Copies the write-ahead log into the database file on a thread of its
    // own, once the log has grown: in the committing thread this copy and
    // its syncs to disk held the window thread for up to half a second.
    void checkpointAside();

    QSqlDatabase m_db;
    int m_batchDepth = 0;
    // Savepoints of callers' transactions inside the batch.
    int m_savepoints = 0;
    int m_batchRows = 0;
    int m_maxRows = 1000;
    int m_maxMs = 1000;
    QElapsedTimer m_batchAge;
    QTimer *m_batchTimer = nullptr;
    std::function<void()> m_afterWrite;
    QString m_path;
    int m_writesSinceCheck = 0;
    std::thread m_checkpointer;
    std::atomic<bool> m_checkpointing{false};
};

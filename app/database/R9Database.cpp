/*
 * Opens one SQLite file as Qt's default connection, brings its tables up to schemaVersion and then
 * runs prepared queries for callers. Successful writes pass from exec to noteWrite, which counts
 * them and commits the open batch transaction when it is full or old; m_batchDepth, m_batchRows
 * and m_savepoints carry that state between the batch and transaction methods. Copying the
 * write-ahead log is handed by checkpointAside to a second thread with its own connection. init
 * has to come first, since the other methods look up the default connection it registers.
 */
#include "database/R9Database.h"

#include "core/AppLocations.h"
#include "core/PrivateFiles.h"
#include "core/TextUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QUuid>

// A new file is stamped with this value at once, so tableDeclarations must already describe this
// version. Raising it also needs a last migration step in init that ends at the new value;
// otherwise older files stop short and incompatibleDatabase is emitted at each start.
const QString R9Database::schemaVersion = QStringLiteral("1.0.2");

namespace {

struct TableDeclaration
{
    const char *name;
    const char *statement;
};

// The order matters: the step to 1.0.0 takes the user table's statement as element 2 (db_info 0,
// file_safe 1, user 2), so a new entry belongs after it. A column added here also needs an ALTER
// TABLE step in init, because existing tables are left as they are.
const TableDeclaration tableDeclarations[] = {
    {"db_info", "create table db_info (id INTEGER PRIMARY KEY, db_version TEXT, device_id TEXT, "
                "device_name TEXT, creation_time TEXT)"},
    {"file_safe", "create table file_safe (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER, "
                  "safe_id TEXT, safe_name TEXT, safe_type TEXT, access TEXT, storage_quota INTEGER, "
                  "storage_used INTEGER, has_trash INTEGER, root_folder_id TEXT, role_type INTEGER, "
                  "last_event TEXT, expiry_date TEXT)"},
    {"user", "create table user (id INTEGER PRIMARY KEY AUTOINCREMENT, server_id TEXT, "
             "account_name TEXT, last_login INTEGER)"},
    {"fs_object", "create table fs_object (id INTEGER PRIMARY KEY AUTOINCREMENT, setting_id INTEGER, "
                  "path TEXT, checksum TEXT, local_mtime INTEGER, remote_mtime INTEGER, type TEXT, "
                  "size INTEGER, object_id TEXT)"},
    {"sync_history", "create table sync_history (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "start_time INTEGER, end_time INTEGER, state INTEGER, user_id INTEGER)"},
    {"sync_setting", "CREATE TABLE sync_setting (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "file_safe_id INTEGER, remote_dir TEXT, local_dir TEXT, last_sync INTEGER, "
                     "mode INTEGER, remote_state INTEGER, root_folder_id TEXT, "
                     "synced_last_event TEXT, encryption INTEGER)"},
    {"sync_history_object", "CREATE TABLE sync_history_object (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "sync_history_id INTEGER, local_dir TEXT, remote_dir TEXT, type TEXT, "
                            "state INTEGER, action INTEGER, timestamp INTEGER)"},
};

const char *const historyIndexStatement =
    "CREATE INDEX sync_history_object_timestamp ON sync_history_object(timestamp)";

const char *const knownObjectIndexStatement =
    "CREATE INDEX IF NOT EXISTS fs_object_setting_path ON fs_object(setting_id, path)";

// The mask keeps 31 bits, so the number lies between 0 and 2147483647: a draw of 0xffffffff gives
// the suffix -2147483647.
QString newDeviceName(const QString &appName)
{
    const quint32 number = QRandomGenerator::global()->generate() & 0x7fffffffu;
    return appName + QLatin1Char('-') + QString::number(number);
}

} // namespace

R9Database::R9Database(QObject *parent)
    : QObject(parent)
    , m_batchTimer(new QTimer(this))
{
    m_batchTimer->setSingleShot(true);
    connect(m_batchTimer, &QTimer::timeout, this, [this]() {
        // A caller's transaction is still open: commit once it has ended.
        if (m_savepoints > 0)
            m_batchTimer->start(10);
        else if (m_batchDepth > 0)
            commitBatchTransaction(true);
    });
}

R9Database::~R9Database()
{
    if (m_batchDepth > 0) {
        m_batchDepth = 0;
        commitBatchTransaction(false);
    }
    // The commit above may just have started a checkpoint thread. That thread uses
    // m_checkpointing, and destroying a joinable std::thread ends the process, so the join has to
    // come last.
    if (m_checkpointer.joinable())
        m_checkpointer.join();
}

void R9Database::init(AppLocations *locations)
{
    init(locations->databaseFilePath(), locations->appName);
}

void R9Database::init(const QString &databaseFilePath, const QString &appName)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    m_db.setDatabaseName(databaseFilePath);
    // SQLite creates the file with the umask's modes (and its journals with
    // the file's): the file is made first, the user's alone. An in-memory
    // database has no file.
    if (!databaseFilePath.isEmpty() && !databaseFilePath.startsWith(QLatin1Char(':')))
        PrivateFiles::makeFile(databaseFilePath);
    if (!m_db.open()) {
        const QString error = m_db.lastError().text();
        qWarning("R9Database::init: Unable to open database: %s error: %s",
                 qUtf8Printable(escapeNonPrintable(databaseFilePath)), qUtf8Printable(error));
        emit unableToOpenDatabase(error);
        return;
    }

    // Write-ahead log: a commit is one append, and a killed process leaves
    // every committed transaction intact. NORMAL syncs at checkpoints only;
    // a commit can then be lost to a power cut, never to a crash.
    QSqlQuery pragma(m_db);
    if (!pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        qWarning("R9Database::init: no write-ahead log: %s", qUtf8Printable(pragma.lastError().text()));
    pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // The log is copied into the database by checkpointAside, not by the
    // commit that finds it grown.
    if (pragma.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")))
        m_path = databaseFilePath;
    pragma.finish();

    // On a new file this is empty, so each declared table is created and, with db_info stamped at
    // schemaVersion, no migration step applies.
    const QStringList existing = tables();
    QSqlQuery query(m_db);
    for (const TableDeclaration &table : tableDeclarations) {
        const QString name = QString::fromLatin1(table.name);
        if (existing.contains(name))
            continue;
        query.exec(QString::fromLatin1(table.statement));
        if (name == QLatin1String("db_info")) {
            query.prepare(QStringLiteral("insert into db_info (db_version, device_id, device_name, "
                                         "creation_time) values(:db_version, :device_id, "
                                         ":device_name, :creation_time)"));
            query.bindValue(QStringLiteral(":db_version"), schemaVersion);
            query.bindValue(QStringLiteral(":device_id"),
                            QUuid::createUuid().toString(QUuid::WithoutBraces));
            query.bindValue(QStringLiteral(":device_name"), newDeviceName(appName));
            query.bindValue(QStringLiteral(":creation_time"),
                            textDate(QDateTime::currentDateTime()));
            query.exec();
        } else if (name == QLatin1String("sync_history_object")) {
            query.exec(QString::fromLatin1(historyIndexStatement));
        }
    }

    QString version;
    if (query.exec(QStringLiteral("select db_version from db_info order by creation_time desc limit 1"))) {
        while (query.next())
            version = query.value(0).toString();
    }
    // Ends the read on db_info: SQLite refuses to drop a table while a select is still active on
    // the connection, which would fail the step to 1.0.0.
    query.finish();

    if (version == schemaVersion) {
        qDebug("R9Database::init: DB version is up to date: %s", qUtf8Printable(version));
    } else {
        // Each step moves version on, so the calls form a chain: a file at 0.2.9 skips the first
        // and passes through 1.0.0 and 1.0.1 to 1.0.2. If a step fails, version stays put and the
        // later ones no longer match, so keep them ordered from old to new.
        migration(version, QStringLiteral("0.2.8"), QStringLiteral("0.2.9"),
                  {QStringLiteral("DELETE FROM sync_history_object;"),
                   QStringLiteral("DELETE FROM sync_history;")});
        // sync_queue may be gone already; the step must not stick on it.
        migration(version, QStringLiteral("0.2.9"), QStringLiteral("1.0.0"),
                  {QStringLiteral("DROP TABLE IF EXISTS sync_queue;"),
                   QStringLiteral("ALTER TABLE sync_setting ADD COLUMN remote_state INTEGER;"),
                   QStringLiteral("CREATE TEMPORARY TABLE user_backup(id,server_id,account_name,last_login);"),
                   QStringLiteral("INSERT INTO user_backup SELECT id,server_id,account_name,last_login FROM user;"),
                   QStringLiteral("DROP TABLE user;"),
                   QString::fromLatin1(tableDeclarations[2].statement) + QLatin1Char(';'),
                   QStringLiteral("INSERT INTO user SELECT id,server_id,account_name,last_login FROM user_backup;"),
                   QStringLiteral("DROP TABLE user_backup;")});
        migration(version, QStringLiteral("1.0.0"), QStringLiteral("1.0.1"),
                  {QStringLiteral("ALTER TABLE file_safe ADD COLUMN root_folder_id TEXT;"),
                   QStringLiteral("ALTER TABLE file_safe ADD COLUMN role_type INTEGER;"),
                   QStringLiteral("ALTER TABLE file_safe ADD COLUMN last_event TEXT;"),
                   QStringLiteral("ALTER TABLE file_safe ADD COLUMN expiry_date TEXT;"),
                   QStringLiteral("ALTER TABLE sync_setting ADD COLUMN root_folder_id TEXT;"),
                   QStringLiteral("ALTER TABLE sync_setting ADD COLUMN synced_last_event TEXT;"),
                   QStringLiteral("ALTER TABLE fs_object ADD COLUMN object_id TEXT;"),
                   QStringLiteral("DELETE FROM sync_history_object;"),
                   QStringLiteral("DELETE FROM sync_history;"),
                   QStringLiteral("UPDATE sync_setting SET root_folder_id = '0';")});
        migration(version, QStringLiteral("1.0.1"), QStringLiteral("1.0.2"),
                  {QStringLiteral("ALTER TABLE sync_setting ADD COLUMN encryption INTEGER;"),
                   QStringLiteral("UPDATE sync_setting SET encryption = 0;")});
    }

    // Also reached when the stored version is empty or newer than this program, since no step
    // starts from such a value.
    if (version != schemaVersion)
        emit incompatibleDatabase(version, schemaVersion);

    // A run looks up and rewrites known objects one path at a time; without
    // this index each of those scans the whole table.
    query.exec(QString::fromLatin1(knownObjectIndexStatement));

    query.exec(QStringLiteral("delete from sync_queue"));
}

// The newest row wins, compared by the stored text of creation_time. A failed query or an empty
// table gives a default DbInfo whose id is not set here.
DbInfo R9Database::getDbInfo()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select id, db_version, device_id, device_name, creation_time "
                                 "from db_info order by creation_time desc limit 1"));
    DbInfo info;
    if (exec(query) && query.next()) {
        info = DbInfo(query.value(1).toString(), query.value(2).toString(),
                      query.value(3).toString(), query.value(4).toString());
        info.setId(query.value(0).toLongLong());
    }
    return info;
}

QList<DbInfo> R9Database::getDbInfoList()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT   id,   db_version,   device_id,   device_name,   "
                                 "creation_time FROM db_info ORDER BY id"));
    QList<DbInfo> list;
    if (exec(query)) {
        while (query.next()) {
            DbInfo info(query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toString(), query.value(4).toString());
            info.setId(query.value(0).toLongLong());
            list.append(info);
        }
    }
    return list;
}

// Bypasses exec, so a savepoint statement neither counts as a row of the batch nor sets off a
// batch commit through noteWrite. A failure is logged but not signalled.
bool R9Database::execText(const QString &statement)
{
    QSqlQuery query(QSqlDatabase::database());
    if (query.exec(statement))
        return true;
    qWarning("R9Database: %s failed: %s", qUtf8Printable(statement), qUtf8Printable(query.lastError().text()));
    return false;
}

// Inside a batch a transaction is already open and SQLite does not nest BEGIN, so a savepoint
// stands in. They share the name nested: SQLite resolves RELEASE and ROLLBACK TO to the most
// recent one, which fits strictly nested callers.
bool R9Database::transaction()
{
    if (m_batchDepth > 0) {
        if (!execText(QStringLiteral("SAVEPOINT nested")))
            return false;
        ++m_savepoints;
        return true;
    }
    return QSqlDatabase::database().transaction();
}

bool R9Database::commit()
{
    if (m_batchDepth > 0 && m_savepoints > 0) {
        --m_savepoints;
        const bool ok = execText(QStringLiteral("RELEASE SAVEPOINT nested"));
        // noteWrite holds back the commit while a savepoint is open, so a batch that filled up
        // meanwhile is committed here. With a limit of 1000, a caller's 1500 writes go out
        // together once the outermost savepoint is released, unless the timer came first.
        if (ok && m_savepoints == 0 && m_batchRows >= m_maxRows)
            commitBatchTransaction(true);
        return ok;
    }
    return QSqlDatabase::database().commit();
}

bool R9Database::rollback()
{
    if (m_batchDepth > 0 && m_savepoints > 0) {
        --m_savepoints;
        // ROLLBACK TO undoes the statements but leaves the savepoint on the stack; the RELEASE
        // takes it off, so that the next use of the name meets the right level. m_batchRows still
        // counts the undone writes, which only makes the batch commit earlier.
        const bool ok = execText(QStringLiteral("ROLLBACK TO SAVEPOINT nested"));
        return execText(QStringLiteral("RELEASE SAVEPOINT nested")) && ok;
    }
    return QSqlDatabase::database().rollback();
}

void R9Database::setBatchLimits(int maxRows, int maxMs)
{
    // Values below 1 are raised to 1; a row limit of 1 commits after each batched write made
    // outside a savepoint.
    m_maxRows = qMax(1, maxRows);
    m_maxMs = qMax(1, maxMs);
}

void R9Database::beginBatch()
{
    if (m_batchDepth++ > 0)
        return;
    m_batchRows = 0;
    m_savepoints = 0;
    if (!QSqlDatabase::database().transaction())
        qWarning("R9Database::beginBatch: cannot open a transaction");
    m_batchAge.start();
}

void R9Database::endBatch()
{
    // A call without a matching beginBatch does nothing, and an inner one only lowers the count:
    // after two beginBatch calls, the second endBatch commits.
    if (m_batchDepth == 0 || --m_batchDepth > 0)
        return;
    commitBatchTransaction(false);
}

void R9Database::flushBatch()
{
    // With a savepoint open this does nothing, because a commit would end the caller's transaction
    // halfway and leave it nothing to roll back.
    if (m_batchDepth > 0 && m_savepoints == 0)
        commitBatchTransaction(true);
}

void R9Database::commitBatchTransaction(bool reopen)
{
    m_batchTimer->stop();
    QSqlDatabase db = QSqlDatabase::database();
    // After a failed commit SQLite may keep the transaction open, and the next BEGIN would fail;
    // the rollback clears it at the cost of the rows gathered since the last commit.
    if (!db.commit()) {
        qWarning("R9Database: batch commit failed: %s", qUtf8Printable(db.lastError().text()));
        db.rollback();
    }
    // COMMIT ends savepoints along with the transaction, so their count goes back to zero with the
    // rows.
    m_batchRows = 0;
    m_savepoints = 0;
    checkpointAside();
    if (reopen) {
        if (!db.transaction())
            qWarning("R9Database: cannot open a transaction");
        m_batchAge.start();
    }
}

void R9Database::noteWrite()
{
    if (m_batchDepth > 0) {
        // The age counts from the first write after a commit, so a batch that sat idle for a
        // minute does not commit its first row at once.
        if (m_batchRows++ == 0)
            m_batchAge.start();
        // With both limits at 1000, the 1000th write commits, or an earlier one made 1000 ms after
        // the first. Inside a savepoint neither does. The timer covers a batch that gets no
        // further write, and needs a running event loop to fire.
        if (m_savepoints == 0 && (m_batchRows >= m_maxRows || m_batchAge.elapsed() >= m_maxMs))
            commitBatchTransaction(true);
        else if (!m_batchTimer->isActive())
            m_batchTimer->start(m_maxMs);
    }
    if (m_afterWrite)
        m_afterWrite();
    // Outside a batch commitBatchTransaction does not run, so the log's size is looked at here,
    // once in 256 writes to spare a file query for each.
    if (m_batchDepth == 0 && ++m_writesSinceCheck >= 256) {
        m_writesSinceCheck = 0;
        checkpointAside();
    }
}

void R9Database::checkpointAside()
{
    // The size at which the commit itself would have copied the log.
    const qint64 logLimit = 4 * 1024 * 1024;
    // Nothing to do when m_path is empty (init did not turn off SQLite's automatic checkpoints),
    // while an earlier copy is running, or while the log is under 4194304 bytes; a missing log
    // file has size 0.
    if (m_path.isEmpty() || m_checkpointing || QFileInfo(m_path + QStringLiteral("-wal")).size() < logLimit)
        return;
    // A finished thread stays joinable, and assigning over a joinable std::thread ends the
    // process. m_checkpointing was false, so this waits at most for the thread's last
    // instructions.
    if (m_checkpointer.joinable())
        m_checkpointer.join();
    // Set before the thread exists, so that a call made before it gets to run does not wait for it
    // in the join above.
    m_checkpointing = true;
    const QString path = m_path;
    const QString name = QStringLiteral("checkpoint-%1").arg(quintptr(this));
    m_checkpointer = std::thread([this, path, name]() {
        {
            // A connection of this thread's own; a passive checkpoint waits
            // for no one and blocks no writer.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery query(db);
                if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")))
                    qWarning("R9Database: checkpoint failed: %s", qUtf8Printable(query.lastError().text()));
            }
            db.close();
        }
        // removeDatabase expects the QSqlDatabase and QSqlQuery objects of that connection to be
        // gone, which the inner block sees to. Removing the name lets the next checkpoint use it
        // again.
        QSqlDatabase::removeDatabase(name);
        m_checkpointing = false;
    });
}

// Inside a batch, true means that the statement ran, not that its row is committed. Selects are
// not counted as writes, so they never fill the batch.
bool R9Database::exec(QSqlQuery &query)
{
    if (query.exec()) {
        if (!query.isSelect())
            noteWrite();
        return true;
    }
    const QSqlError error = query.lastError();
    const QString msg = QStringLiteral("DB error: %1 (type: %2)\n query: (%3)")
                            .arg(error.text(), errorTypeName(error.type()), query.lastQuery());
    qWarning("R9Database::exec: %s", qUtf8Printable(msg));
    emit sqlQueryFailure(msg);
    return false;
}

// changes() reports the rows of the last insert, update or delete completed on the connection, so
// call this right after the statement in question. On failure count keeps its value.
bool R9Database::changes(int &count)
{
    QSqlQuery query;
    if (!query.prepare(QStringLiteral("SELECT changes()")) || !query.exec() || !query.next())
        return false;
    bool ok = false;
    const int value = query.value(0).toInt(&ok);
    if (!ok || value == -1)
        return false;
    count = value;
    return true;
}

QDateTime R9Database::toDateTime(const QVariant &value)
{
    if (value.isNull())
        return QDateTime();
    bool ok = false;
    const qint64 ms = value.toLongLong(&ok);
    // A stored 0 gives an invalid QDateTime, while 1000 gives one second past the epoch, in local
    // time. A value that is not a number counts as no time.
    if (!ok || ms == 0)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(ms);
}

QDateTime R9Database::toFileTime(const QVariant &value)
{
    if (value.isNull())
        return QDateTime();
    bool ok = false;
    const qint64 ms = value.toLongLong(&ok);
    // In UTC: a local time takes the process's time-zone lock for every
    // value, and a run reads one or two per known object.
    return ok ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) : QDateTime();
}

QVariant R9Database::fromFileTime(const QDateTime &time)
{
    // The inverse of toFileTime: an invalid time becomes a NULL of integer type, not 0, which
    // would read back as a date in 1970.
    return time.isValid() ? QVariant(time.toMSecsSinceEpoch()) : QVariant(QVariant::LongLong);
}

QString R9Database::errorTypeName(int type)
{
    switch (type) {
    case QSqlError::NoError: return QStringLiteral("NoError");
    case QSqlError::ConnectionError: return QStringLiteral("ConnectionError");
    case QSqlError::StatementError: return QStringLiteral("StatementError");
    case QSqlError::TransactionError: return QStringLiteral("TransactionError");
    case QSqlError::UnknownError: return QStringLiteral("UnknownError");
    default: return QStringLiteral("unknown");
    }
}

QStringList R9Database::tables()
{
    QStringList names;
    QSqlQuery query(QSqlDatabase::database());
    if (query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"))) {
        while (query.next())
            names.append(query.value(0).toString());
    }
    return names;
}

bool R9Database::hasColumn(const QString &table, const QString &column)
{
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("SELECT 1 FROM pragma_table_info(:table) WHERE name = :column"));
    query.bindValue(QStringLiteral(":table"), table);
    query.bindValue(QStringLiteral(":column"), column);
    return query.exec() && query.next();
}

// The statements and the new db_version go into one transaction, and SQLite rolls back schema
// changes too, so a failed step leaves the file at from and is tried again at the next start.
void R9Database::migration(QString &version, const QString &from, const QString &to,
                           const QStringList &statements)
{
    if (version != from)
        return;
    qDebug("R9Database::migration: from %s to %s", qUtf8Printable(version), qUtf8Printable(to));
    transaction();

    // Captures the table and the column: ALTER TABLE file_safe ADD COLUMN last_event TEXT; gives
    // file_safe and last_event.
    static const QRegularExpression addColumn(
        QStringLiteral("^\\s*ALTER\\s+TABLE\\s+(\\w+)\\s+ADD\\s+COLUMN\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);

    int errors = 0;
    QSqlQuery query(QSqlDatabase::database());
    for (const QString &statement : statements) {
        // A table created by init with the current declaration already has
        // the column; adding it again would fail the step for good.
        const QRegularExpressionMatch match = addColumn.match(statement);
        if (match.hasMatch() && hasColumn(match.captured(1), match.captured(2))) {
            qDebug("R9Database::init: column exists already: %s.%s",
                   qUtf8Printable(match.captured(1)), qUtf8Printable(match.captured(2)));
            continue;
        }
        qWarning("R9Database::init: Query: %s", qUtf8Printable(statement));
        // The loop goes on after an error, so the log shows each failing statement of the step,
        // even though one is enough to undo it.
        if (!query.exec(statement)) {
            ++errors;
            qWarning("R9Database::init: Error: %s [%s]", qUtf8Printable(query.lastError().text()),
                     qUtf8Printable(query.lastError().nativeErrorCode()));
        }
    }

    if (errors == 0) {
        query.prepare(QStringLiteral("UPDATE db_info SET db_version = :db_version;"));
        query.bindValue(QStringLiteral(":db_version"), to);
        if (!query.exec()) {
            ++errors;
            qWarning("R9Database::init: Error: %s [%s]", qUtf8Printable(query.lastError().text()),
                     qUtf8Printable(query.lastError().nativeErrorCode()));
        }
    }

    // version moves only after the commit succeeded, as the next step in init compares against it.
    if (errors == 0 && commit()) {
        version = to;
        qDebug("R9Database::init: migrated DB to %s", qUtf8Printable(to));
    } else {
        rollback();
        qWarning("R9Database::init: DB migration errors: %d", errors);
    }
}

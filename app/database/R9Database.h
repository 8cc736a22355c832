#pragma once

#include "database/DbInfo.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

class AppLocations;
class QSqlQuery;

// Owns the client's one SQLite database on Qt's default connection: creates
// missing tables, migrates older schema versions and runs the statements of
// the data-access objects so that every failure is logged and signalled.
class R9Database : public QObject
{
    Q_OBJECT
public:
    static const QString schemaVersion;

    explicit R9Database(QObject *parent = nullptr);

    void init(AppLocations *locations);
    // The same, given the file and the brand's application name directly.
    void init(const QString &databaseFilePath, const QString &appName);

    DbInfo getDbInfo();
    QList<DbInfo> getDbInfoList();

    bool transaction();
    bool commit();
    bool rollback();

    // Runs a query prepared and bound on the default connection.
    bool exec(QSqlQuery &query);

    static bool changes(int &count);
    static QDateTime toDateTime(const QVariant &value);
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

    QSqlDatabase m_db;
};

#pragma once

#include "database/ILoggedInUser.h"
#include "database/R9Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

#include <memory>

// The logged-in user as a test sets it.
class TestUser : public ILoggedInUser
{
public:
    qint64 userId() const override { return id; }
    QString accountName() const override { return account; }
    QString serverId() const override { return server; }

    qint64 id = 0;
    QString account;
    QString server;
};

// One database file in a private folder, opened through R9Database on the
// default connection, and closed again when the fixture goes away.
class DatabaseFixture
{
public:
    DatabaseFixture()
        : m_path(m_dir.path() + QStringLiteral("/data/test.db3"))
    {
    }

    ~DatabaseFixture() { close(); }

    // Releases the database object and the default connection.
    void close()
    {
        db.reset();
        {
            QSqlDatabase connection = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
            if (connection.isValid())
                connection.close();
        }
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }

    QString path() const { return m_path; }

    // Builds the file from an SQL script (statements end with ";" at a line end).
    bool loadScript(const QString &scriptFile)
    {
        QFile file(scriptFile);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        QString script;
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            if (!line.trimmed().startsWith(QLatin1String("--")))
                script += line + QLatin1Char('\n');
        }
        return loadSql(script);
    }

    // Runs statements on the file while R9Database does not hold it.
    bool loadSql(const QString &script)
    {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        bool ok = true;
        {
            QSqlDatabase loader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("loader"));
            loader.setDatabaseName(m_path);
            ok = loader.open();
            QSqlQuery query(loader);
            for (const QString &statement : script.split(QStringLiteral(";\n"), Qt::SkipEmptyParts)) {
                if (statement.trimmed().isEmpty())
                    continue;
                if (!query.exec(statement)) {
                    qWarning("fixture statement failed: %s: %s", qPrintable(statement),
                             qPrintable(query.lastError().text()));
                    ok = false;
                }
            }
            loader.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("loader"));
        return ok;
    }

    R9Database *open()
    {
        db.reset(new R9Database);
        db->init(m_path, QStringLiteral("Calvenor Corvane Client"));
        return db.get();
    }

    // Runs a statement on the open connection; the first value of its first row.
    static QVariant scalar(const QString &sql)
    {
        QSqlQuery query;
        if (!query.exec(sql) || !query.next())
            return QVariant();
        return query.value(0);
    }

    static bool run(const QString &sql)
    {
        QSqlQuery query;
        return query.exec(sql);
    }

    static QStringList columns(const QString &table)
    {
        QStringList names;
        QSqlQuery query;
        query.exec(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
        while (query.next())
            names << query.value(0).toString();
        return names;
    }

    std::unique_ptr<R9Database> db;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

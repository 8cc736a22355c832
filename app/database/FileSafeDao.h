#pragma once

#include "connection/Callback.h"
#include "database/FilesafesTO_v2.h"
#include "database/FilesafeTO_v2.h"
#include "database/IFileSafeSource.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

class AppLocations;
class ILoggedInUser;
class R9Database;

// The outcome of a refresh of the file safes: the service's list (without
// ignored inboxes), the safes that were new, and the stored ones that vanished.
class FileSafes
{
public:
    QList<FilesafeTO_v2> safes;
    QList<FilesafeTO_v2> added;
    QList<FilesafeTO_v2> removed;
};

Q_DECLARE_METATYPE(FileSafes)

// The table file_safe of the logged-in user, refreshed from the service.
class FileSafeDao : public QObject
{
    Q_OBJECT
public:
    FileSafeDao(R9Database *db, AppLocations *appLocations, IFileSafeSource *filesafeRI, QObject *parent = nullptr);
    FileSafeDao(R9Database *db, AppLocations *appLocations, IFileSafeSource *filesafeRI, ILoggedInUser *user,
                QObject *parent = nullptr);

    // Asks the service for the list, merges it, then calls back.
    void getFilesafes(Callback<FileSafes> callback);
    void syncFileSafes(const Result<FilesafesTO_v2> &answer, Callback<FileSafes> callback);

    QList<FilesafeTO_v2> getList();
    FilesafeTO_v2 get(const QString &safeId);

    void insert(const FilesafeTO_v2 &safe);
    void update(const FilesafeTO_v2 &safe);
    void remove(const QString &safeId);

private:
    qint64 userId() const;

    R9Database *m_db;
    AppLocations *m_appLocations;
    IFileSafeSource *m_filesafeRI;
    ILoggedInUser *m_user;
};

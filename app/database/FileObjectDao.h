#pragma once

#include "database/FileObject.h"

#include <QObject>

class R9Database;

// The known objects of each sync setting (table fs_object): the state both
// sides held when the last run ended.
class FileObjectDao : public QObject
{
    Q_OBJECT
public:
    explicit FileObjectDao(R9Database *db, QObject *parent = nullptr);

    // Always inserts; a caller that rewrites a path removes it first.
    void store(const FileObject &object, int settingId);
    void remove(const QString &path, int settingId);
    FileObjectHash getList(int settingId);
    FileObject get(const QString &path, int settingId);

    R9Database *database() const { return m_db; }

private:
    R9Database *m_db;
};

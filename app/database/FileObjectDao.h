#pragma once

#include "database/FileObject.h"

#include <QObject>

#include <functional>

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
    // The same, calling betweenRows now and then while the rows are read (a
    // large table takes longer than the event loop may wait); a false from
    // it ends the read, and the result is then incomplete and ok false.
    FileObjectHash getList(int settingId, const std::function<bool()> &betweenRows, bool *ok);
    FileObject get(const QString &path, int settingId);

    R9Database *database() const { return m_db; }

private:
    R9Database *m_db;
};

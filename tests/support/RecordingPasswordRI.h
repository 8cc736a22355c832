/*
 * Each override appends its method name to one shared list, stores its argument and parks the
 * callback without running it, so a request stays open until a test invokes the stored callback.
 * Each callback slot holds one entry, so a second request of the same kind replaces the first
 * one's callback, while the argument lists keep growing.
 */
#pragma once

// A password remote interface that records each call and keeps its callback,
// so a test answers when and how it likes.

#include "passwords/IPasswordRI.h"

#include <QStringList>

class RecordingPasswordRI : public IPasswordRI
{
public:
    QStringList calls;
    Callback<EmptyPasswordsTO> listCallback;
    Callback<SinglePasswordTO> getCallback;
    // Used by both createPassword() and updatePassword(), as is saved: the entries in calls tell
    // which of the two ran, and the later call's callback is the one kept.
    Callback<EmptyPasswordTO> saveCallback;
    Callback<PasswordIdListTO> searchCallback;
    Callback<Nothing> deleteCallback;
    QList<qint32> requestedIds;
    QList<PasswordTO> saved;
    QList<SinglePasswordTO> searched;
    QStringList deletedIds;

    void getPasswords(Callback<EmptyPasswordsTO> callback) override
    {
        calls << QStringLiteral("getPasswords");
        listCallback = callback;
    }
    void getPassword(qint32 id, Callback<SinglePasswordTO> callback) override
    {
        calls << QStringLiteral("getPassword");
        requestedIds << id;
        getCallback = callback;
    }
    void createPassword(PasswordTO record, Callback<EmptyPasswordTO> callback) override
    {
        calls << QStringLiteral("createPassword");
        saved << record;
        saveCallback = callback;
    }
    void checkBreached(SinglePasswordTO record, Callback<PasswordIdListTO> callback) override
    {
        calls << QStringLiteral("checkBreached");
        searched << record;
        searchCallback = callback;
    }
    void deletePassword(QString id, Callback<Nothing> callback) override
    {
        calls << QStringLiteral("deletePassword");
        deletedIds << id;
        deleteCallback = callback;
    }
    void updatePassword(PasswordTO record, Callback<EmptyPasswordTO> callback) override
    {
        calls << QStringLiteral("updatePassword");
        saved << record;
        saveCallback = callback;
    }
};

#pragma once

#include "connection/Callback.h"
#include "connection/ISession.h"
#include "database/FilesafesTO_v2.h"

// Where the file-safe store asks for the service's list of file safes; the
// remote file-safe interface of the sync engine answers.
class IFileSafeSource
{
public:
    virtual ~IFileSafeSource() = default;

    virtual void getFilesafes(Callback<FilesafesTO_v2> callback) = 0;
    // The session the list is asked under: an answer that arrives after its
    // login has ended belongs to nobody.
    virtual ISession *session() const = 0;
};

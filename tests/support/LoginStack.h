#pragma once

// The login chain as the client builds it over the real session: a database
// of its own, the user records, credentials in a keychain kept in memory,
// and the login remote interface with its controller.

#include "MemoryKeychain.h"

#include "connection/login/LoginController.h"
#include "connection/login/LoginRI.h"
#include "connection/R9Session.h"
#include "core/CredentialStore.h"
#include "database/R9Database.h"
#include "database/UserDao.h"

#include <memory>

class AppLocations;
class ServerList;

struct LoginStack
{
    // Call once the stand-in service runs: the session made here takes the
    // test CA that joined the default TLS configuration.
    void open(AppLocations *locations)
    {
        m_locations = locations;
        R9Session::s_appLocations = locations;
        R9Session::instance();
        database.init(locations);
        userDao.reset(new UserDao(&database));
        keychain = std::make_shared<MemoryKeychain>(locations);
        store.reset(new CredentialStore(locations, keychain));
    }

    // A fresh remote interface and controller in place of the ones before.
    void makeController(ServerList *servers)
    {
        controller.reset();
        loginRI.reset();
        loginRI.reset(new LoginRI(store.get(), userDao.get(), m_locations, R9Session::instance(),
                                  database.getDbInfo()));
        controller.reset(new LoginController(servers, nullptr, loginRI.get()));
    }

    R9Database database;
    std::unique_ptr<UserDao> userDao;
    std::shared_ptr<MemoryKeychain> keychain;
    std::unique_ptr<CredentialStore> store;
    std::unique_ptr<LoginRI> loginRI;
    std::unique_ptr<LoginController> controller;

private:
    AppLocations *m_locations = nullptr;
};

/*
 * Joins the generic remote base with the password interface, so callers can hold it as either one.
 */
#pragma once

#include "connection/GenericRI.h"
#include "passwords/IPasswordRI.h"

class AppLocations;

// The password entries on the service.
class PasswordRI : public GenericRI, public IPasswordRI
{
    Q_OBJECT
public:
    PasswordRI(AppLocations *locations, ISession *session, QObject *parent = nullptr);

private:
    AppLocations *m_locations;
};

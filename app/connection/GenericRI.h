#pragma once

#include <QObject>

class ISession;

// Common base of the remote interfaces: the session all their requests go through.
class GenericRI : public QObject
{
    Q_OBJECT
public:
    GenericRI(ISession *session, QObject *parent = nullptr);

    ISession *session() const { return m_session; }

protected:
    ISession *m_session;
};

#pragma once

#include <QString>

class QObject;

// What the password safe uses of the application object: the in-memory check
// of the login password and the application state signal. Both are reached
// through the meta-object, so the safe builds and tests without it.
namespace ApplicationHooks {

// The checkPasswordHash of the application object (or of the given one);
// false when there is none.
bool checkPasswordHash(const QString &password, QObject *application = nullptr);

// Joins source's signal appStateChanged (one enum or int argument) to the
// receiver's slot of the given name taking one int. Source none means the
// application object. False when source has no such signal.
bool connectAppState(QObject *source, QObject *receiver, const char *slotName);

} // namespace ApplicationHooks

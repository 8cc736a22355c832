/*
 * Reaches two features of the application object by name through Qt's meta-object system. Both
 * functions fall back to QCoreApplication::instance() when no object is given, and answer false
 * when an object or method they need is not found.
 */
#include "passwords/ApplicationHooks.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QMetaObject>

namespace ApplicationHooks {

bool checkPasswordHash(const QString &password, QObject *application)
{
    bool matches = false;
    QObject *app = application ? application : QCoreApplication::instance();
    if (!app)
        return false;
    // The direct call runs before this line returns, which the return argument needs; invokeMethod
    // itself is false when there is no such method.
    if (!QMetaObject::invokeMethod(app, "checkPasswordHash", Qt::DirectConnection, Q_RETURN_ARG(bool, matches),
                                   Q_ARG(QString, password)))
        return false;
    return matches;
}

bool connectAppState(QObject *source, QObject *receiver, const char *slotName)
{
    if (!source)
        source = QCoreApplication::instance();
    if (!source || !receiver)
        return false;
    const QMetaObject *sourceMeta = source->metaObject();
    int signalIndex = -1;
    // Searches by name and argument count because the enum's type name, part of a full signature,
    // is not known here.
    for (int i = 0; i < sourceMeta->methodCount(); ++i) {
        const QMetaMethod method = sourceMeta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name() == "appStateChanged"
            && method.parameterCount() == 1) {
            signalIndex = i;
            break;
        }
    }
    // indexOfSlot compares normalized text, so "onState" is looked up as "onState(int)".
    const int slotIndex = receiver->metaObject()->indexOfSlot(
        QMetaObject::normalizedSignature(QByteArray(slotName) + "(int)").constData());
    if (signalIndex < 0 || slotIndex < 0)
        return false;
    // The state is an enum of the application object; by index the argument
    // reaches the int slot unchanged (an enum of int size, delivered directly).
    return QMetaObject::connect(source, signalIndex, receiver, slotIndex, Qt::DirectConnection);
}

} // namespace ApplicationHooks

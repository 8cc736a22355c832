#pragma once

#include "core/AppState.h"

#include <QMetaObject>

#include <functional>

class QObject;

// What a view may follow of the application object: its state, and each
// change of it. Handed in at construction, so a missing source is a build
// error and not a silent no-op.
class IAppStateSource
{
public:
    virtual ~IAppStateSource() = default;

    virtual AppState appState() const = 0;
    // Calls handler with every new state for as long as context lives.
    virtual QMetaObject::Connection onAppStateChanged(QObject *context, std::function<void(AppState)> handler) = 0;
};

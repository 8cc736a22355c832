#pragma once

#include <QMetaType>

// The client's state as the application object keeps it.
enum AppState {
    STATE_INITIAL = 0,
    STATE_LOGGED_OUT = 1,
    STATE_LOGGED_IN = 2,
};
Q_DECLARE_METATYPE(AppState)

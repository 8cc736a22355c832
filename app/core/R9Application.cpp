/*
 * Creates the server list as a child of the application object and announces state changes to
 * listeners.
 */
#include "core/R9Application.h"

#include "core/ServerList.h"

R9Application::R9Application(ApplicationLog *log, AppLocations *locations, int &argc, char **argv)
    : QApplication(argc, argv)
    , m_locations(locations)
    , m_log(log)
    , m_serverList(new ServerList(locations, this))
{
    setObjectName(QStringLiteral("R9Application"));
    m_serverList->initSelectedServer();
}

R9Application::~R9Application() = default;

R9Application *R9Application::instance()
{
    // The cast is unchecked: it holds only while the process's application object is an
    // R9Application.
    return static_cast<R9Application *>(QCoreApplication::instance());
}

void R9Application::setAppState(AppState state)
{
    m_appState = state;
    // Emitted for an unchanged state too; appState() already returns the new value in the slots.
    emit appStateChanged(state);
}

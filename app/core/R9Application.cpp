#include "core/R9Application.h"

#include "core/KeyDerivation.h"
#include "core/ServerList.h"

#include <exception>

namespace {
const int kSaltLength = 64;
const uint32_t kIterations = 100000;
} // namespace

R9Application::R9Application(ApplicationLog *log, AppLocations *locations, int &argc, char **argv)
    : QApplication(argc, argv)
    , m_log(log)
    , m_locations(locations)
    , m_serverList(new ServerList(locations, this))
{
    m_serverList->initSelectedServer();
}

R9Application::~R9Application() = default;

R9Application *R9Application::instance()
{
    return static_cast<R9Application *>(QCoreApplication::instance());
}

bool R9Application::savePasswordHash(const QString &password)
{
    try {
        m_passwordSalt = randomBytes(kSaltLength);
    } catch (const std::exception &) {
        m_passwordHash = QByteArray(32, '\0');
        return false;
    }
    m_passwordHash = QByteArray(32, '\0');
    return deriveKey(password.toUtf8(), m_passwordSalt, kIterations, m_passwordHash) == 1;
}

bool R9Application::checkPasswordHash(const QString &password) const
{
    if (m_passwordSalt.isEmpty())
        return false;
    QByteArray hash(32, '\0');
    if (deriveKey(password.toUtf8(), m_passwordSalt, kIterations, hash) != 1)
        return false;
    return hash == m_passwordHash;
}

// The main window's status line takes the text once it exists.
void R9Application::showStatusMessage(const QString &text)
{
    Q_UNUSED(text);
}

#pragma once

// The folder where the client, its crash server and the drive daemons meet on
// local sockets, and the one check each of them makes before it trusts the
// folder. Plain C++: the client (app/core/SocketFolder) and the daemon share it.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace orbelin::sockets {

inline std::string environmentFolder(const char *name)
{
    const char *value = std::getenv(name);
    // Relative values are ignored, as the XDG rules say.
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// The user's own cache folder: $XDG_CACHE_HOME, else .cache in the home folder.
inline std::string userCacheFolder()
{
    std::string cache = environmentFolder("XDG_CACHE_HOME");
    if (!cache.empty())
        return cache;
    std::string home = environmentFolder("HOME");
    if (home.empty()) {
        if (const passwd *entry = ::getpwuid(::geteuid()))
            home = entry->pw_dir ? entry->pw_dir : "";
    }
    return home + "/.cache";
}

// $XDG_RUNTIME_DIR; without it a folder of ours in the user's cache folder,
// which no other user can have made first (a fixed name in /tmp could be).
inline std::string folderPath()
{
    const std::string runtime = environmentFolder("XDG_RUNTIME_DIR");
    if (!runtime.empty())
        return runtime;
    return userCacheFolder() + "/qelo";
}

inline std::string socketPath(const std::string &name)
{
    return folderPath() + "/" + name;
}

// Whoever controls the folder could pose as our peers: it must be a folder
// (not a link), ours, and closed to everyone else. Empty when it is.
inline std::string checkFolder(const std::string &folder)
{
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return "Cannot read socket folder " + folder + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return "Socket folder " + folder + " is not a folder";
    if (st.st_uid != ::geteuid())
        return "Socket folder " + folder + " belongs to another user";
    if ((st.st_mode & 077) != 0)
        return "Socket folder " + folder + " is open to other users";
    return std::string();
}

// Creates a missing folder with its missing parents, each 0700.
inline bool makeFolders(const std::string &folder)
{
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) == 0)
        return true;
    const std::string::size_type slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash)))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Makes the fallback folder when it is missing (the session's runtime folder
// is the desktop's to make) and checks the folder. Empty when it can be used.
inline std::string ensureFolder()
{
    const std::string folder = folderPath();
    if (environmentFolder("XDG_RUNTIME_DIR").empty() && !makeFolders(folder))
        return "Cannot create socket folder " + folder + ": " + std::strerror(errno);
    return checkFolder(folder);
}

} // namespace orbelin::sockets

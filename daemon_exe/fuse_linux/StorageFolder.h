#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace orbelin::daemon {

// The storage folder, reached only below its root and never through a
// symbolic link: every drive path resolves to a parent folder descriptor
// and a last name, which callers use with *at calls and O_NOFOLLOW.
class StorageFolder
{
public:
    // A parent folder and the last path component ("." for the root).
    class Entry
    {
    public:
        Entry(int dirFd, bool owned, std::string name);
        Entry(Entry &&other) noexcept;
        ~Entry();
        Entry(const Entry &) = delete;
        Entry &operator=(const Entry &) = delete;
        Entry &operator=(Entry &&) = delete;

        int dirFd() const { return m_fd; }
        const char *name() const { return m_name.c_str(); }

    private:
        int m_fd;
        bool m_owned;
        std::string m_name;
    };

    // Opens the root folder; throws SysCallError.
    explicit StorageFolder(const std::string &path);
    ~StorageFolder();
    StorageFolder(const StorageFolder &) = delete;
    StorageFolder &operator=(const StorageFolder &) = delete;

    int rootFd() const { return m_root; }
    // Resolves a drive path ("/a/b"); throws SysCallError (ELOOP for a link
    // on the way, ENOENT / ENOTDIR as the folders are).
    Entry resolve(const char *path) const;
    // Opens a drive path in one call where the kernel offers it, with the
    // same rules (below the root, no link followed, also not as the last
    // name); -1 with errno set as openat would.
    int open(const char *path, int flags, mode_t mode = 0) const;

    // Storage entries are the daemon user's alone, whatever the drive shows:
    // the mode asked for through the drive is kept in an extended attribute.
    static constexpr mode_t kFileMode = 0600;
    static constexpr mode_t kFolderMode = 0700;
    // The mode a storage entry of that type has.
    static mode_t privateMode(mode_t type);
    // Puts the drive's mode of the entry (at dirFd and name, or open at fd)
    // into st, which holds the entry's stat; without one st keeps its own.
    static void showMode(int dirFd, const char *name, struct stat *st);
    static void showMode(int fd, struct stat *st);
    // Keeps the mode the drive shows for an entry. 0, EOPNOTSUPP when the
    // storage keeps no extended attributes, or another errno; exclusive
    // keeps a mode kept already (EEXIST).
    static int keepMode(int fd, mode_t mode, bool exclusive = false);
    static int keepModeAt(int dirFd, const char *name, mode_t mode, bool exclusive = false);
    // Makes the root and every entry below it private, keeping the modes the
    // drive shows; returns the number of entries changed.
    std::size_t tighten() const;

private:
    int m_root;
};

} // namespace orbelin::daemon

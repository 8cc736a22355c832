#pragma once

#include <string>

namespace orbelin::daemon::MountPoint {

// True when the path is a FUSE mount whose server is gone.
bool isStale(const std::string &path);
// Detaches the mount at the path (lazy unmount); as root directly, else
// through fusermount3. Returns whether it is gone.
bool detach(const std::string &path);
// Unmounts normally: fails while the mount is in use.
bool unmount(const std::string &path);
// The FUSE connection number of the mount at the path, from the process's
// mount table without touching the mount itself; -1 when not found.
long connectionId(const std::string &path);
// Sets how far the kernel reads ahead on the mount at the path (its
// backing device info in sysfs, which only root may change). Returns
// whether it was set.
bool setReadAhead(const std::string &path, unsigned kibibytes);
// Requests of a FUSE connection that the kernel still waits for (queued or
// being served); -1 when unknown.
long waitingRequests(long id);
// Aborts a FUSE connection so that its server loop ends even while the
// mount is busy; best effort.
void abortConnection(long id);

} // namespace orbelin::daemon::MountPoint

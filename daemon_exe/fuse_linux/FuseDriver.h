#pragma once

#include "Driver.h"

#include <memory>
#include <mutex>
#include <string>

struct fuse;

namespace orbelin::daemon {

class FuseDriverImpl;
class RequestLoop;

// Mounts the mount folder through libfuse3 and serves the kernel's requests
// on the driver thread's loop until unmounted.
class FuseDriver : public Driver
{
public:
    FuseDriver(const Config *config, const EncryptorFactory *factory);
    ~FuseDriver() override;

    // 0 after a normal unmount; 210 mount folder, 211 no FUSE device, 212
    // library too old, 213 start failed, 215 mount failed, 216 loop failed.
    int exec() override;
    // Detaches the mount and ends the loop; waits for no lock of the caller.
    void unmount() override;

    std::unique_ptr<FuseDriverImpl> impl;

    // The running loop, shared with the thread that takes the mount down,
    // which may outlive the driver.
    struct Loop
    {
        std::mutex mutex;
        struct fuse *fuse = nullptr;
        RequestLoop *requests = nullptr;
    };

private:
    void detachLocked();

    std::mutex m_mutex;
    struct fuse *m_fuse = nullptr;
    std::shared_ptr<Loop> m_loop = std::make_shared<Loop>();
    std::string m_mountPath;
    long m_connection = -1;
    bool m_unmountRequested = false;
    bool m_detached = false;
};

} // namespace orbelin::daemon

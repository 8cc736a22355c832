/*
 * Maps how a daemon ended to a status, a delay in seconds and a failure count. Some results keep
 * the count, some raise it and others reset it to 0.
 */
#include "drivecontrol/RestartPolicy.h"

#include <algorithm>

using namespace orbelin::daemon;

RestartPolicy::Decision RestartPolicy::decide(bool crashed, int exitCode, int failures)
{
    if (crashed)
        return {api::CRASHED, 2, failures};
    switch (exitCode) {
    case api::STOPPED:
        return {api::STOPPED, 2, failures};
    case api::NO_DRIVER_RESULT:
    case api::MOUNT_FOLDER_ERROR:
    case api::DRIVER_START_ERROR:
    case api::DRIVER_BLOCKED:
    case api::MOUNT_ERROR: {
        // 1, 4, 16, ... s, capped at 2^16 s.
        const int n = failures + 1;
        // With failures 0, n is 1 and the delay 1 << 0 = 1 s; with failures 2 it is 1 << 4 = 16 s.
        // The cap is reached at n = 9.
        return {api::status(exitCode), 1 << std::min(16, 2 * n - 2), n};
    }
    case api::DRIVER_INSTALL_ERROR:
    case api::DRIVER_VERSION_ERROR:
        // Needs the user to install something; try again tomorrow.
        return {api::status(exitCode), 86400, 0};
    case api::DRIVER_ERROR:
    case api::DRIVER_EXCEPTION:
    case api::UNKNOWN_EXCEPTION:
        return {api::status(exitCode), 2, 0};
    default:
        return {api::UNKNOWN_EXIT_CODE, 2, failures};
    }
}

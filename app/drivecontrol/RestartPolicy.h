#pragma once

#include "daemon_exe/DriveStatus.h"

// What the end of a daemon process means for its drive: the status to show,
// how long to wait before the next start, and the new count of successive
// back-off exits. A pure function, so the whole table is tested as values.
class RestartPolicy
{
public:
    struct Decision
    {
        orbelin::daemon::api::status status;
        int delaySeconds;
        int failures;
    };

    // crashed: the process ended abnormally (signal, kill); exitCode is
    // then meaningless.
    static Decision decide(bool crashed, int exitCode, int failures);
};

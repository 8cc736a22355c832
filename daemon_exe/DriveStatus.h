#pragma once

// The state of one encrypted drive; the daemon's exit codes are values of it.
namespace orbelin::daemon::api {

enum status : int {
    STOPPED = 0,
    RUNNING = 1,
    STARTING = 2,
    CRASHED = 192,
    EXECUTABLE_NOT_FOUND = 193,
    FAILED_TO_START = 194,
    UNKNOWN_EXIT_CODE = 195,
    NO_DAEMON = 196,
    NO_DRIVER_RESULT = 209,
    MOUNT_FOLDER_ERROR = 210,
    DRIVER_INSTALL_ERROR = 211,
    DRIVER_VERSION_ERROR = 212,
    DRIVER_START_ERROR = 213,
    DRIVER_BLOCKED = 214,
    MOUNT_ERROR = 215,
    DRIVER_ERROR = 216,
    DRIVER_EXCEPTION = 217,
    UNKNOWN_EXCEPTION = 218,
};

} // namespace orbelin::daemon::api

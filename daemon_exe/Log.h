#pragma once

#include <spdlog/fmt/fmt.h>

#include <string>

// The daemon's log: a coloured console sink and, optionally, a rotating file.
// Severities and their words follow the daemon's log-level protocol.
namespace orbelin::daemon::log {

enum class Severity { None = 0, Fatal = 1, Error = 2, Warn = 3, Info = 4, Debug = 5, Verb = 6 };

// "FATAL", "ERROR", "WARN", "INFO", "DEBUG", "VERB"; "NONE" for None.
const char *severityName(Severity severity);
// The first severity whose word starts with the same character as the text;
// None when there is none (also for an empty text).
Severity severityFromText(const std::string &text);

// Sets up the console sink with the given maximum severity.
void init(Severity maxSeverity);
// Adds a rotating file sink (262144 bytes, 30 files).
void addFile(const std::string &path);
// Drops all sinks; logging is off afterwards.
void shutdown();

void setMaxSeverity(Severity severity);
Severity maxSeverity();
bool enabled(Severity severity);
void write(Severity severity, const char *function, int line, const std::string &message);

// "ns::Class::method" from a compiler's pretty function signature.
std::string qualifiedName(const char *prettyFunction);

} // namespace orbelin::daemon::log

#define DAEMON_LOG(sev, ...)                                                                      \
    do {                                                                                          \
        if (::orbelin::daemon::log::enabled(sev)) {                                               \
            static const std::string daemonLogFunction_ =                                         \
                ::orbelin::daemon::log::qualifiedName(__PRETTY_FUNCTION__);                       \
            ::orbelin::daemon::log::write(sev, daemonLogFunction_.c_str(), __LINE__,              \
                                          fmt::format(__VA_ARGS__));                              \
        }                                                                                         \
    } while (0)

#define LOG_FATAL(...) DAEMON_LOG(::orbelin::daemon::log::Severity::Fatal, __VA_ARGS__)
#define LOG_ERROR(...) DAEMON_LOG(::orbelin::daemon::log::Severity::Error, __VA_ARGS__)
#define LOG_WARN(...) DAEMON_LOG(::orbelin::daemon::log::Severity::Warn, __VA_ARGS__)
#define LOG_INFO(...) DAEMON_LOG(::orbelin::daemon::log::Severity::Info, __VA_ARGS__)
#define LOG_DEBUG(...) DAEMON_LOG(::orbelin::daemon::log::Severity::Debug, __VA_ARGS__)
#define LOG_VERB(...) DAEMON_LOG(::orbelin::daemon::log::Severity::Verb, __VA_ARGS__)

/*
 * Filters and writes the log through one shared spdlog logger. The maximum severity is an atomic
 * that the log macros test before they format a message. The logger is guarded by a mutex and
 * handed out as a shared pointer, so a write in progress keeps it alive through a shutdown. init
 * has to run before addFile, because a file sink is attached only to a logger that exists.
 * Severities are mapped to spdlog levels for writing, and back again for the severity word in the
 * file's lines.
 */
#include "Log.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

namespace orbelin::daemon::log {

namespace {

// Indexed by the number of a Severity, so the order must match the enum.
const char *const kNames[] = {"NONE", "FATAL", "ERROR", "WARN", "INFO", "DEBUG", "VERB"};

spdlog::level::level_enum toLevel(Severity severity)
{
    switch (severity) {
    case Severity::None: return spdlog::level::off;
    case Severity::Fatal: return spdlog::level::critical;
    case Severity::Error: return spdlog::level::err;
    case Severity::Warn: return spdlog::level::warn;
    case Severity::Info: return spdlog::level::info;
    case Severity::Debug: return spdlog::level::debug;
    case Severity::Verb: return spdlog::level::trace;
    }
    return spdlog::level::off;
}

Severity fromLevel(spdlog::level::level_enum level)
{
    switch (level) {
    case spdlog::level::critical: return Severity::Fatal;
    case spdlog::level::err: return Severity::Error;
    case spdlog::level::warn: return Severity::Warn;
    case spdlog::level::info: return Severity::Info;
    case spdlog::level::debug: return Severity::Debug;
    case spdlog::level::trace: return Severity::Verb;
    default: return Severity::None;
    }
}

// Writes the severity word, padded to five characters.
class SeverityFlag : public spdlog::custom_flag_formatter
{
public:
    void format(const spdlog::details::log_msg &msg, const std::tm &, spdlog::memory_buf_t &dest) override
    {
        std::string word = severityName(fromLevel(msg.level));
        // Pads "WARN" to "WARN " so that the columns line up; no word is longer than five
        // characters, so none is cut.
        word.resize(5, ' ');
        dest.append(word.data(), word.data() + word.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override
    {
        return std::make_unique<SeverityFlag>();
    }
};

std::unique_ptr<spdlog::formatter> makeFormatter(const char *pattern)
{
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    // The flag must be added before set_pattern, which compiles the pattern with the flags known
    // by then.
    formatter->add_flag<SeverityFlag>('*').set_pattern(pattern);
    return formatter;
}

std::mutex g_mutex;
std::shared_ptr<spdlog::logger> g_logger;
std::atomic<int> g_max{static_cast<int>(Severity::None)};

std::shared_ptr<spdlog::logger> logger()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_logger;
}

} // namespace

const char *severityName(Severity severity)
{
    return kNames[static_cast<int>(severity)];
}

Severity severityFromText(const std::string &text)
{
    if (text.empty())
        return Severity::None;
    // The comparison is case-sensitive: "E" gives Error, "error" gives None.
    for (int i = 1; i <= 6; ++i) {
        if (kNames[i][0] == text[0])
            return static_cast<Severity>(i);
    }
    return Severity::None;
}

void init(Severity maxSeverity)
{
    auto console = std::make_shared<spdlog::sinks::ansicolor_stdout_sink_mt>();
    console->set_formatter(makeFormatter("%^%!@%#: %v%$"));
    auto created = std::make_shared<spdlog::logger>("encrypted", console);
    // The logger lets everything through because g_max does the filtering; spdlog's default level
    // would drop debug and trace messages.
    created->set_level(spdlog::level::trace);
    created->flush_on(spdlog::level::trace);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_logger = created;
    }
    // Comes last, so that on a first init no message passes enabled() before there is a logger to
    // take it.
    setMaxSeverity(maxSeverity);
}

void addFile(const std::string &path)
{
    // Each file of the log, also those that rotation starts, is the user's
    // alone whatever the umask (which the drive's own files must keep).
    spdlog::file_event_handlers handlers;
    handlers.after_open = [](const spdlog::filename_t &, std::FILE *file) {
        if (file)
            ::fchmod(::fileno(file), S_IRUSR | S_IWUSR);
    };
    auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, 262144, 30, false, handlers);
    file->set_formatter(makeFormatter("%Y-%m-%d %H:%M:%S.%e %* [%t] [%!@%#] %v"));
    std::lock_guard<std::mutex> lock(g_mutex);
    // Before init, or after shutdown, the sink is dropped here, though its file has already been
    // opened.
    if (g_logger)
        g_logger->sinks().push_back(file);
}

void shutdown()
{
    std::shared_ptr<spdlog::logger> old;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Taken out under the lock but flushed after it, so that slow output does not hold up
        // other threads.
        old.swap(g_logger);
    }
    g_max = static_cast<int>(Severity::None);
    if (old)
        old->flush();
}

void setMaxSeverity(Severity severity)
{
    g_max = static_cast<int>(severity);
}

Severity maxSeverity()
{
    return static_cast<Severity>(g_max.load());
}

bool enabled(Severity severity)
{
    // Lower numbers are graver: with a maximum of Warn (3), Error (2) passes and Info (4) does
    // not.
    return severity != Severity::None && static_cast<int>(severity) <= g_max.load();
}

void write(Severity severity, const char *function, int line, const std::string &message)
{
    // Does not check the maximum itself; without a logger the message is dropped.
    if (auto l = logger())
        l->log(spdlog::source_loc{"", line, function}, toLevel(severity), message);
}

std::string qualifiedName(const char *prettyFunction)
{
    // "virtual int ns::Class::method(args) const" -> "ns::Class::method"
    std::string text(prettyFunction);
    // Counts open template brackets, so that a parenthesis inside template arguments does not end
    // the name.
    int depth = 0;
    std::size_t end = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            --depth;
        } else if (c == '(' && depth == 0) {
            end = i;
            break;
        }
    }
    if (end == std::string::npos)
        return text;
    // Walks back to the space before the name. Read backwards, '>' opens and '<' closes, so spaces
    // inside template arguments are kept: "int ns::A<int, char>::f()" gives "ns::A<int, char>::f".
    std::size_t begin = end;
    depth = 0;
    while (begin > 0) {
        const char c = text[begin - 1];
        if (c == '>')
            ++depth;
        else if (c == '<')
            --depth;
        else if (c == ' ' && depth == 0)
            break;
        --begin;
    }
    return text.substr(begin, end - begin);
}

} // namespace orbelin::daemon::log

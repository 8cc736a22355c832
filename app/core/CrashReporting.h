#pragma once

#include <QString>

namespace orbelin::crash {
class IServer;
}

// Compared with "osx" by the global actions; no other use.
extern const char *const platformName;
extern const char *const crashPipeShortName;

// Environment variable through which the client hands the crash server the
// folder where its dumps belong (the client's cache folder, where the next
// start looks for them).
extern const char *const crashDumpFolderVariable;

// True only for exactly one argument "-oop".
bool isCrashServerArgument(int argc, char **argv);

// GUI side: in-process handler now, a "-oop" child, and the switch to the
// child once it reports that it serves.
void startCrashReporting(const QString &shortName);

// Crash-server side: serves the crash socket; ends the process with 201 when
// it cannot.
orbelin::crash::IServer *startCrashServer(const QString &shortName);

// Creates the folder when missing; false when it is unusable.
bool ensureDumpDirectory(const QString &path);

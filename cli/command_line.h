// The checks of pravikctl's command line. Everything is checked before a
// port or a file is touched; a bad command line ends the tool at once with a
// message and exit status 2.
#pragma once

#include "model/line_speeds.h"

#include <QCommandLineParser>
#include <QString>

#include <csignal>
#include <vector>

namespace pravik::cli {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

// "pravikctl: message" on standard error, exit status 2.
[[noreturn]] void UsageError(const QString& message);

// Parses the arguments; an unknown option, a missing or unexpected value and
// an option given twice are usage errors. --help is left to the caller, which
// knows the commands.
void ParseArguments(QCommandLineParser& parser, const QStringList& arguments);

// A decimal number from low to high.
int ParseNumber(const QString& text, const char* what, int low, int high);
// "COM7", "com7" or "7": port 1 to 999.
int ParsePort(const QString& text);
// A port as --port names it: "COMn" for a local port (any form ParsePort
// takes), a device path such as /dev/ttyUSB0 or /dev/serial/by-id/... as
// written, a network port's URL as written.
QString ParsePortName(const QString& text);
// One of the line speeds the program offers.
int ParseSpeed(const QString& text);
// The word of words nearest to word when it is near enough to be a slip of
// the keyboard (a letter left out, added, changed or two swapped, a second
// slip in a longer word); empty when none is.
QString NearestWord(const QString& word, const QStringList& words);

// A file name given for what; an empty one is refused.
QString ParseFileName(const QString& text, const char* what);

// Whether both paths name one file: for existing files the same device and
// inode (through a symbolic link, a hard link or another spelling of the
// path), else the same absolute path once the existing folders in it are
// resolved.
bool SameFile(const QString& a, const QString& b);

// A file of the command line and what named it: "--trace", "write FILE".
struct NamedFile {
    QString what;
    QString path;
};
// A usage error, before anything is opened for writing, when an output names
// the same file as an input (it would be emptied before it is read) or as
// another output (one would overwrite the other). Empty paths are left out.
void RefuseOverlappingFiles(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs);

// Blocks Ctrl+C and a termination for the calling thread and every thread
// it starts from now on, so that the calling thread alone takes them, with
// sigtimedwait on the set returned, between steps of its own choosing.
sigset_t BlockStopSignals();

}  // namespace pravik::cli

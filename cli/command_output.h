// pravikctl's standard output: what a command prints there, and the exit
// status once it has been flushed, so that a lost write fails the command.
#pragma once

#include <QString>

namespace pravik::cli {

// Prints text on standard output, made printable; a failed write is noted.
void Out(const QString& text);

// The exit status, once standard output has been flushed: a failed write
// there fails the command.
int Finish(int status);

}  // namespace pravik::cli

// The program's start once it knows it runs alone: the main window with its
// creation handler, painted at once; the progress dialog, hidden and above
// the program's windows; the saved port settings; the file of the command
// line; the listener for files that later starts hand over.
#pragma once

#include "settings/settings_file.h"

#include <pravik/file_hand_over.h>

#include <QStringList>

#include <memory>

namespace pravik {

class Prompter;
class TPanel;

// arguments: the command line without the program name. A file named there
// is opened as "Read from file" opens one.
std::unique_ptr<TPanel> OpenMainWindow(const QStringList& arguments, const SettingsFile& settings,
                                       Prompter& prompter);

// The running window takes the files that later starts hand over. The
// listener stops with the returned object.
std::unique_ptr<FileHandOverListener> ListenForHandedOverFiles(TPanel& panel);

}  // namespace pravik

// The program's start once it knows it runs alone: the main window with its
// creation handler, painted at once; the progress dialog, hidden and above
// the program's windows; the saved port settings.
#pragma once

#include "app/settings_file.h"

#include <QStringList>

#include <memory>

namespace pravik {

class Prompter;
class TPanel;

// arguments: the command line without the program name.
std::unique_ptr<TPanel> OpenMainWindow(const QStringList& arguments, const SettingsFile& settings,
                                       Prompter& prompter);

}  // namespace pravik

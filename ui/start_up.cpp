#include "ui/start_up.h"

#include "ui/panel.h"
#include "ui/progress_dialog.h"

#include "shell/command_line.h"

namespace pravik {

std::unique_ptr<TPanel> OpenMainWindow(const QStringList& arguments, const SettingsFile& settings,
                                       Prompter& prompter)
{
    auto panel = std::make_unique<TPanel>(arguments, settings, prompter);
    panel->FormCreate();
    panel->show();
    panel->repaint();
    // Owned by the window; hidden until a task shows it.
    panel->setProgressDialog(new TDialog(panel.get()));
    panel->RestoreSettings();
    // A file on the command line opens once the window stands.
    if (const QString file = FileArgument(arguments); !file.isEmpty())
        panel->openConfigurationFile(file);
    return panel;
}

std::unique_ptr<FileHandOverListener> ListenForHandedOverFiles(TPanel& panel)
{
    auto listener = std::make_unique<FileHandOverListener>();
    QObject::connect(listener.get(), &FileHandOverListener::fileReceived, &panel,
                     &TPanel::openHandedOverFile);
    listener->listen();
    return listener;
}

}  // namespace pravik

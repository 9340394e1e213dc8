#include "ui/start_up.h"

#include "ui/panel.h"
#include "ui/progress_dialog.h"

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
    return panel;
}

}  // namespace pravik

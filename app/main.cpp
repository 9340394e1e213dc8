// Pravik: configures the data loggers and panel indicators of the family
// over RS-485 Modbus RTU.
//
// One copy runs per user; a second start ends at once without a window. The
// main window does the rest: it reads the command line and the settings
// file, and every command runs from it until it is closed.
#include "ui/panel.h"
#include "ui/prompter.h"
#include "ui/start_up.h"

#include <pravik/single_instance.h>

#include <QApplication>

int main(int argc, char** argv)
{
    if (!pravik::AcquireSingleInstance())
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pravik"));

    pravik::WidgetPrompter prompter;
    const std::unique_ptr<pravik::TPanel> panel =
        pravik::OpenMainWindow(QApplication::arguments().mid(1),
                               pravik::SettingsFile(pravik::SettingsFile::defaultPath()), prompter);
    return QApplication::exec();
}

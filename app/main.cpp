// Pravik: configures the data loggers and panel indicators of the family
// over RS-485 Modbus RTU.
//
// One copy runs per user; a second start ends at once without a window,
// handing a file it was given to the running copy. The main window does the
// rest: it reads the command line and the settings
// file, and every command runs from it until it is closed.
#include "ui/panel.h"
#include "ui/prompter.h"
#include "ui/start_up.h"

#include <pravik/single_instance.h>

#include "device/traffic_trace.h"
#include "shell/command_line.h"

#include <pravik/file_hand_over.h>

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    if (!pravik::AcquireSingleInstance()) {
        // A file for the running copy goes to it; either way this copy ends
        // without a word.
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        if (const QString file = pravik::FileArgument(arguments); !file.isEmpty())
            pravik::HandOverFile(QFileInfo(file).absoluteFilePath());
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pravik"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pravik.Pravik"));

    // The traffic trace, asked for on the command line, is open before any
    // link is and outlives the window.
    const QStringList arguments = QApplication::arguments().mid(1);
    std::unique_ptr<pravik::TrafficTrace> trace;
    if (const pravik::TraceOption option = pravik::ParseTraceOption(arguments);
        !option.file.isEmpty() || !option.error.isEmpty()) {
        QString error = option.error;
        if (error.isEmpty())
            trace = pravik::TrafficTrace::open(option.file, &error);
        if (!trace) {
            std::fprintf(stderr, "Pravik: %s\n", error.toLocal8Bit().constData());
            return 2;
        }
        pravik::InstallTrafficTrace(trace.get());
    }

    pravik::WidgetPrompter prompter;
    const std::unique_ptr<pravik::TPanel> panel =
        pravik::OpenMainWindow(arguments, pravik::SettingsFile::forProgram(), prompter);
    const auto listener = pravik::ListenForHandedOverFiles(*panel);
    return QApplication::exec();
}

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
        // A file for the running copy goes to it, and this copy ends; a file
        // it could not hand over is said on standard error, so that nobody
        // waits for a window that does not open it.
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        const QString file = pravik::FileArgument(arguments);
        if (file.isEmpty())
            return 0;
        const QString path = QFileInfo(file).absoluteFilePath();
        if (QString why; !pravik::HandOverFile(path, 10000, &why)) {
            // Control characters of the name (a line break, an escape
            // sequence) are shown, not obeyed by the terminal.
            QString shown;
            for (const QChar c : path)
                shown += c.unicode() < 0x20 || c.unicode() == 0x7F
                             ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                             : QString(c);
            std::fprintf(stderr, "Pravik: %s was not opened in the running window: %s\n",
                         shown.toLocal8Bit().constData(), why.toLocal8Bit().constData());
            return 1;
        }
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

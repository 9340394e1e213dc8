// Files opened from outside the window: the one given on the command line,
// and those a second start hands over to the running window.
#include "ui/panel.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

namespace pravik {

namespace {

// While a box or dialog waits for an answer, a handed-over file waits too;
// it is looked at again this often.
constexpr int BusyRetryMs = 250;

}  // namespace

void TPanel::openConfigurationFile(const QString& path)
{
    runCommand([this, &path] {
        if (m_bench.files().OpenConfigurationFile(QFileInfo(path).absoluteFilePath()))
            keepConfiguration();
    });
}

void TPanel::openHandedOverFile(const QString& path)
{
    m_handedOverFiles << path;
    // The user looks for the file in this window.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    openHandedOverFiles();
}

void TPanel::openHandedOverFiles()
{
    if (m_closed || m_handedOverFiles.isEmpty())
        return;
    // A task that runs picks the files up when it ends (runCommand).
    if (m_commandDepth > 0)
        return;
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(BusyRetryMs, this, [this] { openHandedOverFiles(); });
        return;
    }
    const QString path = m_handedOverFiles.takeFirst();
    openConfigurationFile(path);
}

}  // namespace pravik

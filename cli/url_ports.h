#pragma once
// Network ports named by URL on the command line or in an inventory reach the
// register link and the firmware loader as COMn entries of a ports folder of
// this run's own, which both resolve as they resolve the user's: a regular
// file COMn whose first line is the URL. A device path (/dev/ttyUSB0,
// /dev/serial/by-id/...) becomes a link COMn there in the same way.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <optional>

namespace pravik::cli {

class UrlPorts {
  public:
    // Gives every port name of the list (COMn, a device path or a URL) a port
    // number. A COMn keeps its number; each distinct URL or path gets the
    // lowest number no COMn of the list uses. Only when a URL or a path is
    // among them does the run switch to a ports folder of its own
    // (PRAVIK_PORTS_DIR), in which each COMn of the list still leads to the
    // device it leads to now. Call before any link or thread starts. False,
    // with the reason, when a name is none of these forms or the folder
    // cannot be made.
    bool map(const QStringList& names, QString* error);

    // The number map() gave the name; none for a name it was not given.
    std::optional<int> number(const QString& name) const;

  private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::map<QString, int> m_numbers;
};

}  // namespace pravik::cli

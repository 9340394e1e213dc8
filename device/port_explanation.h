// What to do about a serial port that would not open, said after the port's
// error: a device the user may not open names its group and the command that
// gives the user access, or who alone may open it; a device that does not
// exist lists the ports that do, after the target a link of the ports folder
// leads to in vain.
#pragma once

#include <QString>

#include <string>

namespace pravik {

// The explanation for a failed open of path (empty when the port number
// resolves to no device) with errno error, one line per fact; empty when
// there is nothing more to say than the cause.
QString PortOpenExplanation(const std::string& path, int error);

}  // namespace pravik

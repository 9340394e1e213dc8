// How messages and the traffic trace name a port. A port the user picked is
// "COMn", whatever its ports-folder entry leads to. A port named by its URL
// on pravikctl's command line or in an inventory reaches the link as a COMn
// entry of the run's own ports folder; that number means nothing to the
// user, so such a port goes by its URL.
#pragma once

#include <QString>

#include <optional>
#include <string>

namespace pravik {

// The run's port number stands for the URL. Called before any link or
// thread starts.
void NamePortByUrl(int port, const std::string& url);

// The URL a port number stands for in this run; none for a port the user
// picked as COMn.
std::optional<std::string> PortUrlName(int port);

// "COM3", or the URL the number stands for.
QString PortName(int port);

}  // namespace pravik

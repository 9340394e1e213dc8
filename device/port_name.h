// Ports as the user names them, and how messages and the traffic trace name
// a port.
//
// A port is named one of three ways: COMn (n from 1 to 999, any case), which
// the ports folder or the fixed rule turns into a device or a network port
// (com_port_path.h); a device path (/dev/ttyUSB0, /dev/serial/by-id/...),
// opened as it is; or a port URL of the three schemes (port_url.h).
// PortName::parse is the one place such a name is read.
//
// A port the user picked is "COMn", whatever its ports-folder entry leads
// to. A port named by its URL on pravikctl's command line or in an
// inventory reaches the link as a COMn entry of the run's own ports folder;
// that number means nothing to the user, so such a port goes by its URL.
#pragma once

#include <pravik/port_url.h>

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace pravik {

class PortName {
  public:
    enum class Form { Com, Path, Url };

    // The port the text names; none when it is none of the three forms.
    static std::optional<PortName> parse(std::string_view text);
    static std::optional<PortName> parse(const QString& text);
    // COMn; n from 1 to 999.
    static std::optional<PortName> com(int n);

    // The most COM numbers a name carries.
    static constexpr int LastComNumber = 999;

    Form form() const { return m_form; }
    // The number of a COMn; none for a path or a URL.
    std::optional<int> comNumber() const;
    // "COM7" for a COMn in any case or with leading zeros, the path or the
    // URL as written.
    const std::string& text() const { return m_text; }
    QString qtext() const { return QString::fromStdString(m_text); }
    // The URL of a network port named so; none otherwise.
    const std::optional<PortUrl>& url() const { return m_url; }

    bool operator==(const PortName& other) const { return m_text == other.m_text; }

  private:
    PortName(Form form, std::string text) : m_form(form), m_text(std::move(text)) {}

    Form m_form = Form::Com;
    std::string m_text;
    int m_number = 0;
    std::optional<PortUrl> m_url;
};

// The refusal of a text that names no port: "\"COMx\" is neither COMn, a
// device path nor tcp://HOST:PORT, ...".
QString PortNameRefusal(const QString& text);

// The run's port number stands for the URL. Called before any link or
// thread starts.
void NamePortByUrl(int port, const std::string& url);

// The URL a port number stands for in this run; none for a port the user
// picked as COMn.
std::optional<std::string> PortUrlName(int port);

// "COM3", or the URL the number stands for.
QString PortLabel(int port);

}  // namespace pravik

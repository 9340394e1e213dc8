/*
 * Gives port numbers to the command line's port names and, when any network URL or device path is
 * among them, builds a temporary ports folder of COMn entries for this run. map() parses each
 * name, keeps each COMn's number, copies those COMn entries into the folder, then gives URLs and
 * paths the free numbers in order and records every name. number() reads that record afterwards.
 * The folder lasts as long as the UrlPorts object, through m_dir.
 */
#include "cli/url_ports.h"

#include "device/port_name.h"

#include <pravik/com_port_path.h>

#include <QFile>

#include <set>

namespace pravik::cli {

namespace {

bool WriteEntry(const QString& path, const QByteArray& line)
{
    QFile entry(path);
    // A write shorter than the line plus its newline counts as a failure, as does a failed open or
    // flush.
    return entry.open(QIODevice::WriteOnly) && entry.write(line + '\n') == line.size() + 1 && entry.flush();
}

}  // namespace

bool UrlPorts::map(const QStringList& names, QString* error)
{
    std::set<int> local;
    QStringList urls;
    for (const QString& name : names) {
        const std::optional<PortName> port = PortName::parse(name);
        if (!port) {
            *error = PortNameRefusal(name);
            return false;
        }
        if (const std::optional<int> n = port->comNumber()) {
            local.insert(*n);
            // A COMn named twice maps to the same number again, so duplicates are harmless.
            m_numbers[name] = *n;
        } else if (!urls.contains(name)) {
            // A device path takes a number as a URL does, and becomes a
            // link to the device.
            urls << name;
        }
    }
    if (urls.isEmpty())
        return true;

    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        *error = QStringLiteral("cannot make a folder for the network ports: %1").arg(m_dir->errorString());
        return false;
    }
    // The local ports keep what they resolve to under the user's folder: the
    // same link target, or the same network entry.
    for (const int n : local) {
        const QString entry = m_dir->filePath(QStringLiteral("COM%1").arg(n));
        bool kept = true;
        // A local port with neither a file line nor a path is left out of the folder without
        // failing.
        if (const std::optional<std::string> line = ComPortFileLine(n))
            kept = WriteEntry(entry, QByteArray::fromStdString(*line));
        else if (const std::string path = ComPortPath(n); !path.empty())
            kept = QFile::link(QString::fromStdString(path), entry);
        if (!kept) {
            *error = QStringLiteral("cannot keep COM%1 in %2").arg(n).arg(m_dir->path());
            return false;
        }
    }
    int next = 1;
    for (const QString& url : urls) {
        // Numbers skip those the list's COMn names use: with COM1 and COM3 listed, two URLs get
        // COM2 and COM4.
        while (local.count(next) != 0)
            ++next;
        const QString entry = m_dir->filePath(QStringLiteral("COM%1").arg(next));
        // A name starting with '/' becomes a link to the device; anything else becomes a file
        // whose single line is the URL.
        if (url.startsWith(QLatin1Char('/')) ? !QFile::link(url, entry) : !WriteEntry(entry, url.toUtf8())) {
            *error = QStringLiteral("cannot keep the port URL in %1").arg(m_dir->path());
            return false;
        }
        NamePortByUrl(next, url.toStdString());
        m_numbers[url] = next++;
    }
    // The variable is set only after every entry has been written, so a failed map() leaves the
    // user's folder in effect.
    qputenv("PRAVIK_PORTS_DIR", QFile::encodeName(m_dir->path()));
    return true;
}

std::optional<int> UrlPorts::number(const QString& name) const
{
    const auto found = m_numbers.find(name);
    return found == m_numbers.end() ? std::nullopt : std::optional<int>(found->second);
}

}  // namespace pravik::cli

// Drive-arrival notification: while it is active, the component reports
// each file system that is mounted (a flash disk the desktop mounted under
// /media/<user>/, say) with neDriveAdd and the new mount point as Path1,
// ending in "/". File systems that were mounted before the component became
// active are never reported.
//
// TShellNotify watches the kernel's mount table (/proc/self/mountinfo). The
// kernel marks that file with POLLPRI whenever the table changes; a socket
// notifier of the exception type on the open file wakes the event loop, and
// the table is read again and compared with what was there before. Like
// every notification of the window it is delivered when the user-interface
// thread processes its events.
//
// The table's path can be replaced, so tests can drive the watcher with a
// file of their own. A regular file never signals POLLPRI: after changing
// it, call rescan(), which is what the kernel's signal triggers too.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

class QSocketNotifier;

namespace pravik {

// The shell's event kinds, in their order. On Linux only the mount table is
// watched: a mount is neDriveAdd, an unmount neDriveRemoved; the others are
// never raised.
enum TShellNotifyEvent : int {
    neAssocChanged,
    neAttributes,
    neCreate,
    neDelete,
    neDriveAdd,
    neDriveAddGUI,
    neDriveRemoved,
    neMediaInserted,
    neMediaRemoved,
    neMkDir,
    neNetShare,
    neNetUnshare,
    neRenameFolder,
    neRenameItem,
    neRmDir,
    neServerDisconnect,
    neUpdateDir,
    neUpdateImage,
    neUpdateItem,
    neOther,
};

// A set of event kinds; the empty set asks for every kind.
class TShellNotifyEvents {
  public:
    constexpr TShellNotifyEvents() = default;
    constexpr TShellNotifyEvents(std::initializer_list<TShellNotifyEvent> events)
    {
        for (TShellNotifyEvent e : events)
            m_bits |= std::uint32_t{1} << e;
    }
    constexpr bool empty() const { return m_bits == 0; }
    constexpr bool contains(TShellNotifyEvent e) const { return (m_bits >> e & 1) != 0; }
    // Whether a notification of this kind is asked for.
    constexpr bool wants(TShellNotifyEvent e) const { return empty() || contains(e); }
    friend constexpr bool operator==(TShellNotifyEvents, TShellNotifyEvents) = default;

  private:
    std::uint32_t m_bits = 0;
};

inline constexpr TShellNotifyEvents DefaultNotifyEvents{neCreate,       neDelete,     neMkDir,
                                                        neRenameFolder, neRenameItem, neRmDir};

// Something that, while active, reports drive events through its handler.
// The handler may deactivate the source from inside a notification; nothing
// is reported after that until the source is activated again.
class DriveArrivalSource {
  public:
    using TSHNotifyEvent = std::function<void(DriveArrivalSource& sender, TShellNotifyEvent event,
                                              const QString& path1, const QString& path2)>;

    virtual ~DriveArrivalSource() = default;
    virtual void setActive(bool active) = 0;
    virtual bool active() const = 0;
    void setOnNotify(TSHNotifyEvent handler) { m_onNotify = std::move(handler); }

  protected:
    void notify(TShellNotifyEvent event, const QString& path1, const QString& path2)
    {
        if (m_onNotify)
            m_onNotify(*this, event, path1, path2);
    }

  private:
    TSHNotifyEvent m_onNotify;
};

// One line of the mount table: the mount's id and its mount point.
struct MountEntry {
    int id = 0;
    QString mountPoint;  // decoded, without a trailing "/" (except for "/")
};

// The mount table as /proc/self/mountinfo writes it; lines that are not of
// that form are skipped.
std::vector<MountEntry> ParseMountInfo(const QByteArray& table);
// Undoes the table's escapes: a backslash and three octal digits stand for
// one byte ("\040" a blank, "\011" a tab, "\012" a line feed, "\134" a
// backslash). The bytes are the file name in the local encoding.
QString DecodeMountPath(const QByteArray& field);

class TShellNotify : public QObject, public DriveArrivalSource {
    Q_OBJECT

  public:
    static constexpr const char* SystemMountTable = "/proc/self/mountinfo";

    explicit TShellNotify(QObject* parent = nullptr);
    ~TShellNotify() override;

    // Activation reads the mount table and takes the mounts present as
    // known. If the table cannot be read the component stays inactive and
    // errorString() says why.
    void setActive(bool active) override;
    bool active() const override { return m_active; }
    QString errorString() const { return m_error; }

    // Which kinds are reported (default: the shell's file events, which never
    // come here; the flash-disk watch sets [neDriveAdd]). Setting another set
    // deactivates the component.
    TShellNotifyEvents notifyEvents() const { return m_events; }
    void setNotifyEvents(TShellNotifyEvents events);
    // Folders to watch, each with its sub-folders: only mount points at or
    // below one of them are reported. Empty: every mount point. Assigning it
    // deactivates the component.
    const QStringList& pathList() const { return m_paths; }
    void setPathList(const QStringList& paths);

    // The mount table to watch; takes effect at the next activation.
    void setMountTable(const QString& path) { m_tablePath = path; }
    QString mountTable() const { return m_tablePath; }

    // Reads the table again and reports what changed since the last reading.
    void rescan();

  private:
    void activate();
    void deactivate();
    bool openTable();
    void closeTable();
    bool readTable(std::map<QString, QString>* mounts);
    bool watched(const QString& mountPoint) const;

    QString m_tablePath = QString::fromLatin1(SystemMountTable);
    TShellNotifyEvents m_events = DefaultNotifyEvents;
    QStringList m_paths;
    bool m_active = false;
    int m_fd = -1;  // the table, open from the first activation on
    QString m_openPath;
    QSocketNotifier* m_notifier = nullptr;
    // Mounts at the last reading, keyed by id and mount point (an id can be
    // used again for another mount).
    std::map<QString, QString> m_known;
    // Counts activations, so that a notification that deactivates (or
    // reactivates) the component ends the reports of the reading under way.
    std::uint64_t m_session = 0;
    QString m_error;
};

}  // namespace pravik

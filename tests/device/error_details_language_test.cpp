// What a failed task says, in Polish from the catalogues the program
// carries: every error path of the register link and the identification,
// over real ports (files, links, a socket, the virtual device on a
// pseudo-terminal). No English word of ours may be left in the message;
// only the system's or Qt's own words, paths, port names and numbers may be
// in it as they are.
#include "device/device_operations.h"
#include "device/modbus.h"
#include "device/register_link.h"
#include "localisation/localisation.h"
#include "localisation/message_ids.h"
#include "localisation/translate.h"
#include "model/device_catalogue.h"
#include "tests/support/scripted_operator.h"
#include "tests/support/wire_peer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>
#include <set>

#include <gtest/gtest.h>

using namespace pravik;
using namespace pravik::testing;

namespace {

// The port number every expected message names, as "COM 7" in the opening line and "COM7" in the
// port details.
constexpr int Port = 7;
constexpr int Polish = 0;  // in Languages

// Lowercased runs of three or more letters of any script, so two-letter words never count; e.g.
// "Nie można otworzyć" gives "nie", "można", "otworzyć".
QStringList Words(const QString& text)
{
    QStringList words;
    // Static, so the pattern is compiled once and shared by every call.
    static const QRegularExpression Word(QStringLiteral("\\p{L}{3,}"));
    for (auto it = Word.globalMatch(text); it.hasNext();)
        words << it.next().captured().toLower();
    return words;
}

// The words of the English identifiers that no Polish translation uses
// ("port", "Modbus" and the like are both English and Polish).
std::set<QString> EnglishOnlyWords()
{
    std::set<QString> english;
    std::set<QString> polish;
    // Each message id is looked up with its line breaks turned into "\r\n", the form used when
    // passing it to Translate here.
    for (std::string_view key : MessageIds) {
        const QString id = QString::fromUtf8(key.data(), qsizetype(key.size()))
                               .replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        const QString text = Translate(id);
        for (const QString& w : Words(id))
            english.insert(w);
        // A translation that comes back equal to its id counts as untranslated and adds no Polish
        // words.
        if (text != id)
            for (const QString& w : Words(text))
                polish.insert(w);
    }
    // Taking out every word any translation also uses leaves only words that can only be English,
    // so shared words such as "port" are never reported.
    for (const QString& w : polish)
        english.erase(w);
    return english;
}

// While it lives, files are opened as an ordinary user would (root opens
// every device, whatever its permissions).
class OrdinaryUser {
  public:
    // Only when running as root is the effective user changed, to uid 65534; if seteuid fails,
    // m_switched stays false and nothing is restored later.
    OrdinaryUser()
    {
        if (::geteuid() == 0)
            m_switched = ::seteuid(65534) == 0;
    }
    // Root is restored only after a successful switch, and a failure to restore is reported as a
    // test failure.
    ~OrdinaryUser()
    {
        if (m_switched) {
            EXPECT_EQ(::seteuid(0), 0);
        }
    }
    // Not copyable, so the effective user is restored exactly once, by the one object that
    // switched it.
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

  private:
    bool m_switched = false;
};

// Shared by the tests below: a Polish localisation, a ports folder whose links stand for COM
// ports, a folder of made-up device files, an operator that records errors, and one register link.
class PolishDetails : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The check that follows fails setup when Translate hands back the English key unchanged,
        // which means no Polish catalogue was loaded.
        m_l10n.install();
        m_l10n.SelectLanguage(Polish);
        ASSERT_NE(Translate(QStringLiteral("Unknown device")), QStringLiteral("Unknown device"))
            << "no Polish catalogue";
        // Folders an ordinary user may look into.
        ASSERT_EQ(::chmod(m_ports.path().toLocal8Bit().constData(), 0755), 0);
        // Mode 0755 lets the ordinary user that openThrough may switch to reach the files and
        // links inside.
        ASSERT_EQ(::chmod(m_files.path().toLocal8Bit().constData(), 0755), 0);
    }
    // The translator is reset so later tests do not see Polish text.
    void TearDown() override { SetTranslator({}); }

    // The English words of ours in text, once the words given as allowed
    // (the system's or Qt's, quoted by the message) are taken out.
    static QStringList englishIn(QString text, const QStringList& allowed = {})
    {
        // Built once per process, on the first call.
        static const std::set<QString> English = EnglishOnlyWords();
        // Allowed text is removed before paths, and paths run from "/" up to whitespace, a colon
        // or ")", so words inside file and folder names are never counted.
        for (const QString& words : allowed)
            text.remove(words);
        static const QRegularExpression Paths(QStringLiteral("/[^\\s:)]*"));
        text.remove(Paths);
        QStringList found;
        for (const QString& w : Words(text))
            if (English.count(w))
                found << w;
        return found;
    }

    // An empty file is made, handed to the named group only when running as root and the group
    // exists, then given exactly the permissions asked for.
    QString file(const QString& name, QFile::Permissions permissions, const char* groupName = nullptr) const
    {
        QString path = m_files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        // getgrnam is called only with a group name and as root; a group that does not exist gives
        // nullptr and the file keeps its group.
        if (const ::group* g = groupName && ::geteuid() == 0 ? ::getgrnam(groupName) : nullptr) {
            EXPECT_EQ(::chown(path.toLocal8Bit().constData(), 0, g->gr_gid), 0);
        }
        EXPECT_TRUE(QFile::setPermissions(path, permissions));
        return path;
    }

    // The one message of opening COM<Port> linked to target.
    QString openThrough(const QString& target, bool asOrdinaryUser = false)
    {
        // The old link is removed first so each call points COM<Port> at a new target.
        QFile::remove(m_ports.link(Port));
        EXPECT_TRUE(QFile::link(target, m_ports.link(Port)));
        m_op.errors.clear();
        {
            // The optional user lives only inside these braces, so the effective user is restored
            // before the checks and the return.
            std::optional<OrdinaryUser> user;
            if (asOrdinaryUser)
                user.emplace();
            m_link.OpenLink(Port, 9600);
        }
        EXPECT_FALSE(m_link.isOpen());
        // value(0) gives an empty string when no error was recorded, so a missing message fails
        // the comparison instead of indexing out of range.
        return m_op.errors.value(0);
    }

    // Any caption and text handed to this callback becomes a test failure.
    Localisation m_l10n{[](const QString& caption, const QString& text) {
        ADD_FAILURE() << caption.toStdString() << ": " << text.toStdString();
    }};
    PortsFolder m_ports;
    QTemporaryDir m_files;
    ScriptedOperator m_op;
    RegisterLink m_link{m_op};
};

TEST_F(PolishDetails, APortThatWillNotOpenIsExplainedInPolish)
{
    // The owner of a file made now, as the "only this user" advice names it.
    const QString me = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    // Root or not decides how the two files are protected, so that opening them as an ordinary
    // user is refused in both cases.
    const bool root = ::geteuid() == 0;
    // As root the files are root's and opened as another user; otherwise
    // they are the user's own, without the owner's permission.
    const QFile::Permissions groupOnly =
        root ? QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOwner | QFile::WriteOwner
             : QFile::ReadGroup | QFile::WriteGroup;
    const QFile::Permissions ownerOnly = root ? QFile::ReadOwner | QFile::WriteOwner : QFile::Permissions();

    // A socket: a device node that leads to no device.
    const QString socketPath = m_files.filePath(QStringLiteral("ttyGone"));
    // Binding the socket leaves a socket file at socketPath; nothing listens on it, and the port
    // link is later pointed at it.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = socketPath.toLocal8Bit();
    // The address is zeroed, so a name shorter than sun_path keeps its terminating zero.
    ASSERT_LT(socketName.size(), qsizetype(sizeof address.sun_path));
    std::copy(socketName.begin(), socketName.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case {
        const char* what;
        std::function<QString()> message;
        QStringList lines;  // the message's lines that are checked whole; "*" for any
    };
    const QString linkLine = QStringLiteral("Port szeregowy: COM7 (%1)");
    const QString speed = QStringLiteral("Prędkość: 9600 b/s");
    // The group is read back from ttyUSB0 as created, which the first case then opens: as root it
    // is dialout when that group exists, otherwise the user's own group, and the expected advice
    // names whichever it is.
    const QString group = QString::fromLocal8Bit(
        ::getgrgid([&] {
            struct stat st {};
            ::stat(file(QStringLiteral("ttyUSB0"), groupOnly, "dialout").toLocal8Bit().constData(), &st);
            return st.st_gid;
        }())
            ->gr_name);
    // Empty strings stand for the blank lines between the cause, the port details and the advice.
    const Case cases[] = {
        {"a group may open it",
         [&] { return openThrough(m_files.filePath(QStringLiteral("ttyUSB0")), true); },
         {QStringLiteral("Nie można otworzyć portu COM 7 (%1: brak uprawnień do otwarcia urządzenia)")
              .arg(m_files.filePath(QStringLiteral("ttyUSB0"))),
          QString(), linkLine.arg(m_files.filePath(QStringLiteral("ttyUSB0"))), speed, QString(),
          QStringLiteral("Urządzenie należy do grupy %1: dodaj się do niej poleceniem \"sudo usermod -aG %1 "
                         "$USER\", a potem zaloguj się ponownie.")
              .arg(group)}},
        {"only its owner may open it",
         [&] { return openThrough(file(QStringLiteral("ttyUSB1"), ownerOnly), true); },
         {QStringLiteral("Nie można otworzyć portu COM 7 (%1: brak uprawnień do otwarcia urządzenia)")
              .arg(m_files.filePath(QStringLiteral("ttyUSB1"))),
          QString(), linkLine.arg(m_files.filePath(QStringLiteral("ttyUSB1"))), speed, QString(),
          QStringLiteral(
              "Tylko użytkownik %1 może otworzyć to urządzenie: poproś administratora o dostęp, na "
              "przykład o regułę udev, która przyznaje go grupie dialout.")
              .arg(me)}},
        {"a link of the ports folder leads nowhere",
         [&] { return openThrough(m_files.filePath(QStringLiteral("ttyACM9"))); },
         {QStringLiteral("Nie można otworzyć portu COM 7 (%1: urządzenie nie istnieje)")
              .arg(m_ports.link(Port)),
          QString(), linkLine.arg(m_ports.link(Port)), speed, QString(),
          QStringLiteral("Dowiązanie %1 wskazuje na %2, a taki plik nie istnieje.")
              .arg(m_ports.link(Port), m_files.filePath(QStringLiteral("ttyACM9"))),
          QStringLiteral("*"),
          // Nobody else can be using a device that is not there.
          QStringLiteral("Sprawdź, czy adapter jest podłączony i czy to jego port.")}},
        {"no device behind the node",
         [&] { return openThrough(socketPath); },
         {QStringLiteral("Nie można otworzyć portu COM 7 (%1: urządzenie nie jest podłączone)")
              .arg(socketPath),
          QString(), linkLine.arg(socketPath), speed, QString(), QStringLiteral("*"),
          QStringLiteral("Sprawdź, czy adapter jest podłączony i czy to jego port.")}},
        {"a folder",
         [&] { return openThrough(m_files.path()); },
         {QStringLiteral("Nie można otworzyć portu COM 7 (%1: to folder, nie urządzenie)")
              .arg(m_files.path()),
          QString(), linkLine.arg(m_files.path()), speed, QString(),
          QStringLiteral("Sprawdź, czy adapter jest podłączony i czy to jego port.")}},
        {"no such port",
         [&] {
             // Port -1 has no link in the ports folder, which the expected "[none]" in the port
             // details reflects.
             m_op.errors.clear();
             m_link.OpenLink(-1, 9600);
             return m_op.errors.value(0);
         },
         {QStringLiteral("Nie można otworzyć portu COM -1"), QString(),
          QStringLiteral("Port szeregowy: [none]"), speed, QString(), QStringLiteral("*"),
          QStringLiteral("Sprawdź, czy adapter jest podłączony i czy to jego port.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString message = c.message();
        // Lines are compared one by one after the count matches, so an added or lost line shows as
        // a count mismatch rather than a shifted comparison.
        const QStringList lines = message.split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), c.lines.size()) << message.toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (c.lines[i] != QStringLiteral("*")) {
                EXPECT_EQ(lines[i], c.lines[i]);
            }
        }
        // "[none]" is allowed as it stands in the message.
        EXPECT_EQ(englishIn(message, {QStringLiteral("[none]")}), QStringList()) << message.toStdString();
    }
    ::close(listener);
}

TEST_F(PolishDetails, TransfersThatFailAreExplainedInPolish)
{
    struct Case {
        const char* what;
        QStringList simArguments;
        std::function<void(RegisterLink&, SimPeer&)> transfer;
        QString start;  // the message's first line starts so
        // The words of Qt's kept in the message as they are.
        bool quotesQt = false;
    };
    // Receives read values; four registers is the largest read among the cases.
    std::uint16_t w[4] = {};
    // Every case expects CheckLinkResult to reject the result and record one message through the
    // operator.
    const auto check = [&](RegisterLink& link, LinkResult r) { EXPECT_FALSE(link.CheckLinkResult(r)); };
    const Case cases[] = {
        {"no answer",
         {QStringLiteral("--no-answer")},
         [&](RegisterLink& link, SimPeer&) { check(link, link.ReadRegisters(17, 33, 1, w)); },
         QStringLiteral("Błąd komunikacji: urządzenie nie odpowiada")},
        {"the port fails midway",
         {},
         [&](RegisterLink& link, SimPeer& sim) {
             // The device is killed before the write, so the write meets a port that has failed.
             sim.kill();
             check(link, link.WriteRegister(255, 17, 1));
         },
         QStringLiteral("Błąd komunikacji: urządzenie nie odpowiada (COM7: ")},
        {"an exception answer",
         {QStringLiteral("--kind"), QStringLiteral("0")},
         [&](RegisterLink& link, SimPeer&) { check(link, link.ReadRegisters(255, 0x100, 4, w)); },
         QStringLiteral("Błąd urządzenia: ")},
        {"a write the device refuses",
         {QStringLiteral("--exception"), QStringLiteral("0x30:8")},
         [&](RegisterLink& link, SimPeer&) { check(link, link.WriteRegister(255, 0x30, 1)); },
         QStringLiteral("Błąd urządzenia: ")},
        {"damaged answers",
         {QStringLiteral("--bad-crc")},
         [&](RegisterLink& link, SimPeer&) { check(link, link.ReadRegisters(255, 33, 1, w)); },
         QStringLiteral("Błąd urządzenia: ")},
        {"the port is held by another program",
         {},
         [&](RegisterLink&, SimPeer&) {
             // A second link opening the port that m_link already holds; it reports through the
             // same operator, so its refusal is the one message checked.
             RegisterLink other(m_op);
             other.OpenLink(Port, 9600);
         },
         QStringLiteral("Nie można otworzyć portu COM 7 ("),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh virtual device started with its own arguments.
        SimPeer sim(m_ports, Port, c.simArguments);
        ASSERT_TRUE(sim.ready());
        m_link.OpenLink(Port, 115200);
        ASSERT_TRUE(m_link.isOpen());
        // The link's time-outs are replaced on the open handle, with the retry setting at 0, so a
        // case without an answer ends after the 250 given here.
        modbus::SetMBTimeouts(m_link.handle(), 250);
        modbus::SetMBnoRetry(m_link.handle(), 0);
        m_op.errors.clear();
        c.transfer(m_link, sim);
        // Closed at the end of each case so the next one opens the link afresh.
        m_link.CloseLink();
        ASSERT_EQ(m_op.errors.size(), 1);
        const QString& message = m_op.errors[0];
        EXPECT_TRUE(message.startsWith(c.start)) << message.toStdString();
        // Qt's words stand in the brackets after the cause.
        QStringList allowed;
        if (c.quotesQt) {
            // Qt's own error text sits in the brackets after "ustawić ("; the greedy capture runs
            // to the last "))" before the line break.
            static const QRegularExpression Quoted(QStringLiteral("ustawić \\((.*)\\)\\)\\r\\n"));
            const QRegularExpressionMatch m = Quoted.match(message);
            EXPECT_TRUE(m.hasMatch()) << message.toStdString();
            allowed << m.captured(1);
        }
        EXPECT_EQ(englishIn(message, allowed), QStringList()) << message.toStdString();
    }
}

TEST_F(PolishDetails, ADeviceOfAnotherKindIsNamedWithTheKindExpected)
{
    // A default image is kind 0, so Verify expects kind 0.
    ConfigImage image;  // kind 0, a data logger
    DeviceOperations ops(image, m_link, m_op);
    // The smallest byte, counting up from 0, that IsValidIdentificationByte rejects.
    unsigned unknownByte = 0;
    while (IsValidIdentificationByte(unknownByte))
        ++unknownByte;
    for (const bool knownKind : {true, false}) {
        SCOPED_TRACE(knownKind);
        // Kind 8 is an indicator.
        QStringList arguments{QStringLiteral("--speed"),   QStringLiteral("115200"),
                              QStringLiteral("--address"), QStringLiteral("17"),
                              QStringLiteral("--kind"),    QStringLiteral("8")};
        // Only for the unknown case is the device's identification byte replaced, so its kind can
        // no longer be named.
        if (!knownKind)
            arguments << QStringLiteral("--id-byte") << QString::number(unknownByte);
        SimPeer sim(m_ports, Port, arguments);
        ASSERT_TRUE(sim.ready());
        m_op.errors.clear();
        // Verify must refuse a device whose kind differs from the image's; the expected text
        // confirms nothing was written.
        EXPECT_FALSE(ops.identifyTask({Port, 115200, 17}, IdentifyMode::Verify));
        ASSERT_EQ(m_op.errors.size(), 1);
        const QStringList lines = m_op.errors[0].split(QStringLiteral("\r\n"));
        // A heading, a blank line and one line of detail.
        ASSERT_EQ(lines.size(), 3) << m_op.errors[0].toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Nieznane urządzenie"));
        EXPECT_EQ(lines[1], QString());
        // The unknown byte is written as at least two lowercase hex digits, zero-padded: 10 gives
        // "0a".
        if (knownKind)
            EXPECT_EQ(lines[2],
                      QStringLiteral("COM7, adres 17: Wskaźnik I + 2·ER (8); oczekiwano: Rejestrator I "
                                     "(0); nic nie zapisano w urządzeniu."));
        else
            EXPECT_EQ(lines[2], QStringLiteral("COM7, adres 17: identyfikator 0x%1 nie należy do żadnego "
                                               "znanego urządzenia; nic nie zapisano w urządzeniu.")
                                    .arg(unknownByte, 2, 16, QLatin1Char('0')));
        EXPECT_EQ(englishIn(m_op.errors[0]), QStringList()) << m_op.errors[0].toStdString();
    }
}

}  // namespace

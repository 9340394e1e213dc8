// The channel editor against the virtual device: what the user types is what
// the device receives, a fresh window reads back exactly what was typed, and
// any register value a device delivers shows inside the fields.
#include "tests/support/wire_peer.h"
#include "tests/ui/window_under_test.h"

#include "ui/masked_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <memory>

using namespace pravik;
using namespace pravik::testing;

namespace {

constexpr int Port = 7;

const QString DeviceSettings = Settings({{"numerRS", Port}, {"predkoscRS", 7}, {"adresMB", 0}});

// The value every register holds after the writes of a request log
// ("255 6 0012 1 = 0007", "255 16 0040 16 = 0001 ...").
QMap<int, int> WrittenRegisters(const QString& log)
{
    QMap<int, int> registers;
    for (const QString& line : log.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 6 || (parts[1] != QLatin1String("6") && parts[1] != QLatin1String("16")))
            continue;
        const int start = parts[2].toInt(nullptr, 16);
        for (qsizetype i = 5; i < parts.size(); ++i)
            registers[start + static_cast<int>(i) - 5] = parts[i].toInt(nullptr, 16);
    }
    return registers;
}

// Every register a read asked for ("255 3 0040 16"), without those that
// identify the device.
QList<int> ReadRegisters(const QString& log)
{
    QList<int> registers;
    for (const QString& line : log.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() != 4 || parts[1] != QLatin1String("3"))
            continue;
        const int start = parts[2].toInt(nullptr, 16);
        for (int r = start; r < start + parts[3].toInt(); ++r) {
            const bool identification =
                r == 0x21 || (r >= 0x28 && r <= 0x2D) || (r >= 0x38 && r <= 0x3A) || r == 0xFFF8;
            if (!identification && !registers.contains(r))
                registers << r;
        }
    }
    return registers;
}

QString FileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

MaskedEdit* Masked(WindowUnderTest& w, const char* name)
{
    return w.find<MaskedEdit>(name);
}

void TypeOver(WindowUnderTest& w, const char* field, const char* keys)
{
    MaskedEdit* edit = Masked(w, field);
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, QLatin1String(keys));
}

void TypeName(WindowUnderTest& w, const char* field, const char* text)
{
    QLineEdit* edit = w.find<QLineEdit>(field);
    edit->selectAll();
    QTest::keyClicks(edit, QLatin1String(text));
}

void Tick(WindowUnderTest& w, const char* box, bool checked)
{
    auto* check = w.find<QCheckBox>(box);
    ASSERT_TRUE(check->isEnabled()) << box;
    if (check->isChecked() != checked)
        check->click();
}

// What the configuration pages show: every field, list, number and box of
// the editor and the device-wide settings, by object name.
QMap<QString, QString> Shown(WindowUnderTest& w)
{
    QMap<QString, QString> shown;
    for (const char* page : {"KonfWe", "KonfWyj", "UstawieniaRej", "OpcjeInter"}) {
        QWidget* root = w.find<QWidget>(page);
        for (QWidget* control : root->findChildren<QWidget*>()) {
            const QString name = control->objectName();
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || name == QLatin1String("portRS") ||
                name == QLatin1String("Transmisja") || name == QLatin1String("adresMB") ||
                name == QLatin1String("JezykPravik"))
                continue;
            const QString state = control->isHidden() ? QStringLiteral(" hidden") : QString();
            if (auto* edit = qobject_cast<QLineEdit*>(control))
                shown[name] = edit->displayText() + state;
            else if (auto* list = qobject_cast<QComboBox*>(control))
                shown[name] = list->currentText() + state;
            else if (auto* spin = qobject_cast<QSpinBox*>(control))
                shown[name] = QString::number(spin->value()) + state;
            else if (auto* box = qobject_cast<QAbstractButton*>(control))
                shown[name] = QString::number(box->isChecked()) + QString::number(box->isEnabled()) + state;
        }
    }
    return shown;
}

// The shown pages with each channel of the editor in turn.
QList<QMap<QString, QString>> ShownChannels(WindowUnderTest& w)
{
    QList<QMap<QString, QString>> channels;
    for (int n = 1; n <= w.panel().image().channelCount(); ++n) {
        ShowChannel(w, n);
        channels << Shown(w);
    }
    return channels;
}

TEST(EditorDevice, WritingStraightAfterEditingSendsTheEdits)
{
    PortsFolder ports;
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("requests.log"));
    SimPeer sim(ports, Port, {"--speed", "115200", "--kind", "6", "--request-log", log});
    ASSERT_TRUE(sim.ready());
    WindowUnderTest w({}, &DeviceSettings);
    w.click("OdczytYXP");
    ASSERT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));

    w.showPage("KonfWe");
    TypeOver(w, "KanalHigh", "+1234");
    TypeName(w, "NazwaKanalu", "Boiler");
    w.find<QSpinBox>("Jasnosc")->setValue(35);
    w.click("ZapisYXP");

    EXPECT_EQ(w.prompter().texts(), QStringList{});
    EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
    const QMap<int, int> written = WrittenRegisters(FileText(log));
    EXPECT_EQ(written.value(0x42, -1), 1234);  // channel 1, display high
    EXPECT_EQ(written.value(0x47, -1), ('B' << 8) | 'o');
    EXPECT_EQ(written.value(0x49, -1), ('e' << 8) | 'r');
    EXPECT_EQ(written.value(0x12, -1), 7);  // brightness in steps of 5
}

TEST(EditorDevice, EverythingTypedComesBackIntoAFreshWindow)
{
    PortsFolder ports;
    SimPeer sim(ports, Port, {"--speed", "115200", "--kind", "19"});
    ASSERT_TRUE(sim.ready());
    QList<QMap<QString, QString>> typed;
    {
        WindowUnderTest w({}, &DeviceSettings);
        w.click("OdczytYXP");
        ASSERT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
        w.showPage("KonfWe");
        w.prompter().answers = {Operator::Answer::Yes, Operator::Answer::Yes, Operator::Answer::Yes};

        // Channel 1: millivolts with two decimals and alarms.
        PickType(w, "75 mV");
        TypeName(w, "NazwaKanalu", "Kiln");
        TypeName(w, "Jednostka", "mV");
        w.pick("Przecinek", 2);
        w.find<QSpinBox>("Filtr")->setValue(3);
        TypeOver(w, "KanalLow", "-0150");
        TypeOver(w, "KanalHigh", "+1234");
        TypeOver(w, "ExtLowBias", "045");
        TypeOver(w, "ExtHigh", "123");
        w.pick("Alarm1Mode", 1);
        TypeOver(w, "Threshold1", "+0500");
        TypeOver(w, "Hysteresis1", "+0010");
        TypeOver(w, "Threshold2", "-0200");
        TypeOver(w, "Hysteresis2", "+0005");

        // Channel 2: a thermocouple in degrees F with its bias.
        ShowChannel(w, 2);
        PickType(w, "tc - K");
        TypeName(w, "NazwaKanalu", "Flue gas");
        w.pick("cbJednostka", 1);
        TypeOver(w, "ExtLowBias", "-123");
        TypeOver(w, "KanalHigh", "+9000");
        w.pick("Alarm2Mode", 0);
        TypeOver(w, "Threshold2", "+0850");

        // Channel 3: a two-wire thermometer with a bias in tenths.
        ShowChannel(w, 3);
        PickType(w, "PT 500");
        TypeName(w, "NazwaKanalu", "Water");
        w.pick("cbPodlaczenieRTD", 1);
        TypeOver(w, "ExtLowBias", "+250");
        TypeOver(w, "KanalLow", "-0400");

        // Channel 4: millivolts shown in degrees, typed with the backquote.
        ShowChannel(w, 4);
        PickType(w, "150 mV");
        TypeName(w, "Jednostka", "`C");
        w.pick("Przecinek", 0);
        TypeOver(w, "KanalHigh", "+0300");
        EXPECT_EQ(w.prompter().texts().size(), 3);

        // Outputs.
        w.pick("Output1Mode", 2);
        w.pick("Output1Funct", 1);
        w.pick("Output2Mode", 1);
        TypeOver(w, "Output1CloseDelay", "0042");
        TypeOver(w, "Output1OpenDelay", "1234");
        TypeOver(w, "Output1CloseHoldTime", "0007");
        TypeOver(w, "Output1OpenHoldTime", "9999");
        TypeOver(w, "Output2CloseDelay", "0100");
        TypeOver(w, "Output2OpenHoldTime", "0001");
        for (int n = 0; n < MaxChannels; ++n) {
            w.pick(QStringLiteral("cbal1src%1").arg(n).toLatin1().constData(), n % 5);
            w.pick(QStringLiteral("cbal2src%1").arg(n).toLatin1().constData(), (n + 3) % 5);
        }

        // Recording.
        Tick(w, "AktKan5", false);
        Tick(w, "AktKan7", false);
        Tick(w, "UsrKan0", true);
        Tick(w, "UsrKan2", true);
        w.pick("TrybRej", 1);
        w.pick("Zezwolenie", 2);
        w.pick("OkresCzas", 4);
        w.pick("OkresJednostka", 1);

        // Display.
        w.pick("Podswietl", 1);
        w.find<QSpinBox>("Jasnosc")->setValue(35);
        w.find<QSpinBox>("Kontrast")->setValue(85);
        if (w.find<QComboBox>("JezykYXP")->isEnabled())
            w.pick("JezykYXP", 3);

        w.showPage("KonfWe");
        w.click("ZapisYXP");
        ASSERT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
        EXPECT_EQ(w.prompter().texts().size(), 3);
        typed = ShownChannels(w);
        EXPECT_EQ(w.prompter().texts().size(), 3);
    }
    ASSERT_EQ(typed.size(), MaxChannels);
    EXPECT_GT(typed[0].size(), 80);  // every control of the four pages
    EXPECT_EQ(typed[0].value(QStringLiteral("KanalHigh")), QStringLiteral("+12,34"));
    EXPECT_EQ(typed[1].value(QStringLiteral("NazwaKanalu")), QStringLiteral("Flue gas"));
    EXPECT_EQ(typed[3].value(QStringLiteral("Jednostka")), QStringLiteral("\u00B0C"));

    WindowUnderTest fresh({}, &DeviceSettings);
    fresh.click("OdczytYXP");
    ASSERT_EQ(fresh.panel().statusPanel(3), QStringLiteral("DONE"));
    fresh.showPage("KonfWe");
    const QList<QMap<QString, QString>> read = ShownChannels(fresh);
    ASSERT_EQ(read.size(), typed.size());
    for (qsizetype n = 0; n < typed.size(); ++n) {
        for (auto it = typed[n].cbegin(); it != typed[n].cend(); ++it)
            EXPECT_EQ(read[n].value(it.key()), it.value())
                << "channel " << n + 1 << ": " << it.key().toStdString();
    }
    EXPECT_EQ(fresh.prompter().texts(), QStringList{});
}

// True when the field shows a complete text of its mask, or one of the
// limits' own texts.
bool ShowsInsideItsMask(const MaskedEdit* edit)
{
    return edit->isComplete() || edit->isHidden();
}

TEST(EditorDevice, AnyRegisterValueShowsInsideTheFields)
{
    PortsFolder ports;
    QTemporaryDir dir;
    for (const int kind : {19, 2, 6}) {
        // The configuration registers of the kind: those a read asks for.
        const QString log = dir.filePath(QStringLiteral("read%1.log").arg(kind));
        QList<int> registers;
        {
            SimPeer sim(ports, Port,
                        {"--speed", "115200", "--kind", QString::number(kind), "--request-log", log});
            ASSERT_TRUE(sim.ready());
            WindowUnderTest w({}, &DeviceSettings);
            w.click("OdczytYXP");
            ASSERT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
            registers = ReadRegisters(FileText(log));
        }
        ASSERT_GT(registers.size(), 40);
        for (const int value : {0x0000, 0x7FFF, 0x8000, 0xFFFF}) {
            SCOPED_TRACE(::testing::Message() << "kind " << kind << " every register " << value);
            QStringList arguments{"--speed", "115200", "--kind", QString::number(kind)};
            for (const int r : registers)
                arguments << QStringLiteral("--set") << QStringLiteral("%1=%2").arg(r).arg(value);
            SimPeer sim(ports, Port, arguments);
            ASSERT_TRUE(sim.ready());
            WindowUnderTest w({}, &DeviceSettings);
            w.click("OdczytYXP");
            EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
            EXPECT_EQ(static_cast<std::uint16_t>(w.panel().image().slot(1).highValue), value);
            for (const char* page : {"KonfWyj", "UstawieniaRej", "OpcjeInter", "KonfWe"})
                w.showPage(page);
            for (int n = 1; n <= w.panel().image().channelCount(); ++n) {
                ShowChannel(w, n);
                for (MaskedEdit* edit : w.panel().findChildren<MaskedEdit*>())
                    EXPECT_TRUE(ShowsInsideItsMask(edit))
                        << "channel " << n << ' ' << edit->objectName().toStdString() << " shows \""
                        << edit->displayText().toStdString() << '"';
                for (QComboBox* list : w.panel().findChildren<QComboBox*>())
                    EXPECT_LT(list->currentIndex(), list->count()) << list->objectName().toStdString();
            }
            // And it goes back as it stands.
            w.click("ZapisYXP");
            EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
        }
    }
}

// A kind-19 device whose channel 1 and display and output settings hold
// values the fields cannot show, and what "Send to device" must give back for
// each register without anyone touching a field, with channel 1 a millivolt,
// thermometer or thermocouple input: the value read, or, where the editor
// stores the channel afresh from its fields, what those hold for what the
// input does not use. Times go out modulo 10000; the register map keeps the
// low byte of the brightness.
struct UntouchedRow {
    int reg;
    int set;
    std::array<int, 3> sent;  // 75 mV, PT 500, tc - K
};

constexpr const char* UntouchedTypes[] = {"75 mV", "PT 500", "tc - K"};
constexpr int UntouchedTypeIndexes[] = {2, 6, 8};

constexpr UntouchedRow UntouchedRows[] = {
    {0x41, 0xB1E0, {0xB1E0, 0xB1E0, 0xB1E0}},  // low value -20000
    {0x42, 20000, {20000, 20000, 20000}},      // high value
    {0x43, 3, {3, 1, 0}},                      // decimal point 0,000
    {0x44, 9, {9, 9, 9}},                      // filter
    {0x45, 500, {500, 0, 0}},                  // lower extension
    {0x46, 900, {900, 0, 0}},                  // upper extension
    {0x4C, 0x6162, {0x6162, 0x2020, 0x2020}},  // unit "abcd"
    {0x4D, 0x6364, {0x6364, 0x2020, 0x2020}},
    {0x4E, 7, {0, 7, 7}},                      // temperature unit
    {0x4F, 500, {0, 500, 500}},                // sensor bias
    {0xC1, 20000, {20000, 20000, 20000}},      // threshold 1
    {0xC5, 0x8AD0, {0x8AD0, 0x8AD0, 0x8AD0}},  // hysteresis 2: -30000
    {0x140, 99, {1, 99, 1}},                   // RTD connection
    {0x12, 999, {231, 231, 231}},              // brightness step
    {0x13, 21, {21, 21, 21}},                  // contrast step
    {0x10A, 10000, {0, 0, 0}},                 // close delay, output 1
    {0x10B, 9995, {9995, 9995, 9995}},         // open delay, output 1
};

TEST(EditorDevice, UntouchedValuesTheFieldsCannotShowGoBackAsRead)
{
    PortsFolder ports;
    QTemporaryDir dir;
    for (std::size_t t = 0; t < std::size(UntouchedTypes); ++t) {
        SCOPED_TRACE(UntouchedTypes[t]);
        const QString log = dir.filePath(QStringLiteral("%1.log").arg(t));
        QStringList arguments{"--speed", "115200", "--kind", "19", "--request-log", log};
        arguments << QStringLiteral("--set") << QStringLiteral("64=%1").arg(UntouchedTypeIndexes[t]);
        for (const UntouchedRow& row : UntouchedRows)
            arguments << QStringLiteral("--set") << QStringLiteral("%1=%2").arg(row.reg).arg(row.set);
        SimPeer sim(ports, Port, arguments);
        ASSERT_TRUE(sim.ready());
        WindowUnderTest w({}, &DeviceSettings);
        w.click("OdczytYXP");
        ASSERT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
        for (const char* page : {"KonfWyj", "UstawieniaRej", "OpcjeInter", "KonfWe"})
            w.showPage(page);
        EXPECT_EQ(w.find<QComboBox>("TypWejscia")->currentText(), QLatin1String(UntouchedTypes[t]));
        // Nothing was edited: moving to another channel and back asks nothing.
        ShowChannel(w, 2);
        ShowChannel(w, 1);
        EXPECT_EQ(w.prompter().texts(), QStringList{});

        w.click("ZapisYXP");
        ASSERT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
        const QMap<int, int> written = WrittenRegisters(FileText(log));
        for (const UntouchedRow& row : UntouchedRows)
            EXPECT_EQ(written.value(row.reg, -1), row.sent[t]) << "register 0x" << std::hex << row.reg;
    }
}

}  // namespace

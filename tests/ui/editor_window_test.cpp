// The channel editor in the window: values typed into the real controls,
// the questions before storing, the boxes of every channel, and what reaches
// the image when the window stores the editor (as a write or a save does).
#include "tests/ui/window_under_test.h"

#include "ui/editor/editor_fields.h"
#include "ui/editor_binding.h"
#include "ui/masked_edit.h"

#include "model/value_scaling.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

using namespace pravik;
using namespace pravik::testing;

namespace {

// Kept as the converted QString so the unit field's text can be compared with it directly.
const QString Degrees = QString::fromLatin1(DegreesCelsius);

// Looks the masked field up by its object name; every field test below goes through this.
MaskedEdit* Masked(WindowUnderTest& w, const char* name)
{
    return w.find<MaskedEdit>(name);
}

// kan3, AktKan0, ...
QCheckBox* Box(WindowUnderTest& w, const char* prefix, int channel)
{
    // Appends the channel number to the prefix, so "kan" and 3 give "kan3"; the boxes are numbered
    // from zero, so channel 4's box is "kan3". The temporary byte array lives until find returns,
    // which keeps constData valid for the lookup.
    return w.find<QCheckBox>((QLatin1String(prefix) + QString::number(channel)).toLatin1().constData());
}

// Types over a masked field from its first position.
void TypeOver(MaskedEdit* edit, const char* keys)
{
    // Starting at position 0 makes the typed keys replace the whole mask in order; the mask skips
    // its literal comma, so "+1234" fills "+123,4".
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, QLatin1String(keys));
}

// The window stores the editor as a device write or a file save does.
const ChannelSettings& Stored(WindowUnderTest& w, int channel)
{
    // applyEditor copies the editor into the image before the slot is read, and slots count from
    // zero, hence channel - 1. The returned reference points into the image, so each later call
    // stores again.
    w.panel().op().applyEditor();
    return w.panel().image().slot(channel - 1);
}

// The stored value is the raw integer without the comma: with one decimal "+1234" shows "+123,4"
// and stores 1234, and switching to two decimals only redraws it as "+12,34" with mask "#99,99;_"
// while 1234 stays stored.
TEST(EditorWindow, TypedRangeIsStoredScaledAndTheDecimalPointMovesOnlyTheComma)
{
    WindowUnderTest w;
    w.pick("cbTypUrzadzenia", 6);
    PickType(w, "4-20 mA");
    MaskedEdit* high = Masked(w, "KanalHigh");
    TypeOver(high, "+1234");
    EXPECT_EQ(high->displayText(), QStringLiteral("+123,4"));
    EXPECT_EQ(int{Stored(w, 1).highValue}, 1234);

    w.pick("Przecinek", 2);
    EXPECT_EQ(high->displayText(), QStringLiteral("+12,34"));
    EXPECT_EQ(high->inputMask(), QStringLiteral("#99,99;_"));
    EXPECT_EQ(Masked(w, "Hysteresis2")->displayText(), QStringLiteral("+00,00"));
    EXPECT_EQ(int{Stored(w, 1).highValue}, 1234);
    EXPECT_EQ(Stored(w, 1).decimalPoint, 2);

    // A threshold typed below zero with three decimals.
    w.pick("Przecinek", 3);
    // With three decimals "-0125" shows as "-0,125" and stores -125, so the sign is kept apart
    // from the digits.
    TypeOver(Masked(w, "Threshold1"), "-0125");
    EXPECT_EQ(Masked(w, "Threshold1")->displayText(), QStringLiteral("-0,125"));
    EXPECT_EQ(int{Stored(w, 1).threshold1}, -125);
}

// These accessors let each row of the limits table name the stored field it checks through a plain
// function pointer.
int HighValue(const ChannelSettings& c)
{
    return c.highValue;
}
int ExtHigh(const ChannelSettings& c)
{
    return c.extHigh;
}
int ExtLowBias(const ChannelSettings& c)
{
    return c.extLowBias;
}
int SensorBias(const ChannelSettings& c)
{
    return c.sensorBias;
}

// Each row enters a value into one field and checks both the text the field shows at once and the
// integer stored for that channel.
TEST(EditorWindow, ValuesBeyondTheirLimitsAreReplacedAtOnce)
{
    // For a thermocouple the ExtLowBias field stores into sensorBias rather than extLowBias, so
    // the rows name the stored field separately from the edited one; for "tc - K", +450 becomes
    // +299 and -500 becomes -299.
    const struct {
        int kind;
        int channel;
        const char* type;  // nullptr: the channel's own
        const char* field;
        const char* entered;
        const char* shown;  // the field's text after the change
        int (*stored)(const ChannelSettings&);
        int value;
    } cases[] = {
        {0, 1, "0-20 mA", "KanalHigh", "", "+9999", HighValue, 9999},  // emptied
        {16, 1, "tc - K", "ExtLowBias", "+450", "+299", SensorBias, 299},
        {16, 1, "tc - K", "ExtLowBias", "-500", "-299", SensorBias, -299},
        {16, 1, "80 mV", "ExtLowBias", "120", "099", ExtLowBias, 99},
        {16, 1, "80 mV", "ExtHigh", "250", "199", ExtHigh, 199},
        {18, 1, "0-20 mA", "ExtLowBias", "450", "399", ExtLowBias, 399},
        {18, 1, "0-10 V", "ExtLowBias", "450", "399", ExtLowBias, 399},
        {2, 3, nullptr, "ExtLowBias", "+9999", "+9999", ExtLowBias, 9999},
        {2, 3, nullptr, "ExtHigh", "+9999", "+9999", ExtHigh, 9999},
    };
    WindowUnderTest w;
    // One window serves every row; each row picks its kind, channel and type again, so a row does
    // not depend on the row before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "kind " << c.kind << ' ' << c.field << " \"" << c.entered << '"');
        w.pick("cbTypUrzadzenia", c.kind);
        ShowChannel(w, c.channel);
        if (c.type)
            PickType(w, c.type);
        MaskedEdit* edit = Masked(w, c.field);
        // Stops the row when the field is hidden for this kind and type, since its text would then
        // prove nothing.
        ASSERT_FALSE(edit->isHidden());
        edit->setFieldText(QLatin1String(c.entered));
        EXPECT_EQ(edit->fieldText(), QLatin1String(c.shown));
        // An emptied KanalHigh shows and stores 9999, and on "80 mV" ExtLowBias "120" becomes
        // "099" and stores 99.
        EXPECT_EQ(c.stored(Stored(w, c.channel)), c.value);
    }

    // The extensions of kind 2 channel 3 take the decimal point; channel 1
    // keeps its bias in tenths.
    w.pick("cbTypUrzadzenia", 2);
    // On kind 2 channel 3 both extension masks follow the decimal point, three decimals giving
    // "#9,999;_", while on channel 1 ExtLowBias keeps "#9,9;_" and ExtHigh stays hidden.
    ShowChannel(w, 3);
    w.pick("Przecinek", 3);
    EXPECT_EQ(Masked(w, "ExtLowBias")->inputMask(), QStringLiteral("#9,999;_"));
    EXPECT_EQ(Masked(w, "ExtHigh")->inputMask(), QStringLiteral("#9,999;_"));
    EXPECT_EQ(w.find<QLabel>("lblExtLowBias")->text(), QStringLiteral("Lo value:"));
    ShowChannel(w, 1);
    EXPECT_EQ(Masked(w, "ExtLowBias")->inputMask(), QStringLiteral("#9,9;_"));
    EXPECT_TRUE(Masked(w, "ExtHigh")->isHidden());
}

// Kind 1 starts with channel 1 at type 0, so the input options group stays disabled until a real
// type is picked.
TEST(EditorWindow, InputTypeArrangesTheFields)
{
    WindowUnderTest w;
    w.pick("cbTypUrzadzenia", 1);
    EXPECT_FALSE(w.find<QWidget>("grpInputOptions")->isEnabled());  // channel 1 inactive
    // "PT 100" fixes the unit to degrees and the decimal point to index 1 and disables both;
    // ExtHigh and its label hide, and ExtLowBias is relabelled "Bias:" and shows "+0,0".
    PickType(w, "PT 100");
    EXPECT_TRUE(w.find<QWidget>("grpInputOptions")->isEnabled());
    EXPECT_EQ(w.find<QLineEdit>("Jednostka")->text(), Degrees);
    EXPECT_FALSE(w.find<QLineEdit>("Jednostka")->isEnabled());
    EXPECT_EQ(w.find<QComboBox>("Przecinek")->currentIndex(), 1);
    EXPECT_FALSE(w.find<QComboBox>("Przecinek")->isEnabled());
    EXPECT_TRUE(Masked(w, "ExtHigh")->isHidden());
    EXPECT_TRUE(w.find<QLabel>("lblExtHigh")->isHidden());
    EXPECT_EQ(w.find<QLabel>("lblExtLowBias")->text(), QStringLiteral("Bias:"));
    EXPECT_EQ(Masked(w, "ExtLowBias")->displayText(), QStringLiteral("+0,0"));
    EXPECT_EQ(Stored(w, 1).inputType, 1);

    // A thermometer with a unit choice and a connection on kind 19.
    w.pick("cbTypUrzadzenia", 19);
    // On kind 19 a thermometer type swaps the free-text unit for the unit combo and shows the RTD
    // connection choice.
    PickType(w, "PT 500");
    EXPECT_TRUE(w.find<QLineEdit>("Jednostka")->isHidden());
    EXPECT_FALSE(w.find<QComboBox>("cbJednostka")->isHidden());
    EXPECT_FALSE(w.find<QComboBox>("cbPodlaczenieRTD")->isHidden());
    EXPECT_FALSE(w.find<QLabel>("lblPodlaczenieRTD")->isHidden());
    w.pick("cbJednostka", 1);
    // Picking index 1 of the connection combo stores rtdConnection 2, so the stored value is not
    // the combo index.
    w.pick("cbPodlaczenieRTD", 1);
    // The bias typed here ends up in sensorBias as -123, as the thermocouple rows above do.
    Masked(w, "ExtLowBias")->setFieldText(QStringLiteral("-123"));
    const ChannelSettings& s = Stored(w, 1);
    EXPECT_EQ(s.temperatureUnit, 1);
    EXPECT_EQ(s.rtdConnection, 2);
    EXPECT_EQ(int{s.sensorBias}, -123);
}

TEST(EditorWindow, DisplayAndUnitFieldsRoundAndReplaceAsTheyAreEdited)
{
    WindowUnderTest w;
    w.pick("cbTypUrzadzenia", 6);
    auto* brightness = w.find<QSpinBox>("Jasnosc");
    auto* contrast = w.find<QSpinBox>("Kontrast");
    // Brightness 73 is rounded to 70 at once; once stored, the steps come out as 70 / 5 = 14 and
    // 100 / 5 = 20.
    brightness->setValue(73);
    contrast->setValue(100);
    EXPECT_EQ(brightness->value(), 70);
    EXPECT_EQ(contrast->value(), 100);
    w.panel().op().applyEditor();
    EXPECT_EQ(w.panel().image().logger().brightnessStep, 14);
    EXPECT_EQ(w.panel().image().logger().contrastStep, 20);

    PickType(w, "0-20 mA");
    // The filter steps with the arrows and takes no typing.
    auto* filter = w.find<QSpinBox>("Filtr");
    // The filter box has to be enabled for the keys to reach it, and that holds only after a real
    // input type is picked.
    ASSERT_TRUE(filter->isEnabled());
    filter->setValue(2);
    filter->selectAll();
    // Typing "5" over the selected value leaves 2, and only the Up key moves it, to 3.
    QTest::keyClicks(filter, QStringLiteral("5"));
    EXPECT_EQ(filter->value(), 2);
    QTest::keyClick(filter, Qt::Key_Up);
    EXPECT_EQ(filter->value(), 3);

    QLineEdit* unit = w.find<QLineEdit>("Jednostka");
    // A typed backtick is shown as the degree sign and the caret stays after it, so "C" lands at
    // position 2.
    QTest::keyClicks(unit, QStringLiteral("`"));
    EXPECT_EQ(unit->text(), QStringLiteral("\u00B0"));
    QTest::keyClicks(unit, QStringLiteral("C"));
    EXPECT_EQ(unit->text(), QStringLiteral("\u00B0C"));
    EXPECT_EQ(unit->cursorPosition(), 2);
    // In front of other text the caret stays right after the degree sign.
    unit->setText(QStringLiteral("mA"));
    // With the caret in front of "mA" the degree sign goes before the text, and the caret ends at
    // 1, not at the end.
    unit->setCursorPosition(0);
    QTest::keyClicks(unit, QStringLiteral("`"));
    EXPECT_EQ(unit->text(), QStringLiteral("\u00B0mA"));
    EXPECT_EQ(unit->cursorPosition(), 1);
    // The stored unit holds the degree sign as a backtick and fills its four bytes with a space,
    // giving "`mA ".
    EXPECT_EQ(std::string(Stored(w, 1).unit, 4), "`mA ");
    // A character that no record can hold is refused as it is typed.
    QLineEdit* name = w.find<QLineEdit>("NazwaKanalu");
    // The whole insert is refused because one of its characters cannot be held, while the lone
    // accented letter that follows is accepted.
    name->insert(QStringLiteral("P\u00F3\u0142"));
    name->insert(QStringLiteral("\u00F3"));
    EXPECT_EQ(name->text(), QStringLiteral("\u00F3"));
}

TEST(EditorWindow, AnotherChannelAsksBeforeTheEditsAreStored)
{
    // The same steps run once answering Yes and once No, each in a new window.
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        WindowUnderTest w;
        w.pick("cbTypUrzadzenia", 0);
        ShowChannel(w, 3);
        PickType(w, "4-20 mA");
        EXPECT_TRUE(w.prompter().boxes.empty());
        QTest::keyClicks(w.find<QLineEdit>("NazwaKanalu"), QStringLiteral("Pump"));
        w.prompter().answers = {yes ? Operator::Answer::Yes : Operator::Answer::No};

        // Changing channel after an edit asks exactly one YesNo question naming the channel being
        // left, whatever the answer.
        ShowChannel(w, 4);

        ASSERT_EQ(w.prompter().boxes.size(), 1u);
        EXPECT_EQ(w.prompter().boxes[0].text, QStringLiteral("Save settings for channel no 3 ?"));
        EXPECT_EQ(w.prompter().boxes[0].buttons, Operator::Buttons::YesNo);
        // Yes stores the name padded as nameText shows it, "Pump" plus five spaces; No leaves slot
        // 2 empty.
        EXPECT_EQ(w.panel().image().slot(2).nameText(), yes ? "Pump     " : "");
        EXPECT_EQ(w.find<QLineEdit>("NazwaKanalu")->text(), QString());  // channel 4 now
        EXPECT_TRUE(w.find<QCheckBox>("kan3")->isChecked());
        EXPECT_FALSE(w.find<QCheckBox>("kan2")->isChecked());
    }
}

// Channels of every input category with values away from the reset ones, as
// the editor shows and stores them.
void FillChannels(ConfigImage& image)
{
    // One row per slot; the columns a type does not use keep the values the editor resets them to,
    // so showing and storing a channel leaves its bytes unchanged.
    const struct {
        int type;
        const char* unit;
        int decimalPoint;
        int extLowBias, extHigh, sensorBias, temperatureUnit, rtdConnection;
    } channels[] = {
        // An inactive channel shows its type only; the fields keep their
        // common state (one decimal, the sensor fields at their first items).
        {0, "    ", 1, 0, 0, 0, 0, 1},    {2, "mV  ", 2, 45, 123, 0, 0, 0},  // 75 mV
        {9, "    ", 0, 0, 0, -250, 1, 1},                                    // tc - S
        {6, "    ", 1, 0, 0, 123, 1, 2},                                     // PT 500
        {4, "`C  ", 3, 99, 199, 0, 0, 0},                                    // 150 mV
        {15, "    ", 0, 0, 0, 7, 0, 1},                                      // tc - E
        {7, "    ", 1, 0, 0, -299, 0, 1},                                    // PT 1000
        {1, "A   ", 0, 0, 0, 0, 0, 0},                                       // 60 mV
    };
    // Slot n takes row n, and the other fields are derived from n: slot 3 gets lowValue -305,
    // highValue 3009, threshold1 -50 and threshold2 -9996, and odd slots are named "Oven".
    for (int n = 0; n < MaxChannels; ++n) {
        const auto& f = channels[n];
        ChannelSettings& c = image.slot(n);
        c.inputType = static_cast<std::uint8_t>(f.type);
        c.setName(n % 2 ? "Oven" : "Kiln 2");
        std::memcpy(c.unit, f.unit, 4);
        c.decimalPoint = static_cast<std::uint8_t>(f.decimalPoint);
        c.filter = static_cast<std::uint8_t>(n % 6);
        c.lowValue = static_cast<std::int16_t>(-100 * n - 5);
        c.highValue = static_cast<std::int16_t>(1000 * n + 9);
        c.extLowBias = static_cast<std::int16_t>(f.extLowBias);
        c.extHigh = static_cast<std::int16_t>(f.extHigh);
        c.sensorBias = static_cast<std::int16_t>(f.sensorBias);
        c.temperatureUnit = static_cast<std::uint8_t>(f.temperatureUnit);
        c.rtdConnection = static_cast<std::uint8_t>(f.rtdConnection);
        c.alarm1Mode = static_cast<std::uint8_t>(n % 2);
        c.threshold1 = static_cast<std::int16_t>(50 * n - 200);
        c.hysteresis1 = static_cast<std::int16_t>(n);
        c.alarm2Mode = static_cast<std::uint8_t>((n + 1) % 2);
        c.threshold2 = static_cast<std::int16_t>(-9999 + n);
        c.hysteresis2 = 9999;
        c.output1Source = static_cast<std::uint8_t>(n % 5);
        c.output2Source = static_cast<std::uint8_t>((n + 2) % 5);
    }
}

TEST(EditorWindow, ChannelsShownAndStoredUnchangedAskNothing)
{
    WindowUnderTest w;
    w.pick("cbTypUrzadzenia", 19);
    ConfigImage& image = w.panel().image();
    image.setFeatures(AllFeatures);
    FillChannels(image);
    // configurationRead loads the image into the editor and inputTypeChanged lays out the fields
    // for the shown type; the snapshot is taken only after both.
    w.panel().editor().configurationRead();
    w.panel().op().inputTypeChanged();
    std::array<ChannelSettings, MaxChannels> before{};
    for (int n = 0; n < MaxChannels; ++n)
        before[n] = image.slot(n);

    // Each channel shown, then stored as a write would store it.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 4, 1}) {
        // Channels 4 and 1 are shown a second time so that revisits are checked too; after every
        // store each slot is compared byte for byte with its snapshot.
        SCOPED_TRACE(n);
        ShowChannel(w, n);
        w.panel().op().applyEditor();
        for (int c = 0; c < MaxChannels; ++c)
            EXPECT_EQ(std::memcmp(&image.slot(c), &before[c], sizeof(ChannelSettings)), 0)
                << "channel " << c + 1;
    }
    // Pages and modes come and go.
    for (const char* page : {"KonfWyj", "UstawieniaRej", "OpcjeInter", "KonfWe"})
        w.showPage(page);
    // Switching pages and configuration modes must not raise any question when nothing was
    // changed.
    w.click("SposobKonf1");
    w.click("SposobKonf0");
    w.showPage("Informacje");
    EXPECT_EQ(w.prompter().texts(), QStringList{});
}

TEST(EditorWindow, SelectedAndAllChannelsStoreWhereTheyStand)
{
    WindowUnderTest w;
    w.pick("cbTypUrzadzenia", 0);
    // In "selected" mode every channel box starts unchecked and enabled, and the channel number
    // spinner is hidden.
    w.click("SposobKonf1");
    for (int n = 0; n < MaxChannels; ++n) {
        EXPECT_FALSE(Box(w, "kan", n)->isChecked());
        EXPECT_TRUE(Box(w, "kan", n)->isEnabled());
    }
    EXPECT_TRUE(w.find<QSpinBox>("NrKanalu")->isHidden());
    EXPECT_EQ(w.find<QLabel>("konfiguracja")->text(), QStringLiteral("selected"));
    w.click("kan1");
    w.click("kan4");
    PickType(w, "4-20 mA");
    QTest::keyClicks(w.find<QLineEdit>("NazwaKanalu"), QStringLiteral("Sel"));
    TypeOver(Masked(w, "KanalHigh"), "+0500");
    // Leaving the page asks once for the selected channels; only slots 1 and 4 then get the name
    // "Sel" and high value 500, while the rest keep 1000.
    w.showPage("OpcjeInter");  // leaving the page asks
    EXPECT_EQ(w.prompter().texts(), QStringList{QStringLiteral("Save settings for selected channels ?")});
    for (int n = 0; n < MaxChannels; ++n) {
        const bool selected = n == 1 || n == 4;
        EXPECT_EQ(w.panel().image().slot(n).nameText(), selected ? "Sel      " : "") << n;
        EXPECT_EQ(int{w.panel().image().slot(n).highValue}, selected ? 500 : 1000) << n;
    }

    // All channels of a device that reports five.
    w.prompter().boxes.clear();
    w.showPage("KonfWe");
    // The image and the window both learn the count of five; in "all" mode the boxes of channels 0
    // to 4 are checked and the name reaches only those slots.
    w.panel().image().setChannelCount(5);
    w.panel().op().showChannelCount(5);
    w.click("SposobKonf2");
    EXPECT_EQ(w.find<QLabel>("konfiguracja")->text(), QStringLiteral("all"));
    EXPECT_TRUE(w.find<QCheckBox>("kan4")->isChecked());
    EXPECT_FALSE(w.find<QCheckBox>("kan5")->isChecked());
    w.find<QLineEdit>("NazwaKanalu")->setText(QStringLiteral("All"));
    w.showPage("OpcjeInter");
    EXPECT_EQ(w.prompter().texts(), QStringList{QStringLiteral("Save settings for all channels ?")});
    for (int n = 0; n < MaxChannels; ++n)
        EXPECT_EQ(w.panel().image().slot(n).nameText(), n < 5 ? "All      " : "") << n;
}

TEST(EditorWindow, RecordingAndAveragingFollowTheTypesAndTheFirmware)
{
    // The first FeatOutputs row shows averaging offered only when the firmware features allow it,
    // while recording follows the input types and the kind.
    const struct {
        int kind;
        FirmwareFeatures features;
        int inactiveChannel;  // channel index with type 0
        bool recordable;      // that channel can be recorded
        bool averaging;
    } cases[] = {
        {0, AllFeatures, 2, false, true}, {0, FeatOutputs, 2, false, false},
        {2, AllFeatures, 2, true, true},  // every channel of kind 2 measures
        {3, AllFeatures, 4, true, true},  // the supply channel of kind 3 measures
        {3, AllFeatures, 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " channel " << c.inactiveChannel);
        WindowUnderTest w;
        w.pick("cbTypUrzadzenia", c.kind);
        ConfigImage& image = w.panel().image();
        image.setFeatures(c.features);
        for (int n = 0; n < MaxChannels; ++n)
            image.slot(n).inputType = n == c.inactiveChannel ? 0 : 1;
        // Every bit starts set, so any unchecked box after the read comes from the editor's rules
        // and not from the image.
        image.logger().activeMask = 0xFF;
        image.logger().averagingMask = 0xFF;
        w.panel().editor().configurationRead();
        EXPECT_EQ(Box(w, "AktKan", c.inactiveChannel)->isEnabled(), c.recordable);
        EXPECT_EQ(Box(w, "AktKan", c.inactiveChannel)->isChecked(), c.recordable);
        EXPECT_EQ(Box(w, "UsrKan", 0)->isEnabled(), c.averaging);
        EXPECT_EQ(Box(w, "UsrKan", 0)->isChecked(), c.averaging);
        // Recording switched off: averaging goes with it.
        Box(w, "AktKan", 0)->click();
        EXPECT_FALSE(Box(w, "UsrKan", 0)->isEnabled());
        EXPECT_FALSE(Box(w, "UsrKan", 0)->isChecked());
        w.panel().op().applyEditor();
        const int count = image.channelCount();
        const int channels = (1 << count) - 1;
        // With a count of four and channel 2 not recordable, 0b1111 & ~1 & ~0b100 gives 0b1010, so
        // channel 0 drops because it was clicked off and channel 2 because it cannot record.
        const int recorded = channels & ~1 & ~(c.recordable ? 0 : 1 << c.inactiveChannel);
        EXPECT_EQ(image.logger().activeMask, recorded);
        EXPECT_EQ(image.logger().averagingMask, c.averaging ? recorded : 0);
    }
}

TEST(EditorWindow, LeavingAnIncompleteFieldIsRefused)
{
    WindowUnderTest w;
    w.pick("cbTypUrzadzenia", 6);
    PickType(w, "0-20 mA");
    // The panel must be the active window, or the focus checks below cannot hold.
    w.panel().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.panel()));
    const QString refusal = QStringLiteral("Invalid input value.\r\nUse escape key to abandon changes.");
    for (const char* name : {"Threshold2", "ExtHigh", "Output1OpenDelay"}) {
        SCOPED_TRACE(name);
        w.prompter().boxes.clear();
        MaskedEdit* edit = Masked(w, name);
        w.click(name);
        edit->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(edit->hasFocus());
        const QString entered = edit->displayText();
        // Removing the last character leaves the mask incomplete, which is the state that leaving
        // the field has to refuse.
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_Backspace);
        ASSERT_FALSE(edit->isComplete());

        // Tab brings up the refusal message and keeps the focus; Escape restores the text seen at
        // focus, after which Tab leaves without a second box.
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(w.prompter().texts(), QStringList{refusal});
        EXPECT_TRUE(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_EQ(edit->displayText(), entered);
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_FALSE(edit->hasFocus());
        EXPECT_EQ(w.prompter().boxes.size(), 1u);
    }
}

}  // namespace

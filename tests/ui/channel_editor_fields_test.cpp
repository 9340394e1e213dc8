// How the editor fields show a channel: formats, masks, setups and limits.
#include "tests/ui/editor_rig.h"

#include "ui/edit_mask.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace pravik;
using pravik::test::EditorRig;

namespace {

// True when a text fills exactly the non-literal positions of a mask such as
// "#000,0;0;_": a digit where '0' stands, a digit or sign where '#' stands.
bool Fits(const QString& mask, const QString& text)
{
    // Only the section before the first ';' is matched; the sections after it are not checked.
    const QString body = mask.section(QLatin1Char(';'), 0, 0);
    qsizetype next = 0;
    // Each '0' or '#' takes one character of text in order, and literals such as ',' take none. So
    // "#000,0" takes five characters: "+1234" fits, but "+123,4" fails on the comma.
    for (const QChar m : body) {
        if (m != QLatin1Char('0') && m != QLatin1Char('#'))
            continue;
        if (next >= text.size())
            return false;
        const QChar c = text[next++];
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digit && !(m == QLatin1Char('#') && (c == QLatin1Char('+') || c == QLatin1Char('-'))))
            return false;
    }
    // Leftover text fails here, so text that is too long is rejected as well as text that is too
    // short.
    return next == text.size();
}

// Every masked field of the editor and the pages holds a text its mask takes,
// and every list shows one of its items or none.
void ExpectConsistent(const EditorFields& f, const LoggerFields& p, const std::string& where)
{
    SCOPED_TRACE(where);
    const std::pair<const char*, const MaskedField*> masked[] = {
        {"KanalLow", &f.kanalLow},
        {"KanalHigh", &f.kanalHigh},
        {"ExtLowBias", &f.extLowBias},
        {"ExtHigh", &f.extHigh},
        {"Threshold1", &f.threshold1},
        {"Hysteresis1", &f.hysteresis1},
        {"Threshold2", &f.threshold2},
        {"Hysteresis2", &f.hysteresis2},
        {"Output1CloseDelay", &p.output1CloseDelay},
        {"Output2OpenHoldTime", &p.output2OpenHoldTime},
    };
    for (const auto& [name, field] : masked)
        EXPECT_TRUE(Fits(field->mask, field->text))
            << name << ": \"" << field->text.toStdString() << "\" in " << field->mask.toStdString();
    // Each list is paired with its item count. Index -1 means nothing is selected, so -1 through
    // count-1 pass. The input type list's count is read from the fields, since it differs between
    // kinds.
    const std::pair<const ListField*, int> lists[] = {
        {&f.typWejscia, static_cast<int>(f.typWejsciaItems.size())},
        {&f.przecinek, 4},
        {&f.cbJednostka, 2},
        {&f.cbPodlaczenieRTD, 2},
        {&f.alarm1Mode, 2},
        {&f.cbal1src[7], 5},
        {&p.zezwolenie, 3},
        {&p.okresCzas, 8},
        {&p.jezykYXP, 5},
    };
    for (const auto& [list, items] : lists)
        EXPECT_TRUE(list->index >= -1 && list->index < items) << list->index << " of " << items;
    EXPECT_TRUE(f.filtr >= 0 && f.filtr <= 5);
    EXPECT_TRUE(f.nazwaKanalu.text.size() <= 9 && f.jednostka.text.size() <= 4);
    EXPECT_TRUE(p.jasnosc >= 0 && p.jasnosc <= 100);
}

// Every field of a record set from one register value: bytes take its low
// byte, 16-bit fields the whole word.
void Fill(ChannelSettings& c, std::uint16_t word)
{
    // memset gives every byte of the record, multi-byte fields included, the low byte. The signed
    // 16-bit fields are then overwritten with the whole word so they also see the high byte:
    // 0x8000 leaves the bytes at 0x00 but makes lowValue -32768. memset needs a record without
    // constructors or virtual members.
    const auto byte = static_cast<std::uint8_t>(word & 0xFF);
    const auto value = static_cast<std::int16_t>(word);
    std::memset(&c, byte, sizeof c);
    c.lowValue = c.highValue = c.extLowBias = c.extHigh = value;
    c.threshold1 = c.hysteresis1 = c.threshold2 = c.hysteresis2 = c.sensorBias = value;
}

void Fill(LoggerSettings& l, std::uint16_t word)
{
    const auto byte = static_cast<std::uint8_t>(word & 0xFF);
    std::memset(&l, byte, sizeof l);
    // The eight output timing fields take the whole word, while every other byte holds its low
    // byte; 0xFFFF fills those bytes with 0xFF.
    l.output1CloseDelay = l.output1OpenDelay = l.output1ClosedHoldTime = l.output1OpenHoldTime = word;
    l.output2CloseDelay = l.output2OpenDelay = l.output2ClosedHoldTime = l.output2OpenHoldTime = word;
}

// Binds the editor to a channel as the channel number would.
void Show(EditorRig& rig, int channel)
{
    // The change handler takes no argument, so the number must already be in the field when it
    // runs.
    rig.fields.nrKanalu.value = channel;
    rig.editor.NrKanaluChange();
}

}  // namespace

TEST(ChannelEditorFields, ChannelsShowInTheFormatOfTheirKindAndInput)
{
    const QString degrees = QString::fromLatin1(DegreesCelsius);
    const struct {
        DeviceKind kind;
        int type;
        int channel;
        int shownType;
        const char* extLow;
        const char* extLowMask;
        const char* extHigh;  // nullptr: hidden
        QString unit;
        int decimalPoint;
        bool decimalPointEnabled;
    } cases[] = {
        {0, 1, 1, 1, "012", "0,00;0;_", "034", "mA", 2, true},
        {14, 2, 4, 2, "012", "0,00;0;_", "034", "mA", 2, true},
        {1, 1, 1, 1, "+12", "#0,0;0;_", nullptr, degrees, 1, false},
        {16, 1, 1, 1, "012", "00,0;0;_", "034", "mA", 2, true},
        {16, 3, 1, 3, "-005", "#000;0;_", nullptr, "", 0, false},
        {19, 5, 2, 5, "-005", "#00,0;0;_", nullptr, "", 1, false},
        {19, 0, 1, 0, "000", "0,00;0;_", "000", "", 1, true},  // inactive: the type only
        {2, 1, 1, 1, "+12", "#0,0;0;_", nullptr, degrees, 1, false},
        {2, 0, 3, 2, "+0012", "#00,00;0;_", "+0034", "mA", 2, true},
        {2, 0, 5, 3, "000", "0,00;0;_", nullptr, "V", 2, false},
        {3, 2, 2, 2, "012", "0,00;0;_", "034", "mA", 2, true},
        {3, 0, 5, 3, "000", "0,00;0;_", nullptr, "V", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int{c.kind} << " channel " << c.channel);
        EditorRig rig(c.kind);
        rig.answer = false;
        // Every slot gets the same settings, so whichever slot the channel number selects shows
        // them.
        for (int n = 0; n < MaxChannels; ++n) {
            ChannelSettings& s = rig.image.slot(n);
            s.inputType = static_cast<std::uint8_t>(c.type);
            s.setUnit("mA");
            s.decimalPoint = 2;
            s.lowValue = -50;
            s.extLowBias = 12;
            s.extHigh = 34;
            s.sensorBias = -5;
            s.temperatureUnit = 1;
            s.rtdConnection = 2;
        }
        Show(rig, c.channel);
        const EditorFields& f = rig.fields;
        EXPECT_EQ(f.typWejscia.index, c.shownType);
        EXPECT_EQ(f.extLowBias.text, QString::fromLatin1(c.extLow));
        EXPECT_EQ(f.extLowBias.mask, QString::fromLatin1(c.extLowMask));
        EXPECT_EQ(f.extHigh.visible, c.extHigh != nullptr);
        if (c.extHigh) {
            EXPECT_EQ(f.extHigh.text, QString::fromLatin1(c.extHigh));
        }
        EXPECT_EQ(f.jednostka.text, c.unit);
        EXPECT_EQ(f.przecinek.index, c.decimalPoint);
        EXPECT_EQ(f.przecinek.enabled, c.decimalPointEnabled);
        EXPECT_EQ(f.kanalLow.text, QStringLiteral("-0050"));
        EXPECT_EQ(f.kanalHigh.text, QStringLiteral("+1000"));
        // Only kinds 16 and above with type 3 or 5 show the temperature unit list, and the stored
        // temperatureUnit 1 must appear as index 1.
        const bool temperature = c.kind >= 16 && (c.type == 3 || c.type == 5);
        EXPECT_EQ(f.cbJednostka.visible, temperature);
        if (temperature) {
            EXPECT_EQ(f.cbJednostka.index, 1);
        }
        EXPECT_EQ(f.cbPodlaczenieRTD.visible, c.kind == 19 && c.type == 5);
        if (c.kind == 19 && c.type == 5) {
            EXPECT_EQ(f.cbPodlaczenieRTD.index, 1);  // 2-wire
        }
        ExpectConsistent(f, rig.pages, "");
    }
}

TEST(ChannelEditorFields, DecimalPointMovesTheCommaNotTheDigits)
{
    EditorRig rig(0);
    rig.fields.kanalHigh.text = QStringLiteral("+1234");  // typed as +123,4
    rig.editor.ApplyEditor(1);
    // The digits are stored without the comma, so "+1234" becomes 1234 wherever the comma is
    // shown.
    EXPECT_EQ(int{rig.image.slot(0).highValue}, 1234);

    rig.fields.przecinek.index = 2;
    rig.editor.PrzecinekChange();
    for (const MaskedField* f : {&rig.fields.kanalLow, &rig.fields.kanalHigh, &rig.fields.threshold1,
                                 &rig.fields.hysteresis1, &rig.fields.threshold2, &rig.fields.hysteresis2})
        EXPECT_EQ(f->mask, QStringLiteral("#00,00;0;_"));
    EXPECT_EQ(rig.fields.extHigh.mask, QStringLiteral("0,00;0;_"));  // only kind 2 moves the extensions
    EXPECT_EQ(rig.fields.kanalHigh.text, QStringLiteral("+1234"));
    // displayFromText inserts the mask's literals into the raw text: "+1234" under "#00,00" shows
    // as "+12,34".
    EXPECT_EQ(EditMask(rig.fields.kanalHigh.mask).displayFromText(rig.fields.kanalHigh.text),
              QStringLiteral("+12,34"));
    // Applying again keeps 1234 and stores only the new decimal point, so moving the comma never
    // rescales the value.
    rig.editor.ApplyEditor(1);
    EXPECT_EQ(int{rig.image.slot(0).highValue}, 1234);
    EXPECT_EQ(rig.image.slot(0).decimalPoint, 2);

    // On kind 2 channel 3 the extensions follow the decimal point too.
    EditorRig kind2(2);
    Show(kind2, 3);
    kind2.fields.przecinek.index = 3;
    kind2.editor.PrzecinekChange();
    // Index 3 gives the extension masks three digits after the comma on this channel.
    EXPECT_EQ(kind2.fields.extLowBias.mask, QStringLiteral("#0,000;0;_"));
    EXPECT_EQ(kind2.fields.extHigh.mask, QStringLiteral("#0,000;0;_"));
}

TEST(ChannelEditorFields, TypedValuesStopAtTheirLimits)
{
    const struct {
        DeviceKind kind;
        int type;  // -1: the channel's own
        int channel;
        NumberField field;
        const char* typed;
        const char* shown;
    } cases[] = {
        {0, -1, 1, NumberField::KanalHigh, "", "+9999"},  // emptied
        {6, -1, 1, NumberField::Threshold2, "+", "+9999"},
        {0, -1, 1, NumberField::KanalLow, "-9999", "-9999"},
        {16, 3, 1, NumberField::ExtLowBias, "+450", "+299"},  // tc - K
        {16, 3, 1, NumberField::ExtLowBias, "-500", "-299"},
        {16, 1, 1, NumberField::ExtLowBias, "100", "099"},  // 80 mV: 09,9 fills the field
        {18, 1, 1, NumberField::ExtLowBias, "400", "399"},
        {18, 3, 1, NumberField::ExtLowBias, "400", "399"},  // a voltage type too
        {2, -1, 3, NumberField::ExtLowBias, "+9999", "+9999"},
        {2, -1, 3, NumberField::ExtHigh, "+9999", "+9999"},
        {2, -1, 1, NumberField::ExtLowBias, "+100", "+99"},
        {2, -1, 1, NumberField::ExtLowBias, "-100", "-99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int{c.kind} << " \"" << c.typed << '"');
        EditorRig rig(c.kind);
        Show(rig, c.channel);
        if (c.type >= 0) {
            rig.fields.typWejscia.index = c.type;
            rig.editor.TypWejsciaChange();
        }
        // Any NumberField not named in the chain falls through to threshold2.
        MaskedField& field = c.field == NumberField::ExtLowBias  ? rig.fields.extLowBias
                             : c.field == NumberField::ExtHigh   ? rig.fields.extHigh
                             : c.field == NumberField::KanalLow  ? rig.fields.kanalLow
                             : c.field == NumberField::KanalHigh ? rig.fields.kanalHigh
                                                                 : rig.fields.threshold2;
        // The text is written as if typed, and the handler clamps it in place. On kind 16 type 3,
        // "+450" comes back "+299", and an emptied high value comes back as the maximum "+9999".
        field.text = QString::fromLatin1(c.typed);
        rig.editor.NumberChange(c.field);
        EXPECT_EQ(field.text, QString::fromLatin1(c.shown));
    }
}

TEST(ChannelEditorFields, TypeSelectionArrangesTheFields)
{
    // PT 100 on kind 1: degrees C and one decimal, fixed; no upper extension.
    EditorRig rig(1);
    rig.fields.typWejscia.index = 1;
    rig.editor.TypWejsciaChange();
    // Selecting a type writes it into slot 0 at once, without ApplyEditor.
    EXPECT_EQ(rig.image.slot(0).inputType, 1);
    EXPECT_EQ(rig.fields.jednostka.text, QString::fromLatin1(DegreesCelsius));
    EXPECT_FALSE(rig.fields.jednostka.enabled);
    EXPECT_EQ(rig.fields.przecinek.index, 1);
    EXPECT_FALSE(rig.fields.przecinek.enabled);
    EXPECT_FALSE(rig.fields.extHigh.visible);
    EXPECT_EQ(rig.fields.extLowBias.label, QStringLiteral("Bias:"));
    EXPECT_TRUE(rig.fields.grpInputOptionsEnabled);

    // Back to inactive: the options are locked.
    rig.fields.typWejscia.index = 0;
    rig.editor.TypWejsciaChange();
    EXPECT_FALSE(rig.fields.grpInputOptionsEnabled);

    // Kind 2 channel 5 is the supply voltage whatever was stored.
    EditorRig kind2(2);
    Show(kind2, 5);
    EXPECT_EQ(kind2.fields.typWejscia.index, 3);
    EXPECT_FALSE(kind2.fields.typWejscia.enabled);
    EXPECT_EQ(kind2.fields.typWejsciaItems.size(), 4u);
    EXPECT_EQ(kind2.fields.jednostka.text, QStringLiteral("V"));
    EXPECT_FALSE(kind2.fields.extLowBias.visible || kind2.fields.extHigh.visible);
}

TEST(ChannelEditorFields, UnitShowsAndStoresTheDegreeSign)
{
    const struct {
        const char* typed;
        QString shown;
        int caret;
    } cases[] = {
        {"`C", QStringLiteral("\u00B0C"), 1},
        {"a`b`", QStringLiteral("a\u00B0b\u00B0"), 4},
        {"mA", QStringLiteral("mA"), -1},
    };
    for (const auto& c : cases) {
        EditorRig rig(0);
        rig.fields.jednostka.text = QString::fromLatin1(c.typed);
        // Each backtick becomes the degree sign. The caret lands after the last replaced
        // character: 1 for "`C" and 4 for "a`b`". It is -1 when nothing was replaced.
        rig.editor.JednostkaChange();
        EXPECT_EQ(rig.fields.jednostka.text, c.shown) << c.typed;
        EXPECT_EQ(rig.editor.jednostkaCaret(), c.caret) << c.typed;
    }

    EditorRig rig(0);
    rig.fields.jednostka.text = QStringLiteral("\u00B0C");
    rig.editor.ApplyEditor(1);
    // The degree sign is stored back as a backtick, and the four-byte unit is padded with spaces;
    // showing the channel turns it into the degree sign again.
    EXPECT_EQ(std::string(rig.image.slot(0).unit, 4), "`C  ");
    rig.editor.ShowChannel(0);
    EXPECT_EQ(rig.fields.jednostka.text, QStringLiteral("\u00B0C"));
}

TEST(ChannelEditorFields, AnyRegisterValueShowsInsideTheMasks)
{
    // The signed extremes, all zeros and all ones, plus two words whose high and low bytes are
    // equal.
    const std::uint16_t words[] = {0x0000, 0x7FFF, 0x8000, 0xFFFF, 0x2020, 0xC8C8};
    for (int k = 0; k < KindCount; ++k) {
        const auto kind = static_cast<DeviceKind>(k);
        for (const std::uint16_t word : words) {
            EditorRig rig(kind);
            rig.answer = false;
            // All ChannelSlots slots are filled, not only the MaxChannels shown, so every slot the
            // editor reads holds the test word.
            for (int s = 0; s < ChannelSlots; ++s)
                Fill(rig.image.slot(s), word);
            Fill(rig.image.logger(), word);
            const std::string where = "kind " + std::to_string(k) + " word " + std::to_string(word);

            // Each step that reloads the fields is followed by a check, so a failure names the
            // step that produced the out-of-range text.
            rig.editor.configurationRead();
            ExpectConsistent(rig.fields, rig.pages, where + " read");
            rig.editor.ApplyInputType();
            ExpectConsistent(rig.fields, rig.pages, where + " type applied");
            for (int n = 1; n <= MaxChannels; ++n) {
                Show(rig, n);
                ExpectConsistent(rig.fields, rig.pages, where + " channel " + std::to_string(n));
            }
            // Only kinds without a fixed layout can switch to the all-channels mode; the test then
            // returns to single mode and checks again.
            if (!IsFixedLayoutKind(kind)) {
                rig.editor.setMode(ModeAll);
                rig.editor.TypWejsciaChange();
                ExpectConsistent(rig.fields, rig.pages, where + " all channels");
                rig.editor.setMode(ModeSingle);
                ExpectConsistent(rig.fields, rig.pages, where + " single again");
            }
            // Reads the output times in their other form and redraws the device page, so the
            // timing masks are checked that way too.
            rig.editor.outputTimesRead(false);
            rig.editor.showDeviceSettings();
            ExpectConsistent(rig.fields, rig.pages, where + " three-digit times");
            // Applying to the current channel writes the page fields back into the image, which
            // the checks below compare with the filled byte.
            rig.editor.ApplyEditor(rig.image.currentChannel());
            // A period the lists cannot show, and a brightness step the spin
            // box cannot show, go back as they came.
            EXPECT_EQ(rig.image.logger().periodCode, word & 0xFF);
            EXPECT_EQ(rig.image.logger().brightnessStep, word & 0xFF);
        }
    }
}

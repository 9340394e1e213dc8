// The device-wide settings: gathered from the pages into LoggerSettings when
// the editor stores, and shown on the pages after a read or a file load.
#include "ui/editor/channel_editor.h"

#include "ui/editor/field_text.h"

#include <algorithm>
#include <array>

namespace pravik {

namespace {

// These counts bound ShownIndex in showDeviceSettings. A stored period index of 8 or more shows no
// selection, and gatherLoggerSettings then keeps the stored index.
constexpr std::size_t PeriodItems = 8;        // 1, 2, 5, 10, 15, 20, 30, 60
constexpr std::size_t PeriodUnits = 2;        // sec., min.
constexpr std::size_t OutputSourceItems = 5;  // inact., AL1, AL2, AL1 or AL2, AL1 and AL2
// A box percent is taken as RoundedPercent(percent) / 5, so 75 becomes step 15. Showing divides
// the box's percent by 5 the same way.
constexpr int PercentPerStep = 5;             // brightness and contrast

// The field's number, with anything below 0 raised to 0 so the cast cannot wrap. Text that is not
// a number gives 0, as NumberOf does.
std::uint16_t TimeOf(const MaskedField& field)
{
    return static_cast<std::uint16_t>(std::max<int>(NumberOf(field.text), 0));
}

// The eight output times, in the same order in the record and on the page.
using Times = std::array<std::uint16_t, 8>;

// Index i here, in SetTimes and in TimeFields must name the same time, since the gather and show
// loops pair them by index alone.
Times TimesOf(const LoggerSettings& l)
{
    return {l.output1CloseDelay, l.output1OpenDelay, l.output1ClosedHoldTime, l.output1OpenHoldTime,
            l.output2CloseDelay, l.output2OpenDelay, l.output2ClosedHoldTime, l.output2OpenHoldTime};
}

void SetTimes(LoggerSettings& l, const Times& t)
{
    l.output1CloseDelay = t[0];
    l.output1OpenDelay = t[1];
    l.output1ClosedHoldTime = t[2];
    l.output1OpenHoldTime = t[3];
    l.output2CloseDelay = t[4];
    l.output2OpenDelay = t[5];
    l.output2ClosedHoldTime = t[6];
    l.output2OpenHoldTime = t[7];
}

std::array<MaskedField*, 8> TimeFields(LoggerFields& p)
{
    return {&p.output1CloseDelay, &p.output1OpenDelay, &p.output1CloseHoldTime, &p.output1OpenHoldTime,
            &p.output2CloseDelay, &p.output2OpenDelay, &p.output2CloseHoldTime, &p.output2OpenHoldTime};
}

// Only the three-digit mask gives Unsigned3. Any other mask, the four-digit one included, formats
// with four digits.
ValueFormat TimeFormat(const MaskedField& field)
{
    return field.mask == FromLatin1(MaskOutputTime3) ? ValueFormat::Unsigned3 : ValueFormat::Unsigned4;
}

}  // namespace

// Writes the pages into the image's logger record and the channels' output sources. A list without
// a selection keeps the stored value, and a number still showing what was put there stores the
// value it stands for.
void ChannelEditor::gatherLoggerSettings()
{
    LoggerSettings& l = m_image.logger();
    const LoggerFields& p = m_pages;
    l.deviceKind = m_image.kind();
    std::uint8_t active = 0;
    std::uint8_t averaged = 0;
    // Only the kind's channels() contribute. Since both masks start at 0, bits of higher channels
    // are cleared; for example, channels 0 and 2 checked give 0b101.
    for (int n = 0; n < channels(); ++n) {
        const auto i = static_cast<std::size_t>(n);
        active |= m_fields.aktKan[i].checked ? 1u << n : 0u;
        averaged |= m_fields.usrKan[i].checked ? 1u << n : 0u;
        ChannelSettings& c = m_image.slot(n);
        c.output1Source = SelectionOr(m_fields.cbal1src[i].index, c.output1Source);
        c.output2Source = SelectionOr(m_fields.cbal2src[i].index, c.output2Source);
    }
    // Lists without a selection keep what the image holds.
    l.activeMask = active;
    l.averagingMask = averaged;
    l.recordingMode = SelectionOr(p.trybRej.index, l.recordingMode);
    l.trigger = SelectionOr(p.zezwolenie.index, l.trigger);
    // Index and unit are set together. A list without a selection gives the stored part, so
    // picking a unit while no period shows keeps the old period.
    l.setPeriod(p.okresCzas.index >= 0 ? p.okresCzas.index : l.periodIndex(),
                p.okresJednostka.index >= 0 ? p.okresJednostka.index : l.periodUnit());
    if (p.podswietl.index >= 0)
        l.setBacklight(p.podswietl.index);
    if (p.jezykYXP.index >= 0)
        l.setDeviceLanguage(p.jezykYXP.index);
    // A step the spin boxes cannot show (above 20) goes back as it came
    // while its box still shows 100.
    const auto step = [](const std::optional<ShownValue>& shown, int percent) {
        return static_cast<std::uint8_t>(Untouched(shown, RoundedPercent(percent) / PercentPerStep));
    };
    // Suppose a stored step's percent was clipped to 100, so the box shows 100 and shown is 20. A
    // box still at 100 gives back the stored step, while 95 gives 19.
    l.brightnessStep = step(m_shownBrightness, p.jasnosc);
    l.contrastStep = step(m_shownContrast, p.kontrast);
    l.output1Mode = SelectionOr(p.output1Mode.index, l.output1Mode);
    l.output1Function = SelectionOr(p.output1Funct.index, l.output1Function);
    l.output2Mode = SelectionOr(p.output2Mode.index, l.output2Mode);
    l.output2Function = SelectionOr(p.output2Funct.index, l.output2Function);
    Times times{};
    const auto fields = TimeFields(m_pages);
    for (std::size_t i = 0; i < times.size(); ++i)
        times[i] = static_cast<std::uint16_t>(Untouched(m_shownTimes[i], TimeOf(*fields[i])));
    SetTimes(l, times);
}

// The reverse of gatherLoggerSettings. Alongside each clipped or formatted number it records a
// ShownValue, so an untouched field stores the original value again.
void ChannelEditor::showDeviceSettings()
{
    const LoggerSettings& l = m_image.logger();
    LoggerFields& p = m_pages;
    for (int n = 0; n < MaxChannels; ++n) {
        const auto i = static_cast<std::size_t>(n);
        // Bit n of each mask checks channel n's box. This runs for all MaxChannels boxes, not only
        // the kind's channels.
        m_fields.aktKan[i].checked = (l.activeMask >> n & 1) != 0;
        m_fields.usrKan[i].checked = (l.averagingMask >> n & 1) != 0;
        const ChannelSettings& c = m_image.slot(n);
        m_fields.cbal1src[i].index = ShownIndex(c.output1Source, OutputSourceItems);
        m_fields.cbal2src[i].index = ShownIndex(c.output2Source, OutputSourceItems);
    }
    // The second arguments are the lists' item counts. A stored value beyond them shows no
    // selection, which gather then keeps.
    p.trybRej.index = ShownIndex(l.recordingMode, 2);
    p.zezwolenie.index = ShownIndex(l.trigger, 3);
    p.okresCzas.index = ShownIndex(l.periodIndex(), PeriodItems);
    p.okresJednostka.index = ShownIndex(l.periodUnit(), PeriodUnits);
    p.podswietl.index = ShownIndex(l.backlight(), 2);
    p.jezykYXP.index = ShownIndex(l.deviceLanguage(), 5);
    p.jasnosc = std::min(l.brightnessPercent(), 100);
    p.kontrast = std::min(l.contrastPercent(), 100);
    // shown is the step the box will give back, and value is the stored step. These differ only
    // when the percent was clipped to 100.
    m_shownBrightness = ShownValue{p.jasnosc / PercentPerStep, l.brightnessStep};
    m_shownContrast = ShownValue{p.kontrast / PercentPerStep, l.contrastStep};
    p.output1Mode.index = ShownIndex(l.output1Mode, 3);
    p.output1Funct.index = ShownIndex(l.output1Function, 2);
    p.output2Mode.index = ShownIndex(l.output2Mode, 3);
    p.output2Funct.index = ShownIndex(l.output2Function, 2);
    const Times times = TimesOf(l);
    const auto fields = TimeFields(p);
    for (std::size_t i = 0; i < times.size(); ++i) {
        // The shown number is read back from the formatted field. It can differ from the stored
        // time when the mask's digits cannot hold that time.
        fields[i]->text = TextOf(times[i], TimeFormat(*fields[i]));
        m_shownTimes[i] = ShownValue{TimeOf(*fields[i]), times[i]};
    }
}

// Drops each ShownValue whose field no longer holds its shown number. After that the field stores
// its own number, even if the user later returns it to the shown one.
void ChannelEditor::fieldEdited()
{
    const auto forget = [](std::optional<ShownValue>& shown, int number) {
        if (shown && shown->shown != number)
            shown.reset();
    };
    for (const NumberField field :
         {NumberField::KanalLow, NumberField::KanalHigh, NumberField::Threshold1, NumberField::Hysteresis1,
          NumberField::Threshold2, NumberField::Hysteresis2, NumberField::ExtHigh, NumberField::ExtLowBias})
        forget(m_shownNumbers[static_cast<std::size_t>(field)], NumberOf(numberField(field).text));
    forget(m_shownFilter, m_fields.filtr);
    forget(m_shownBrightness, RoundedPercent(m_pages.jasnosc) / PercentPerStep);
    forget(m_shownContrast, RoundedPercent(m_pages.kontrast) / PercentPerStep);
    const auto fields = TimeFields(m_pages);
    for (std::size_t i = 0; i < fields.size(); ++i)
        forget(m_shownTimes[i], TimeOf(*fields[i]));
}

void ChannelEditor::outputTimesRead(bool fourDigits)
{
    const QString mask = FromLatin1(fourDigits ? MaskOutputTime4 : MaskOutputTime3);
    const auto fields = TimeFields(m_pages);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        MaskedField& field = *fields[i];
        // The number is taken before the mask changes, to tell whether the field still held what
        // it was shown.
        const int before = TimeOf(field);
        field.mask = mask;
        // The field's number is formatted again for the new mask.
        field.text = TextOf(NumberOf(field.text), TimeFormat(field));
        // Fewer digits may show a nearer number for the same value.
        if (m_shownTimes[i] && m_shownTimes[i]->shown == before)
            m_shownTimes[i]->shown = TimeOf(field);
    }
    // showPages then clears the output time tooltips.
    m_pages.outputTimeHints = false;
}

// Sets the eight times to zero with four digits and forgets their ShownValues, so the zeros are
// stored. It also selects the first item in the output lists and in every channel's source lists.
void ChannelEditor::resetOutputs()
{
    for (MaskedField* field : TimeFields(m_pages))
        *field = MaskedField{.text = QStringLiteral("0000"), .mask = FromLatin1(MaskOutputTime4)};
    m_shownTimes = {};
    m_pages.outputTimeHints = true;
    m_pages.output1Mode.index = 0;
    m_pages.output1Funct.index = 0;
    m_pages.output2Mode.index = 0;
    m_pages.output2Funct.index = 0;
    for (int n = 0; n < MaxChannels; ++n) {
        m_fields.cbal1src[static_cast<std::size_t>(n)].index = 0;
        m_fields.cbal2src[static_cast<std::size_t>(n)].index = 0;
    }
}

}  // namespace pravik

// Moving one channel between its slot and the editor fields, and arranging
// the fields for the channel's input.
#include "ui/editor/channel_editor.h"

#include "model/input_limits.h"
#include "ui/editor/field_text.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

namespace pravik {

namespace {

constexpr std::size_t DecimalPointItems = 4;  // "0", "0,0", "0,00", "0,000"
constexpr std::size_t TwoItems = 2;           // alarm modes, degrees C/F, 3-/2-wire
constexpr int MaxFilter = 5;                  // the filter field's largest value

// Listed in enumerator order, so static_cast<std::size_t>(field) indexes both this table's
// companions and m_shownNumbers.
constexpr NumberField AllNumberFields[] = {
    NumberField::KanalLow,   NumberField::KanalHigh,   NumberField::Threshold1, NumberField::Hysteresis1,
    NumberField::Threshold2, NumberField::Hysteresis2, NumberField::ExtHigh,    NumberField::ExtLowBias,
};

// All four parts are copied even when the setup hides the field, so a hidden field still carries
// that setup's mask and text.
void SetExtension(MaskedField& field, const ExtensionSetup& setup)
{
    field.visible = setup.visible;
    field.mask = FromLatin1(setup.mask);
    field.text = FromLatin1(setup.text);
    field.label = FromLatin1(setup.label);
}

}  // namespace

// ExtLowBias falls through to the final return, which also catches any out-of-range enumerator, so
// a field reference is returned for every input.
MaskedField& ChannelEditor::numberField(NumberField field)
{
    switch (field) {
    case NumberField::KanalLow:
        return m_fields.kanalLow;
    case NumberField::KanalHigh:
        return m_fields.kanalHigh;
    case NumberField::Threshold1:
        return m_fields.threshold1;
    case NumberField::Hysteresis1:
        return m_fields.hysteresis1;
    case NumberField::Threshold2:
        return m_fields.threshold2;
    case NumberField::Hysteresis2:
        return m_fields.hysteresis2;
    case NumberField::ExtHigh:
        return m_fields.extHigh;
    case NumberField::ExtLowBias:
        break;
    }
    return m_fields.extLowBias;
}

void ChannelEditor::limitField(NumberField field)
{
    // The two extension fields have their own limits; the six range fields share
    // LimitedField::Range.
    const LimitedField limited = field == NumberField::ExtHigh      ? LimitedField::ExtHigh
                                 : field == NumberField::ExtLowBias ? LimitedField::ExtLowBias
                                                                    : LimitedField::Range;
    const DeviceKind kind = m_image.kind();
    // The limits depend on the category of the selected type and the current channel, so they are
    // meaningful only after the editor is bound.
    const LimitContext context{kind, InputCategory(kind, m_fields.typWejscia.index),
                               m_image.currentChannel()};
    MaskedField& target = numberField(field);
    // When LimitReplacement yields a text it is refitted to the field's mask; otherwise the typed
    // text stays.
    if (const auto replacement = LimitReplacement(limited, context, ToLatin1(target.text)))
        target.text = FilledToMask(FromLatin1(*replacement), target.mask);
}

std::int16_t ChannelEditor::storedNumber(NumberField field)
{
    const int number = NumberOf(numberField(field).text);
    // Untouched chooses between the parsed text and the pair remembered for this field when the
    // channel was shown.
    return static_cast<std::int16_t>(Untouched(m_shownNumbers[static_cast<std::size_t>(field)], number));
}

void ChannelEditor::NumberChange(NumberField field)
{
    // Limits run first, so fieldEdited judges the limited text, not the typed one.
    limitField(field);
    fieldEdited();
}

void ChannelEditor::JednostkaChange()
{
    const UnitEdit edit = ReplaceBackquotes(m_fields.jednostka.text);
    m_fields.jednostka.text = edit.text;
    // Kept for the window, which places the caret from jednostkaCaret(); -1 when no
    // StoredDegreeSign was typed.
    m_unitCaret = edit.caret;
}

UnitEdit ReplaceBackquotes(const QString& text)
{
    UnitEdit edit{text, -1};
    // One character replaces one, so positions do not move: for "`C `F" the marks at 0 and 3 are
    // replaced and the caret ends at 4.
    for (qsizetype i = 0; i < edit.text.size(); ++i) {
        if (edit.text[i] == QLatin1Char(StoredDegreeSign)) {
            edit.text[i] = QChar(0xB0);
            edit.caret = static_cast<int>(i + 1);
        }
    }
    return edit;
}

void ChannelEditor::applySetup(const InputSetup& setup)
{
    EditorFields& f = m_fields;
    f.grpInputOptionsEnabled = setup.optionsEnabled;
    f.typWejscia.enabled = setup.typeEnabled;
    // An empty type list, a negative type index or a negative trigger keeps what the fields
    // already hold; every other part is overwritten.
    if (!setup.typeList.empty())
        f.typWejsciaItems = setup.typeList;
    if (setup.typeIndex >= 0)
        f.typWejscia.index = setup.typeIndex;
    f.przecinek = {setup.decimalPoint, setup.decimalPointEnabled, true};
    f.jednostka = {FromLatin1(setup.unitText), setup.unitEnabled, setup.unitVisible};
    // Both lists go back to their first item on each setup; ShowChannel then sets them from the
    // slot.
    f.cbJednostka = {0, true, setup.temperatureUnitVisible};
    f.cbPodlaczenieRTD = {0, true, setup.rtdConnectionVisible};
    SetExtension(f.extHigh, setup.extHigh);
    SetExtension(f.extLowBias, setup.extLowBias);
    if (setup.trigger >= 0)
        m_pages.zezwolenie.index = setup.trigger;
    m_pages.zezwolenie.enabled = setup.triggerEnabled;
    f.sposobKonf.enabled = setup.modeEnabled;
    // The setup can change the channel count, which in turn bounds channels() and bindChannel.
    m_image.setChannelCount(setup.channelCount);
    f.kanalHigh.label = FromLatin1(setup.highLabel);
    f.kanalLow.label = FromLatin1(setup.lowLabel);
}

void ChannelEditor::SetupInputCategory(InputCat category)
{
    // Qualified so the free function is called; unqualified, the name would find this member and
    // recurse. ApplyDecimalPoint follows because the setup may change the decimal point.
    applySetup(pravik::SetupInputCategory(m_image.kind(), category, m_image.currentChannel()));
    ApplyDecimalPoint();
}

void ChannelEditor::SetupFixedChannel(int position)
{
    applySetup(pravik::SetupFixedChannel(m_image.kind(), position));
    ApplyDecimalPoint();
}

void ChannelEditor::ApplyDecimalPoint()
{
    const QString mask = FromLatin1(MaskForDecimalPoint(m_fields.przecinek.index).mask);
    for (MaskedField* f : {&m_fields.kanalLow, &m_fields.kanalHigh, &m_fields.threshold1,
                           &m_fields.hysteresis1, &m_fields.threshold2, &m_fields.hysteresis2})
        f->mask = mask;
    const int channel = m_image.currentChannel();
    // The extension fields take the decimal-point mask only for this kind and these two channels;
    // elsewhere they keep the mask their setup gave.
    if (m_image.kind() == 2 && (channel == 3 || channel == 4)) {
        m_fields.extLowBias.mask = mask;
        m_fields.extHigh.mask = mask;
    }
}

void ChannelEditor::PrzecinekChange()
{
    ApplyDecimalPoint();
}

void ChannelEditor::ApplyInputType()
{
    const int channel = m_image.currentChannel();
    // Only slots 1..ChannelSlots store the type, and with no selection SelectionOr keeps the
    // slot's type.
    if (channel >= 1 && channel <= ChannelSlots)
        m_image.slot(channel - 1).inputType =
            SelectionOr(m_fields.typWejscia.index, m_image.slot(channel - 1).inputType);
    SetupInputCategory(InputCategory(m_image.kind(), m_fields.typWejscia.index));
    // With current channel 0 this passes -1, which only refreshes the boxes.
    ShowChannel(channel - 1);
}

void ChannelEditor::TypWejsciaChange()
{
    ApplyInputType();
}

void ChannelEditor::ShowChannel(int slot)
{
    // Refreshing the boxes may move the editor back to channel 1 when the
    // channel count shrank; that channel is shown then.
    const int channel = m_image.currentChannel();
    RefreshChannelBoxes();
    if (m_image.currentChannel() != channel)
        return;
    // Runs for any slot, including those beyond ChannelSlots, before the range check.
    applyKanRule(false);
    if (slot < 0 || slot >= ChannelSlots)
        return;

    // A copy: setDecimalPoint and the limits below still read the image, not c.
    const ChannelSettings c = m_image.slot(slot);
    const DeviceKind kind = m_image.kind();
    EditorFields& f = m_fields;
    // The value each number field is given; those the channel's input does
    // not show keep what their set-up gave them.
    std::array<std::optional<int>, std::size(AllNumberFields)> given{};
    const auto give = [&given](NumberField field, int value) {
        given[static_cast<std::size_t>(field)] = value;
    };
    const auto showExtension = [&give](MaskedField& field, NumberField which, int value, ValueFormat format) {
        field.text = TextOf(value, format);
        give(which, value);
    };
    const auto setType = [&f](int type) { f.typWejscia.index = ShownIndex(type, f.typWejsciaItems.size()); };
    // Setting the decimal point runs its handler.
    const auto setDecimalPoint = [this](int index) {
        m_fields.przecinek.index = ShownIndex(index, DecimalPointItems);
        ApplyDecimalPoint();
    };
    const QString storedUnit = Unpadded(c.unitText());
    const QString degrees = FromLatin1(DegreesCelsius);

    f.nazwaKanalu.text = Unpadded(c.nameText());
    // Each kind sets the type, unit, decimal point and the extension fields it shows; fields a
    // branch leaves alone keep what the preceding setup gave them.
    if (HasCurrentInputs(kind) || HasVoltageInputs(kind)) {
        setType(c.inputType);
        f.jednostka.text = storedUnit;
        setDecimalPoint(c.decimalPoint);
        showExtension(f.extLowBias, NumberField::ExtLowBias, c.extLowBias, ValueFormat::Unsigned3);
        showExtension(f.extHigh, NumberField::ExtHigh, c.extHigh, ValueFormat::Unsigned3);
    } else if (IsRtdKind(kind)) {
        setType(c.inputType);
        f.jednostka.text = degrees;
        setDecimalPoint(1);
        showExtension(f.extLowBias, NumberField::ExtLowBias, c.extLowBias, ValueFormat::Signed2);
    } else if (IsMillivoltTcKind(kind) || IsMillivoltRtdTcKind(kind)) {
        setType(c.inputType);
        // Taken from the index setType just chose after ShownIndex, not from the raw stored type.
        const InputCat category = InputCategory(kind, f.typWejscia.index);
        if (category == CatMillivolt) {
            f.jednostka.text = storedUnit;
            f.przecinek.enabled = true;
            setDecimalPoint(c.decimalPoint);
            showExtension(f.extLowBias, NumberField::ExtLowBias, c.extLowBias, ValueFormat::Unsigned3);
            showExtension(f.extHigh, NumberField::ExtHigh, c.extHigh, ValueFormat::Unsigned3);
        } else if (category == CatThermocouple || category == CatRtdWithUnit) {
            const bool rtd = category == CatRtdWithUnit;
            f.cbJednostka.index = ShownIndex(c.temperatureUnit, TwoItems);
            f.przecinek.enabled = false;
            setDecimalPoint(rtd ? 1 : 0);
            showExtension(f.extLowBias, NumberField::ExtLowBias, c.sensorBias, ValueFormat::Signed3);
            if (rtd)
                f.cbPodlaczenieRTD.index = ShownIndex(std::max<int>(c.rtdConnection, 1) - 1, TwoItems);
        }  // an inactive type shows the type only
    } else if (kind == 2) {
        if (slot <= 1) {
            setType(c.inputType);
            f.jednostka.text = degrees;
            setDecimalPoint(1);
            showExtension(f.extLowBias, NumberField::ExtLowBias, c.extLowBias, ValueFormat::Signed2);
        } else if (slot == 4) {
            // These channels show a fixed type, unit and decimal point whatever the slot holds.
            setType(3);
            f.jednostka.text = FromLatin1(Volts);
            setDecimalPoint(2);
        } else {
            setType(2);
            f.jednostka.text = storedUnit;
            setDecimalPoint(c.decimalPoint);
            showExtension(f.extLowBias, NumberField::ExtLowBias, c.extLowBias, ValueFormat::Signed4);
            showExtension(f.extHigh, NumberField::ExtHigh, c.extHigh, ValueFormat::Signed4);
        }
    } else if (kind == 3) {
        if (slot == 4) {
            setType(3);
            f.jednostka.text = FromLatin1(Volts);
            setDecimalPoint(2);
        } else {
            setType(c.inputType);
            f.jednostka.text = storedUnit;
            setDecimalPoint(c.decimalPoint);
            showExtension(f.extLowBias, NumberField::ExtLowBias, c.extLowBias, ValueFormat::Unsigned3);
            showExtension(f.extHigh, NumberField::ExtHigh, c.extHigh, ValueFormat::Unsigned3);
        }
    }

    f.filtr = std::clamp<int>(c.filter, 0, MaxFilter);
    // Pairs the clamped shown value with the stored one: a stored 9 shows as 5, and the pair goes
    // to Untouched in CollectChannel.
    m_shownFilter = ShownValue{f.filtr, c.filter};
    const auto showRange = [&](MaskedField& field, NumberField which, int value) {
        field.text = TextOf(value, ValueFormat::Signed4);
        give(which, value);
    };
    showRange(f.kanalLow, NumberField::KanalLow, c.lowValue);
    showRange(f.kanalHigh, NumberField::KanalHigh, c.highValue);
    f.alarm1Mode.index = ShownIndex(c.alarm1Mode, TwoItems);
    showRange(f.threshold1, NumberField::Threshold1, c.threshold1);
    showRange(f.hysteresis1, NumberField::Hysteresis1, c.hysteresis1);
    f.alarm2Mode.index = ShownIndex(c.alarm2Mode, TwoItems);
    showRange(f.threshold2, NumberField::Threshold2, c.threshold2);
    showRange(f.hysteresis2, NumberField::Hysteresis2, c.hysteresis2);

    // The limits run on every change of these fields, the program's too;
    // what a field holds then stands for the value it was given.
    for (const NumberField field : AllNumberFields) {
        // limitField may rewrite the text, so the pair records the number the field ends up
        // showing next to the value it was given.
        limitField(field);
        const auto i = static_cast<std::size_t>(field);
        // Fields not given a value this time lose any earlier pair, so a previous channel's pair
        // never applies.
        m_shownNumbers[i].reset();
        if (given[i])
            m_shownNumbers[i] = ShownValue{NumberOf(numberField(field).text), *given[i]};
    }
}

void ChannelEditor::CollectChannel(int slot, int source)
{
    // Slots outside 0..ChannelSlots-1 are ignored.
    if (slot < 0 || slot >= ChannelSlots)
        return;
    const EditorFields& f = m_fields;
    const bool copied = source >= 0 && source < ChannelSlots;
    ChannelSettings c = copied ? m_image.slot(source) : ChannelSettings{};
    // A list without a selection keeps the value of the channel the fields
    // were loaded from. The output sources belong to the output page, which
    // is gathered after the channels.
    const ChannelSettings kept = m_image.slot(copied ? source : slot);
    c.output1Source = kept.output1Source;
    c.output2Source = kept.output2Source;

    c.inputType = SelectionOr(f.typWejscia.index, kept.inputType);
    c.setName(ToLatin1(f.nazwaKanalu.text));
    c.setUnit(ToLatin1(f.jednostka.text));
    const DeviceKind kind = m_image.kind();
    // The fields are set up for the type they show.
    if (ExtLowBiasTarget(kind, InputCategory(kind, f.typWejscia.index)) == BiasTarget::SensorBias) {
        c.temperatureUnit = SelectionOr(f.cbJednostka.index, kept.temperatureUnit);
        c.sensorBias = storedNumber(NumberField::ExtLowBias);
        const int connection = f.cbPodlaczenieRTD.index;
        // Index -1 keeps the old connection; otherwise the index plus one goes through
        // SelectionOr, so index 0 stores 1 and index 1 stores 2.
        c.rtdConnection = connection < 0 ? kept.rtdConnection : SelectionOr(connection + 1, 1);
    } else {
        c.extLowBias = storedNumber(NumberField::ExtLowBias);
    }
    c.decimalPoint = SelectionOr(f.przecinek.index, kept.decimalPoint);
    // Clamped to 0..MaxFilter before Untouched compares it with the filter pair.
    c.filter = static_cast<std::uint8_t>(Untouched(m_shownFilter, std::clamp(f.filtr, 0, MaxFilter)));
    c.lowValue = storedNumber(NumberField::KanalLow);
    c.highValue = storedNumber(NumberField::KanalHigh);
    // Stored for every type, whether or not the field was visible.
    c.extHigh = storedNumber(NumberField::ExtHigh);
    c.alarm1Mode = SelectionOr(f.alarm1Mode.index, kept.alarm1Mode);
    c.threshold1 = storedNumber(NumberField::Threshold1);
    c.hysteresis1 = storedNumber(NumberField::Hysteresis1);
    c.alarm2Mode = SelectionOr(f.alarm2Mode.index, kept.alarm2Mode);
    c.threshold2 = storedNumber(NumberField::Threshold2);
    c.hysteresis2 = storedNumber(NumberField::Hysteresis2);
    // The whole slot is replaced in one assignment, output sources included from kept.
    m_image.slot(slot) = c;
}

}  // namespace pravik

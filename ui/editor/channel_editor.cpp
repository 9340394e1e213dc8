// What the editor stands for and when its fields are stored: the mode and
// channel-number handlers, the question before storing, storing, and the
// editor's part of a kind selection and of a read or load.
#include "ui/editor/channel_editor.h"

#include "localisation/translate.h"
#include "ui/editor/field_text.h"

#include <algorithm>

namespace pravik {

// Group targets are checked before the number, so a target one past AllChannelsSlot or
// SelectedChannelsSlot is never worded as a channel number; any other value is printed as given,
// with no range check.
QString ConfirmApplyQuestion(int target)
{
    QString text = Translate(QStringLiteral("Save settings for"));
    if (target == AllChannelsSlot + 1)
        return text + Translate(QStringLiteral(" all channels ?"));
    if (target == SelectedChannelsSlot + 1)
        return text + Translate(QStringLiteral(" selected channels ?"));
    return text + Translate(QStringLiteral(" channel no ")) + QString::number(target) + QStringLiteral(" ?");
}

// Only the inactive entry goes through Translate. The list keeps the items' count and order, so a
// row in the shown list matches typWejscia.index.
QStringList TypWejsciaTexts(const EditorFields& fields)
{
    QStringList texts;
    for (const std::string_view item : fields.typWejsciaItems) {
        const QString text = QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size()));
        texts << (item == InactiveEntry ? Translate(text) : text);
    }
    return texts;
}

ChannelEditor::ChannelEditor(ConfigImage& image, EditorFields& fields, LoggerFields& pages,
                             EditorPrompts prompts)
    : m_image(image), m_fields(fields), m_pages(pages), m_prompts(std::move(prompts))
{
}

// Any index other than the selected or all modes, -1 included, counts as single-channel. Callers
// therefore always get 0, 1 or 2, which the Modes table in SposobKonfClick relies on to index its
// three rows.
int ChannelEditor::mode() const
{
    const int index = m_fields.sposobKonf.index;
    return index == ModeSelected || index == ModeAll ? index : ModeSingle;
}

// Clamped to 0..MaxChannels so the loop over the kan boxes in ApplyEditor stays inside the array.
int ChannelEditor::channels() const
{
    return std::clamp(m_image.channelCount(), 0, MaxChannels);
}

void ChannelEditor::setMode(int newMode)
{
    // Setting the same mode again does nothing, as a widget would send no change signal; only a
    // real change runs SposobKonfClick.
    if (m_fields.sposobKonf.index == newMode)
        return;
    m_fields.sposobKonf.index = newMode;
    SposobKonfClick();
}

void ChannelEditor::setChannelNumber(int number)
{
    // An unchanged number runs no handler, so no question is asked and nothing is rebound.
    if (m_fields.nrKanalu.value == number)
        return;
    m_fields.nrKanalu.value = number;
    NrKanaluChange();
}

void ChannelEditor::SposobKonfClick()
{
    const int current = m_image.currentChannel();
    // Pending edits of whatever the editor stood for, a channel or a group slot up to
    // ChannelSlots, are offered for storing before the switch rebinds the fields.
    if (current >= 1 && current <= ChannelSlots && EditorChanged())
        ConfirmApply(current);

    // Back to channel 1, set up for its input and shown; the question was
    // asked above.
    if (mode() == ModeSingle)
        bindChannel(1, false);
    m_fields.nrKanalu.visible = mode() == ModeSingle;
    applyKanRule(true);

    struct ModeRow {
        const char* label;
        int currentChannel;
    };
    // Indexed by mode(): single mode makes channel 1 current, and a group mode makes its slot
    // number plus one current, so ConfirmApply and ApplyEditor later get the group's target.
    static constexpr ModeRow Modes[] = {
        {"", 1}, {"selected", SelectedChannelsSlot + 1}, {"all", AllChannelsSlot + 1}};
    const ModeRow& row = Modes[static_cast<std::size_t>(mode())];
    m_fields.konfiguracja = QString::fromLatin1(row.label);
    m_image.setCurrentChannel(row.currentChannel);
}

void ChannelEditor::NrKanaluChange()
{
    bindChannel(m_fields.nrKanalu.value, true);
}

// Out-of-range numbers are clamped: with 4 channels, 7 binds channel 4 and the spin box is set
// back to 4. A count of 0 keeps the upper bound at 1 so the clamp's bounds stay ordered.
void ChannelEditor::bindChannel(int number, bool ask)
{
    // A number typed beyond the channels binds the nearest channel.
    const int wanted = std::clamp(number, 1, std::max(channels(), 1));
    m_fields.nrKanalu.value = wanted;
    if (mode() != ModeSingle)
        return;  // the editor stands for several channels; the number waits

    const int current = m_image.currentChannel();
    // The question is asked only when leaving a real channel 1..MaxChannels for a different one;
    // ask is false when the caller has already asked.
    if (ask && current >= 1 && current <= MaxChannels && wanted != current && EditorChanged())
        ConfirmApply(current);

    // The channel must be current before the setup calls, since the setup, ApplyDecimalPoint and
    // the limits read currentChannel.
    m_image.setCurrentChannel(wanted);
    const DeviceKind kind = m_image.kind();
    const int storedType = m_image.slot(wanted - 1).inputType;
    // Fixed-layout kinds are set up by channel position; the other kinds by the category of the
    // stored type, fitted by ShownIndex to the kind's list.
    if (IsFixedLayoutKind(kind)) {
        SetupFixedChannel(wanted);
    } else {
        const int type = ShownIndex(storedType, InputListOf(kind).entries.size());
        SetupInputCategory(InputCategory(kind, type));
    }
    // Set after the setup, because applySetup may replace the type list and its index.
    m_fields.typWejscia.index = ShownIndex(storedType, m_fields.typWejsciaItems.size());
    ShowChannel(wanted - 1);
}

void ChannelEditor::ConfirmApply(int target)
{
    // A missing askYesNo counts as No, and then nothing is stored.
    if (!m_prompts.askYesNo || !m_prompts.askYesNo(ConfirmApplyQuestion(target)))
        return;
    // The warning does not stop the store; without a warn callback it is skipped.
    if (NumberOf(m_fields.kanalLow.text) == NumberOf(m_fields.kanalHigh.text) && m_prompts.warn)
        m_prompts.warn(
            Translate(QStringLiteral("\"Hi value\" and \"Lo value\" parameters\r\nshould be different.")));
    ApplyEditor(target);
}

void ChannelEditor::ApplyEditor(int target)
{
    // A real channel is stored in its own slot. Any other target stores every checked kan box
    // within the clamped count, each built from zeros: with 4 channels and boxes 0 and 2 checked,
    // slots 0 and 2 are rewritten.
    if (target >= 1 && target <= MaxChannels) {
        CollectChannel(target - 1, -1);
    } else {
        for (int n = 0; n < channels(); ++n)
            if (m_fields.kan[static_cast<std::size_t>(n)].checked)
                CollectChannel(n, -1);
    }
    gatherLoggerSettings();
    RefreshChannelBoxes();
}

void ChannelEditor::kindSelected()
{
    const DeviceKind kind = m_image.kind();
    m_fields.kanalHigh.label = FromLatin1(LabelHiValue);
    m_fields.kanalLow.label = FromLatin1(LabelLoValue);
    // The trigger list goes back to its first item and is enabled, keeping its visibility.
    m_pages.zezwolenie = {0, true, m_pages.zezwolenie.visible};
    m_fields.sposobKonf.enabled = true;

    // The list and index are replaced before ApplyInputType so that it sets the fields up for the
    // new kind's first type.
    m_fields.typWejsciaItems = InputListOf(kind).entries;
    m_fields.typWejscia.index = 0;
    if (IsFixedLayoutKind(kind))
        SetupFixedChannel(1);
    ApplyInputType();

    m_fields.nazwaKanalu.text.clear();
    m_fields.kanalHigh.text = QStringLiteral("+1000");
    m_fields.kanalLow.text = QStringLiteral("+0000");
    if (HasOutputs(kind)) {
        m_fields.alarm1Mode.index = 0;
        m_fields.alarm2Mode.index = 0;
        m_fields.threshold1.text = m_fields.threshold2.text = QStringLiteral("+1000");
        m_fields.hysteresis1.text = m_fields.hysteresis2.text = QStringLiteral("+0000");
        resetOutputs();
    }
    // Runs SposobKonfClick only when the editor was in a group mode.
    setMode(ModeSingle);
    m_fields.filtr = 0;

    // The new kind's channels start from their reset values, and the editor
    // shows channel 1, set up for its input, whatever channel it stood for
    // before (binding the channel also refreshes the boxes).
    m_image.ResetChannels();
    bindChannel(1, false);
}

void ChannelEditor::showChannelAndSnapshot()
{
    const int current = m_image.currentChannel();
    if (current >= 1 && current <= MaxChannels)
        ShowChannel(current - 1);
    RefreshChannelBoxes();
    // Collecting into AllChannelsSlot from zeros takes the freshly shown fields as the snapshot
    // that EditorChanged later compares with.
    CollectChannel(AllChannelsSlot, -1);
}

void ChannelEditor::configurationRead()
{
    // Device settings come first so the snapshot is taken once every page holds the read values.
    showDeviceSettings();
    showChannelAndSnapshot();
}

}  // namespace pravik

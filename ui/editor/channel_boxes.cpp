// The per-channel boxes and lists: which channels the editor applies to (kan),
// which are recorded (AktKan) and averaged (UsrKan), and the output sources.
#include "ui/editor/channel_editor.h"

namespace pravik {

bool ChannelEditor::measurable(int channel) const
{
    const DeviceKind kind = m_image.kind();
    // Kind 2 counts every channel as measurable, and kind 3 counts channel index 4, whatever their
    // input type; every other case needs a non-zero input type.
    return m_image.slot(channel).inputType != 0 || kind == 2 || (kind == 3 && channel == 4);
}

void ChannelEditor::applyKanRule(bool startSelection)
{
    const int shown = m_fields.nrKanalu.value;
    for (int n = 0; n < channels(); ++n) {
        CheckField& box = m_fields.kan[static_cast<std::size_t>(n)];
        // Only "selected channels" lets the user tick; in that mode the ticks are kept unless
        // startSelection clears them all.
        box.enabled = mode() == ModeSelected;
        if (mode() == ModeAll)
            box.checked = true;
        else if (mode() == ModeSingle)
            box.checked = n + 1 == shown;
        else if (startSelection)
            box.checked = false;
    }
}

void ChannelEditor::RefreshChannelBoxes()
{
    // Moving the editor to channel 1 sets the fields up again, which puts
    // the kind's channel count back; the boxes follow the count after that.
    SpinField& number = m_fields.nrKanalu;
    if (number.value > channels() || number.value < 1)
        setChannelNumber(1);
    const int count = channels();
    const bool several = count >= 2;
    number.maximum = several ? count : 1;
    // With fewer than two channels, the spin box is pinned at 1 with step 0.
    number.step = several ? 1 : 0;

    const bool averaging = m_image.has(FeatUserChannels);
    // Runs over all MaxChannels boxes, not only the existing ones, so the boxes of channels beyond
    // the count end up disabled and unticked.
    for (int n = 0; n < MaxChannels; ++n) {
        const auto i = static_cast<std::size_t>(n);
        const bool exists = n < count;
        CheckField& kan = m_fields.kan[i];
        kan.enabled = exists && mode() == ModeSelected;
        kan.checked = kan.checked && exists;

        CheckField& recorded = m_fields.aktKan[i];
        recorded.enabled = exists && measurable(n);
        recorded.checked = recorded.checked && recorded.enabled;

        CheckField& averaged = m_fields.usrKan[i];
        // Each row forms a chain: recording needs a measurable channel, and averaging needs a
        // ticked recording box plus the user-channel feature. A box that ends up disabled loses
        // its tick.
        averaged.enabled = recorded.checked && exists && averaging;
        averaged.checked = averaged.checked && averaged.enabled;

        for (ListField* source : {&m_fields.cbal1src[i], &m_fields.cbal2src[i]}) {
            source->enabled = exists;
            // A source list of a channel that does not exist goes back to index 0.
            if (!exists)
                source->index = 0;
        }
    }
}

// Recomputes only the averaging boxes from the recording boxes and leaves the recording boxes as
// they are.
void ChannelEditor::ZmianaAkt()
{
    const bool averaging = m_image.has(FeatUserChannels);
    for (int n = 0; n < MaxChannels; ++n) {
        const auto i = static_cast<std::size_t>(n);
        const bool active = n < channels() && m_fields.aktKan[i].checked && measurable(n);
        CheckField& averaged = m_fields.usrKan[i];
        averaged.enabled = active && averaging;
        averaged.checked = averaged.checked && averaged.enabled;
    }
}

void ChannelEditor::setRecorded(int channel, bool checked)
{
    if (channel < 0 || channel >= MaxChannels)
        return;
    CheckField& box = m_fields.aktKan[static_cast<std::size_t>(channel)];
    // An unchanged state returns early, so ZmianaAkt runs only on a real change; an out-of-range
    // channel is already ignored above.
    if (box.checked == checked)
        return;
    box.checked = checked;
    ZmianaAkt();
}

}  // namespace pravik

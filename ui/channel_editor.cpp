/*
 * Moves one channel's settings between the ConfigImage and the input page, and keeps the channel,
 * recording and output-source widgets in step with the channel count and the configuration mode.
 * ShowChannel fills the fields from a 0-based slot, and collectChannel writes them back into that
 * slot. ApplyEditor collects either one target channel or every ticked channel, then the
 * device-wide logger settings. The state they share is the image's current channel, which is
 * 1-based like the NrKanalu spin box. NrKanaluChange collects the old channel before it switches,
 * and KindSelected resets to channel 1 with the spin box's signals blocked.
 */
#include "ui/channel_editor.h"

#include "ui/konf_we_page.h"
#include "ui/konf_wyj_page.h"
#include "ui/list_rules.h"
#include "ui/logger_settings_form.h"
#include "ui/opcje_inter_page.h"
#include "ui/ustawienia_rej_page.h"

#include "device/translate.h"

#include <QCheckBox>

#include <cstdint>

namespace pravik {

namespace {

// The values are compared with configurationMode(), so their order must match the order the inputs
// page uses for its modes.
enum Mode { SingleChannel = 0, SelectedChannels = 1, AllChannels = 2 };

QString Tr(const char* id)
{
    return Translate(QString::fromLatin1(id));
}

// "+0012", "-0005": a sign, then at least `digits` digits.
QString Signed(int value, int digits)
{
    // The width is a minimum, not a limit: Signed(-5, 4) gives "-0005" and Signed(12345, 4) gives
    // "+12345".
    return (value < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
           QStringLiteral("%1").arg(std::abs(value), digits, 10, QLatin1Char('0'));
}

// A field's number: its digits and sign as a decimal integer (the comma of
// a mask dropped), 0 when that is not one, kept to 16 bits.
std::int16_t FieldNumber(const QLineEdit* field)
{
    // Only digits and signs are kept: "+12,5" becomes "+125", which gives 125, and "12,34" gives
    // 1234. Text such as "abc" leaves an empty string, and "+-5" does not parse; both fail toInt
    // and give 0.
    QString text;
    for (QChar ch : field->text())
        if (ch.isDigit() || ch == QLatin1Char('+') || ch == QLatin1Char('-'))
            text += ch;
    bool ok = false;
    const int value = text.toInt(&ok);
    return static_cast<std::int16_t>(ok ? value : 0);
}

// A record's text as the field shows it: the blanks that pad it dropped.
QString Latin1(const std::string& text)
{
    QString shown = QString::fromLatin1(text.data(), qsizetype(text.size()));
    // Only trailing blanks are removed; leading blanks stay in the text shown.
    while (shown.endsWith(QLatin1Char(' ')))
        shown.chop(1);
    return shown;
}

}  // namespace

ChannelEditor::ChannelEditor(ConfigImage& image, KonfWePage& inputs, KonfWyjPage& outputs,
                             UstawieniaRejPage& recording, OpcjeInterPage& options)
    : m_image(image), m_inputs(inputs), m_outputs(outputs), m_recording(recording), m_options(options)
{
}

bool ChannelEditor::measurable(int channel) const
{
    const DeviceKind kind = m_image.kind();
    // A slot counts as measurable when its input type is not 0. For kind 2 every channel counts,
    // and for kind 3 only channel index 4 counts regardless of its type.
    return m_image.slot(channel).inputType != 0 || kind == 2 || (kind == 3 && channel == 4);
}

void ChannelEditor::applyModeToKanBoxes()
{
    const int mode = m_inputs.configurationMode();
    // The loop is bounded by both the image's channel count and MaxChannels, so kan(c) is never
    // asked for a channel beyond either.
    for (int c = 0; c < m_image.channelCount() && c < MaxChannels; ++c) {
        QCheckBox* box = m_inputs.kan(c);
        // The boxes can be edited only in SelectedChannels mode, and that mode leaves their ticks
        // alone. AllChannels ticks every box. SingleChannel ticks just the box whose 1-based
        // number (c + 1) equals NrKanalu.
        box->setEnabled(mode == SelectedChannels);
        if (mode == AllChannels)
            box->setChecked(true);
        else if (mode == SingleChannel)
            box->setChecked(c + 1 == m_inputs.ui.NrKanalu->value());
    }
}

void ChannelEditor::SposobKonfClick()
{
    const int mode = m_inputs.configurationMode();
    m_inputs.ui.NrKanalu->setVisible(mode == SingleChannel);
    m_inputs.ui.Label10->setVisible(mode == SingleChannel);
    // Entering SelectedChannels clears all eight boxes first, so the user starts from no channels
    // chosen.
    if (mode == SelectedChannels)
        for (int c = 0; c < MaxChannels; ++c)
            m_inputs.kan(c)->setChecked(false);
    applyModeToKanBoxes();
    m_inputs.ui.konfiguracja->setText(mode == SelectedChannels ? Tr("selected")
                                      : mode == AllChannels    ? Tr("all")
                                                               : QString());
}

void ChannelEditor::NrKanaluChange()
{
    const int current = m_image.currentChannel();
    const int wanted = m_inputs.ui.NrKanalu->value();
    // The change is ignored when the current channel is out of range, when it is unchanged, or
    // when it lies beyond the device's channel count. The fields are collected before
    // setCurrentChannel, because doing so afterwards would store the old channel's edits into the
    // new slot.
    if (current < 1 || current > MaxChannels || wanted == current || wanted > m_image.channelCount())
        return;
    // Until the editor asks before storing, a channel's edits are kept when
    // another channel is chosen.
    collectChannel(current - 1);
    m_image.setCurrentChannel(wanted);
    ShowChannel(wanted - 1);
}

void ChannelEditor::ZmianaAkt()
{
    for (int c = 0; c < MaxChannels; ++c) {
        // A user-channel box stays enabled only when the channel exists, is ticked for recording,
        // is measurable, and the image has FeatUserChannels. Whenever it is disabled it is also
        // unticked.
        const bool active = c < m_image.channelCount() && m_recording.aktKan(c)->isChecked() && measurable(c);
        const bool averaging = active && m_image.has(FeatUserChannels);
        m_recording.usrKan(c)->setEnabled(averaging);
        if (!averaging)
            m_recording.usrKan(c)->setChecked(false);
    }
}

void ChannelEditor::TypWejsciaChange()
{
    // The per-category set-up of the fields (labels, masks, which fields
    // show) belongs here.
}

void ChannelEditor::RefreshChannelBoxes()
{
    const int count = m_image.channelCount();
    QSpinBox* number = m_inputs.ui.NrKanalu;
    // A single-channel device, or a count above MaxChannels, gets a maximum of 1 and a step of 0,
    // so the spin box cannot move. A value beyond the count falls back to 1.
    const bool several = count >= 2 && count <= MaxChannels;
    number->setMaximum(several ? count : 1);
    number->setSingleStep(several ? 1 : 0);
    if (number->value() > count)
        number->setValue(1);

    const int mode = m_inputs.configurationMode();
    for (int c = 0; c < MaxChannels; ++c) {
        const bool exists = c < count;
        const bool recordable = exists && measurable(c);
        QCheckBox* kan = m_inputs.kan(c);
        kan->setEnabled(exists && mode == SelectedChannels);
        if (!exists)
            kan->setChecked(false);
        QCheckBox* akt = m_recording.aktKan(c);
        akt->setEnabled(recordable);
        if (!recordable)
            akt->setChecked(false);
        QCheckBox* usr = m_recording.usrKan(c);
        // measurable is not tested here because the recording box of a non-recordable channel was
        // already unticked just above, so isChecked already covers that case.
        const bool averaging = akt->isChecked() && exists && m_image.has(FeatUserChannels);
        usr->setEnabled(averaging);
        if (!averaging)
            usr->setChecked(false);
        // Both outputs' source lists for a channel that does not exist are disabled and reset to
        // their first entry.
        for (int output = 1; output <= 2; ++output) {
            QComboBox* source = m_outputs.source(output, c);
            source->setEnabled(exists);
            if (!exists)
                source->setCurrentIndex(0);
        }
    }
}

void ChannelEditor::ShowChannel(int slot)
{
    // The boxes are refreshed before the slot range check, so they are brought up to date even
    // when the slot is invalid.
    RefreshChannelBoxes();
    applyModeToKanBoxes();
    if (slot < 0 || slot >= ChannelSlots)
        return;
    const ChannelSettings& c = m_image.slot(slot);
    const Ui::KonfWe& ui = m_inputs.ui;
    ShowIndex(ui.TypWejscia, c.inputType);
    ui.NazwaKanalu->setText(Latin1(c.NameText()));
    ui.Jednostka->setText(Latin1(c.UnitText()));
    ShowIndex(ui.Przecinek, c.decimalPoint);
    ShowIndex(ui.cbJednostka, c.temperatureUnit);
    // rtdConnection is shown one position lower in the list than its stored value.
    ShowIndex(ui.cbPodlaczenieRTD, c.rtdConnection - 1);
    ui.Filtr->setValue(c.filter);
    ui.KanalLow->setText(Signed(c.lowValue, 4));
    ui.KanalHigh->setText(Signed(c.highValue, 4));
    // The extensions and biases take their sign and width from the input
    // category; until the category set-up is here they are shown only
    // where three digits say it right, and never stored back.
    if (c.extLowBias >= 0 && c.extLowBias <= 999)
        ui.ExtLowBias->setText(QStringLiteral("%1").arg(c.extLowBias, 3, 10, QLatin1Char('0')));
    if (c.extHigh >= 0 && c.extHigh <= 999)
        ui.ExtHigh->setText(QStringLiteral("%1").arg(c.extHigh, 3, 10, QLatin1Char('0')));
    ShowIndex(ui.Alarm1Mode, c.alarm1Mode);
    ui.Threshold1->setText(Signed(c.threshold1, 4));
    ui.Hysteresis1->setText(Signed(c.hysteresis1, 4));
    ShowIndex(ui.Alarm2Mode, c.alarm2Mode);
    ui.Threshold2->setText(Signed(c.threshold2, 4));
    ui.Hysteresis2->setText(Signed(c.hysteresis2, 4));
    m_inputs.repaint();
}

void ChannelEditor::collectChannel(int slot)
{
    ChannelSettings& c = m_image.slot(slot);
    const Ui::KonfWe& ui = m_inputs.ui;
    c.inputType = static_cast<std::uint8_t>(IndexOr(ui.TypWejscia, c.inputType));
    c.SetName(ui.NazwaKanalu->text().toLatin1().toStdString());
    c.SetUnit(ui.Jednostka->text().toLatin1().toStdString());
    c.decimalPoint = static_cast<std::uint8_t>(IndexOr(ui.Przecinek, c.decimalPoint));
    c.filter = static_cast<std::uint8_t>(ui.Filtr->value());
    c.lowValue = FieldNumber(ui.KanalLow);
    c.highValue = FieldNumber(ui.KanalHigh);
    c.alarm1Mode = static_cast<std::uint8_t>(IndexOr(ui.Alarm1Mode, c.alarm1Mode));
    c.threshold1 = FieldNumber(ui.Threshold1);
    c.hysteresis1 = FieldNumber(ui.Hysteresis1);
    c.alarm2Mode = static_cast<std::uint8_t>(IndexOr(ui.Alarm2Mode, c.alarm2Mode));
    c.threshold2 = FieldNumber(ui.Threshold2);
    c.hysteresis2 = FieldNumber(ui.Hysteresis2);
}

void ChannelEditor::ApplyEditor(int target)
{
    // A target from 1 to MaxChannels collects just that slot. Any other value, such as 0, collects
    // every ticked channel within the channel count.
    if (target >= 1 && target <= MaxChannels) {
        collectChannel(target - 1);
    } else {
        for (int c = 0; c < m_image.channelCount() && c < MaxChannels; ++c)
            if (m_inputs.kan(c)->isChecked())
                collectChannel(c);
    }
    // The device-wide settings are collected after the channels. The boxes are refreshed last
    // because the collected input types can change which channels are measurable.
    CollectLoggerSettings(m_image, {m_recording, m_options, m_outputs});
    RefreshChannelBoxes();
}

void ChannelEditor::ShowDeviceSettings()
{
    ShowLoggerSettings(m_image, {m_recording, m_options, m_outputs});
}

void ChannelEditor::ConfigurationRead()
{
    const int current = m_image.currentChannel();
    if (current >= 1 && current <= MaxChannels)
        ShowChannel(current - 1);
    // RefreshChannelBoxes runs after ShowDeviceSettings, so whatever that call set on the boxes
    // ends in line with the channel count and measurability.
    ShowDeviceSettings();
    RefreshChannelBoxes();
}

void ChannelEditor::OutputTimesRead(bool fourDigits)
{
    // When fourDigits is true the time fields get 4 digits, otherwise 3. The range hint is cleared
    // in both cases.
    SetOutputTimeDigits(m_outputs, fourDigits ? 4 : 3);
    showOutputTimeHints(false);
}

void ChannelEditor::showOutputTimeHints(bool shown)
{
    QString hint = Tr("The range is limited to %s for firmware %s.");
    // Each replace fills the first remaining "%s", so the text becomes "The range is limited to
    // 0-999 for firmware < 3.34."
    hint.replace(hint.indexOf(QLatin1String("%s")), 2, QStringLiteral("0-999"));
    hint.replace(hint.indexOf(QLatin1String("%s")), 2, QStringLiteral("< 3.34"));
    for (QLineEdit* field : m_outputs.timeFields())
        field->setToolTip(shown ? hint : QString());
}

void ChannelEditor::KindSelected(DeviceKind kind)
{
    const Ui::KonfWe& ui = m_inputs.ui;
    // The channels were reset with the kind: nothing of the fields may flow
    // into them on the way back to channel 1.
    m_image.setCurrentChannel(1);
    {
        // The blocker keeps NrKanaluChange from running on this setValue. Otherwise it would
        // collect the fields, which still hold the previous kind's values, into a channel.
        const QSignalBlocker quiet(ui.NrKanalu);
        ui.NrKanalu->setValue(1);
    }
    ui.lblKanalHigh->setText(Tr("Hi value:"));
    ui.lblKanalLow->setText(Tr("Lo value:"));

    m_recording.ui.Zezwolenie->setCurrentIndex(0);
    m_recording.ui.Zezwolenie->setEnabled(true);
    // Fixed-layout kinds cannot change the configuration mode.
    ui.SposobKonf->setEnabled(!IsFixedLayoutKind(kind));

    // The kind's input types; the five-channel kinds show the list of
    // their first channel position.
    const auto entries =
        IsFixedLayoutKind(kind) ? FixedLayoutPosition(kind, 1).entries : InputListOf(kind).entries;
    ui.TypWejscia->clear();
    for (std::string_view entry : entries) {
        const QString text = QString::fromUtf8(entry.data(), qsizetype(entry.size()));
        // Only the InactiveEntry item is translated; every other entry is shown exactly as the
        // list gives it.
        ui.TypWejscia->addItem(entry == InactiveEntry ? Translate(text) : text);
    }
    const int fixed = IsFixedLayoutKind(kind) ? FixedLayoutPosition(kind, 1).fixedIndex : -1;
    // The list selects the position's fixed index when it has one and the first entry otherwise.
    // TypWejsciaChange then runs for that choice.
    ui.TypWejscia->setCurrentIndex(fixed >= 0 ? fixed : 0);
    TypWejsciaChange();

    ui.NazwaKanalu->clear();
    ui.KanalHigh->setText(QStringLiteral("+1000"));
    ui.KanalLow->setText(QStringLiteral("+0000"));

    // The alarm, output and time-field defaults are set only for kinds that have outputs. The time
    // fields go back to 4 digits and get the range hint shown.
    if (HasOutputs(kind)) {
        ui.Alarm1Mode->setCurrentIndex(0);
        ui.Alarm2Mode->setCurrentIndex(0);
        ui.Threshold1->setText(QStringLiteral("+1000"));
        ui.Threshold2->setText(QStringLiteral("+1000"));
        ui.Hysteresis1->setText(QStringLiteral("+0000"));
        ui.Hysteresis2->setText(QStringLiteral("+0000"));
        const Ui::KonfWyj& out = m_outputs.ui;
        for (QComboBox* list : {out.Output1Mode, out.Output2Mode, out.Output1Funct, out.Output2Funct})
            list->setCurrentIndex(0);
        SetOutputTimeDigits(m_outputs, 4);
        for (QLineEdit* field : m_outputs.timeFields())
            field->setText(QStringLiteral("0000"));
        showOutputTimeHints(true);
        for (int c = 0; c < MaxChannels; ++c) {
            m_outputs.source(1, c)->setCurrentIndex(0);
            m_outputs.source(2, c)->setCurrentIndex(0);
        }
    }

    // The kind's defaults end with SingleChannel mode, filter 0, refreshed boxes and slot 0 shown.
    m_inputs.setConfigurationMode(SingleChannel);
    ui.Filtr->setValue(0);
    RefreshChannelBoxes();
    ShowChannel(0);
}

}  // namespace pravik

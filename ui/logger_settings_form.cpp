/*
 * Moves the device-wide settings between a ConfigImage and three pages: ShowLoggerSettings writes
 * each value to its control and CollectLoggerSettings reads them back. Lists are written through
 * ShowIndex and read through IndexOr with the image's value as fallback, so a value no list holds
 * shows as no selection and survives a collect unchanged. The eight output times travel as an
 * array in the order of timeFields, and each field's input mask decides whether it holds three or
 * four digits, which SetOutputTimeDigits switches.
 */
#include "ui/logger_settings_form.h"

#include "ui/konf_wyj_page.h"
#include "ui/list_rules.h"
#include "ui/opcje_inter_page.h"
#include "ui/ustawienia_rej_page.h"

#include <algorithm>

namespace pravik {

namespace {

// The eight output times in the order of KonfWyjPage::timeFields (the
// record is packed, so its fields are copied, never pointed at).
std::array<std::uint16_t, 8> OutputTimes(const LoggerSettings& s)
{
    return {s.output1CloseDelay, s.output1OpenDelay, s.output1ClosedHoldTime, s.output1OpenHoldTime,
            s.output2CloseDelay, s.output2OpenDelay, s.output2ClosedHoldTime, s.output2OpenHoldTime};
}

void SetOutputTimes(LoggerSettings& s, const std::array<std::uint16_t, 8>& t)
{
    s.output1CloseDelay = t[0];
    s.output1OpenDelay = t[1];
    s.output1ClosedHoldTime = t[2];
    s.output1OpenHoldTime = t[3];
    s.output2CloseDelay = t[4];
    s.output2OpenDelay = t[5];
    s.output2ClosedHoldTime = t[6];
    s.output2OpenHoldTime = t[7];
}

// Digits the field's mask holds.
int TimeDigits(const QLineEdit* field)
{
    // A mask starting with four 9s means 4 digits; any other mask, or none, counts as 3.
    return field->inputMask().startsWith(QLatin1String("9999")) ? 4 : 3;
}

void ShowTime(QLineEdit* field, std::uint16_t seconds)
{
    const int digits = TimeDigits(field);
    const int highest = digits == 4 ? 9999 : 999;
    // Clamped and zero-padded, e.g. 45 in a 3-digit field shows "045" and 1500 shows "999".
    field->setText(QStringLiteral("%1").arg(std::min<int>(seconds, highest), digits, 10, QLatin1Char('0')));
}

std::uint8_t Byte(int value)
{
    // Keeps the low 8 bits, e.g. 1 << 7 gives 128 and 256 would give 0.
    return static_cast<std::uint8_t>(value);
}

}  // namespace

void SetOutputTimeDigits(const KonfWyjPage& outputs, int digits)
{
    for (QLineEdit* field : outputs.timeFields()) {
        // Saved because setInputMask reformats the field; setting it back keeps the digits across
        // the mask change.
        const QString text = field->text();
        field->setInputMask(digits == 4 ? QStringLiteral("9999;_") : QStringLiteral("999;_"));
        field->setText(text);
    }
}

void ShowLoggerSettings(const ConfigImage& image, const DeviceSettingsPages& pages)
{
    const LoggerSettings& s = image.logger();
    const int count = image.channelCount();
    // Bit c of a mask is channel c, e.g. activeMask 0x05 ticks channels 0 and 2; boxes beyond the
    // image's count keep their state.
    for (int c = 0; c < count && c < MaxChannels; ++c) {
        pages.recording.aktKan(c)->setChecked((s.activeMask >> c) & 1);
        // Averaging ticks are shown only when the image has user channels; otherwise those boxes
        // are left as they were.
        if (image.has(FeatUserChannels))
            pages.recording.usrKan(c)->setChecked((s.averagingMask >> c) & 1);
    }
    const Ui::UstawieniaRej& rec = pages.recording.ui;
    ShowIndex(rec.TrybRej, s.recordingMode);
    ShowIndex(rec.Zezwolenie, s.trigger);
    ShowIndex(rec.OkresCzas, s.periodIndex());
    ShowIndex(rec.OkresJednostka, s.periodUnit());

    const Ui::OpcjeInter& opt = pages.options.ui;
    ShowIndex(opt.Podswietl, s.backlight());
    ShowIndex(opt.JezykYXP, s.deviceLanguage());
    opt.Jasnosc->setValue(s.brightnessPercent());  // the spin box keeps it within 0 to 100
    opt.Kontrast->setValue(s.contrastPercent());

    const Ui::KonfWyj& out = pages.outputs.ui;
    ShowIndex(out.Output1Mode, s.output1Mode);
    ShowIndex(out.Output1Funct, s.output1Function);
    ShowIndex(out.Output2Mode, s.output2Mode);
    ShowIndex(out.Output2Funct, s.output2Function);
    const auto times = OutputTimes(s);
    const auto fields = pages.outputs.timeFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        ShowTime(fields[i], times[i]);
    // Source lists are shown for all MaxChannels, not only the image's count.
    for (int c = 0; c < MaxChannels; ++c) {
        ShowIndex(pages.outputs.source(1, c), image.slot(c).output1Source);
        ShowIndex(pages.outputs.source(2, c), image.slot(c).output2Source);
    }
}

void CollectLoggerSettings(ConfigImage& image, const DeviceSettingsPages& pages)
{
    LoggerSettings& s = image.logger();
    s.deviceKind = image.kind();
    const int count = std::min(image.channelCount(), MaxChannels);
    // The masks are rebuilt from the ticks, so bits of channels beyond count end up cleared.
    std::uint8_t active = 0;
    std::uint8_t averaged = 0;
    for (int c = 0; c < count; ++c) {
        if (pages.recording.aktKan(c)->isChecked())
            active |= Byte(1 << c);
        if (pages.recording.usrKan(c)->isChecked())
            averaged |= Byte(1 << c);
    }
    s.activeMask = active;
    s.averagingMask = averaged;

    const Ui::UstawieniaRej& rec = pages.recording.ui;
    s.recordingMode = Byte(IndexOr(rec.TrybRej, s.recordingMode));
    s.trigger = Byte(IndexOr(rec.Zezwolenie, s.trigger));
    // setPeriod takes both values, so the period changes only when both lists have a selection.
    if (rec.OkresCzas->currentIndex() >= 0 && rec.OkresJednostka->currentIndex() >= 0)
        s.setPeriod(rec.OkresCzas->currentIndex(), rec.OkresJednostka->currentIndex());

    const Ui::OpcjeInter& opt = pages.options.ui;
    s.setBacklight(IndexOr(opt.Podswietl, s.backlight()));
    s.setDeviceLanguage(IndexOr(opt.JezykYXP, s.deviceLanguage()));
    // A spin box always holds a value, so these need no fallback.
    s.setBrightnessPercent(opt.Jasnosc->value());
    s.setContrastPercent(opt.Kontrast->value());

    const Ui::KonfWyj& out = pages.outputs.ui;
    s.output1Mode = Byte(IndexOr(out.Output1Mode, s.output1Mode));
    s.output1Function = Byte(IndexOr(out.Output1Funct, s.output1Function));
    s.output2Mode = Byte(IndexOr(out.Output2Mode, s.output2Mode));
    s.output2Function = Byte(IndexOr(out.Output2Funct, s.output2Function));
    std::array<std::uint16_t, 8> times{};
    const auto fields = pages.outputs.timeFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        times[i] = static_cast<std::uint16_t>(fields[i]->text().toUInt());
    SetOutputTimes(s, times);
    // Only the image's channels are collected, while ShowLoggerSettings fills all MaxChannels.
    for (int c = 0; c < count; ++c) {
        ChannelSettings& channel = image.slot(c);
        channel.output1Source = Byte(IndexOr(pages.outputs.source(1, c), channel.output1Source));
        channel.output2Source = Byte(IndexOr(pages.outputs.source(2, c), channel.output2Source));
    }
}

}  // namespace pravik

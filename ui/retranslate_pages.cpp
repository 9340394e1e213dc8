/*
 * Each page's texts come from tables that pair a control's object name with its English message
 * id; SetCaptions and SetItems find each control by name through Find and put in Tr of the id.
 * Per-channel controls are named by a prefix plus a channel index and get their captions from
 * ChannelCaption. The public Retranslate functions apply a page's tables, then set the texts that
 * depend on the device kind, the channel or stored values, some through the page's own methods.
 */
#include "ui/retranslate_pages.h"

#include "ui/informacje_page.h"
#include "ui/konf_we_page.h"
#include "ui/konf_wyj_page.h"
#include "ui/opcje_inter_page.h"
#include "ui/ustawienia_rej_page.h"

#include "localisation/translate.h"
#include "model/input_setup.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include <array>
#include <span>
#include <string_view>

namespace pravik {

namespace {

// A control's caption: the text of a label or button, the title of a group.
struct Caption {
    // Object name looked up with findChild.
    const char* control;
    // English message identifier passed to Tr.
    const char* id;
};

// A list's items; nullptr marks a fixed item, which keeps its text.
struct Items {
    const char* list;
    // Entries left out of an initializer are nullptr, so items past the listed ones keep their
    // texts: {"OR", "AND"} translates items 0 and 1 only.
    std::array<const char*, 5> ids;
};

// Searches the page's children by object name. A missing control stops a debug build with its
// name; a release build gets nullptr, which every caller in this file skips.
template <typename Widget> Widget* Find(const QWidget& page, const char* name)
{
    auto* widget = page.findChild<Widget*>(QLatin1String(name));
    Q_ASSERT_X(widget, "retranslation", name);
    return widget;
}

void SetCaption(QWidget* control, const QString& text)
{
    // A control that is none of these three kinds keeps its text.
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
}

void SetCaptions(const QWidget& page, std::span<const Caption> captions)
{
    for (const Caption& c : captions)
        if (QWidget* control = Find<QWidget>(page, c.control))
            SetCaption(control, Tr(c.id));
}

// In place, so that the selected item stays selected.
void SetItems(QComboBox* list, const std::array<const char*, 5>& ids)
{
    // Stops at whichever is shorter, the list or the five ids, so a list with fewer items than ids
    // is never grown.
    for (int i = 0; i < list->count() && i < int(ids.size()); ++i)
        if (const char* id = ids[std::size_t(i)])
            list->setItemText(i, Tr(id));
}

void SetItems(const QWidget& page, std::span<const Items> lists)
{
    for (const Items& l : lists)
        if (auto* list = Find<QComboBox>(page, l.list))
            SetItems(list, l.ids);
}

QString ChannelCaption(int channel)
{
    // Channels are counted from zero here: 2 gives "Channel 3" in English.
    return Tr("Channel") + QLatin1Char(' ') + QString::number(channel + 1);
}

// The per-channel check boxes `prefix` + 0 ... 7 with their hint.
void SetChannelBoxes(const QWidget& page, const char* prefix, const char* hint)
{
    // Prefix "kan" names kan0, kan1 and so on, captioned "Channel 1", "Channel 2"; every box gets
    // the same hint as its tooltip.
    for (int n = 0; n < MaxChannels; ++n) {
        const QByteArray name = QByteArray(prefix) + QByteArray::number(n);
        if (auto* box = Find<QAbstractButton>(page, name.constData())) {
            box->setText(ChannelCaption(n));
            box->setToolTip(Tr(hint));
        }
    }
}

// The ids keep their leading and trailing spaces and colons, since they are the exact keys given
// to Tr.
constexpr Caption KonfWeCaptions[] = {
    {"StaticText1", "Configuration mode"},
    {"SposobKonf0", "single channel"},
    {"SposobKonf1", "selected channels"},
    {"SposobKonf2", "all channels"},
    {"GroupBox5", " Configuration "},
    {"Label10", "Channel no:"},
    {"lblTypWejscia", "Input type:"},
    {"Label11", "Name:"},
    {"Label12", "Unit:"},
    {"Label16", "Decimal point:"},
    {"Label17", "Filter:"},
    {"lblPodlaczenieRTD", "Connection:"},
    {"lbl29", "AL1 mode:"},
    {"lbl30", "Threshold 1:"},
    {"lbl31", "Hysteresis 1:"},
    {"lbl32", "AL2 mode:"},
    {"lbl33", "Threshold 2:"},
    {"lbl34", "Hysteresis 2:"},
};

// Both alarm lists share the same two items.
constexpr Items KonfWeItems[] = {
    {"cbPodlaczenieRTD", {"3-wire", "2-wire"}},
    {"Alarm1Mode", {"under thresh.", "over thresh."}},
    {"Alarm2Mode", {"under thresh.", "over thresh."}},
};

constexpr Caption KonfWyjCaptions[] = {
    {"grp1", " Oputput 1 settings "},
    {"grp2", " Oputput 2 settings "},
    {"grp3", " Oputput 1 sources "},
    {"grp4", " Oputput 2 sources "},
    {"lblout1", "Mode:"},
    {"lblout7", "Mode:"},
    {"lblout2", "Logic function:"},
    {"lblout8", "Logic function:"},
    {"lblout3", "Close delay:"},
    {"lblout9", "Close delay:"},
    {"lblout4", "Open delay:"},
    {"lblout10", "Open delay:"},
    {"lblout5", "Closed hold time:"},
    {"lblout11", "Closed hold time:"},
    {"lblout6", "Open hold time:"},
    {"lblout12", "Open hold time:"},
    {"Label35", "sec."},
    {"Label36", "sec."},
    {"Label37", "sec."},
    {"Label38", "sec."},
    {"Label39", "sec."},
    {"Label40", "sec."},
    {"Label41", "sec."},
    {"Label42", "sec."},
};

// "N.O." and "N.C." of the output modes, "AL1" and "AL2" of the sources are
// fixed.
constexpr Items KonfWyjItems[] = {
    {"Output1Mode", {"inact.", nullptr, nullptr}},
    {"Output2Mode", {"inact.", nullptr, nullptr}},
    {"Output1Funct", {"OR", "AND"}},
    {"Output2Funct", {"OR", "AND"}},
};
// One such list per output and channel: items 1 and 2 keep their texts, items 0, 3 and 4 are
// translated.
constexpr std::array<const char*, 5> SourceItems{"inact.", nullptr, nullptr, "AL1 or AL2", "AL1 and AL2"};

constexpr Caption UstawieniaRejCaptions[] = {
    {"GroupBox2", " Recording "}, {"GroupBox9", " Averaging "}, {"GroupBox7", " Logging options "},
    {"Label8", "Triggering:"},    {"Label9", "Rec. period:"},   {"Label26", "Write mode:"},
};

// The period's unit list also gets an accessible name, set separately in RetranslateUstawieniaRej.
constexpr Items UstawieniaRejItems[] = {
    {"Zezwolenie", {"always", "high level", "low level"}},
    {"OkresJednostka", {"sec.", "min."}},
    {"TrybRej", {"until full", "cyclic"}},
};

constexpr Caption OpcjeInterCaptions[] = {
    {"GroupBox4", " RS485 port settings "},
    {"labelt", "Baud rate:"},
    {"Label1", "Address:"},
    {"findDevices", "Find devices..."},
    {"Label22", "b/sec."},
    {"Label23", "Serial port:"},
    {"GroupBox3", " Display options "},
    {"Label2", "Brightness:"},
    {"Label3", "Contrast:"},
    {"Label28", "Backlight:"},
    {"GroupBox10", " Language "},
    {"Label32", "Device:"},
    {"Blokada", "Lock write to device"},
    {"Synchro", "Synchronize date and time"},
};

constexpr Caption InformacjeCaptions[] = {
    {"GroupBox1", " Device "}, {"Label7", "Channel number:"},
    {"Label33", "Type:"},      {"lblInputTypes", "Input types:"},
    {"Label5", "Serial no:"},  {"Label4", "Version:"},
    {"Label6", "Size:"},       {"Label27", "Used:"},
    {"Label29", "Time left:"}, {"StaticText2", " Memory "},
    {"Kasuj", "Erase"},        {"GroupBox8", " Firmware update "},
    {"Label30", "Version:"},   {"UsbUpdateBox", " USB driver update "},
    {"Label34", "Version:"},   {"LoadUsbDrv", "Update"},
    {"Bootloaduj", "Update"},  {"BootZwolnij", "Slow down baud rate to 38400 bit/sec."},
};

}  // namespace

// ui is the page's form member, reached directly for controls whose texts are not in the tables.
void RetranslateKonfWe(KonfWePage& page, DeviceKind kind, int channel)
{
    Ui::KonfWe& ui = page.m_ui;
    SetCaptions(page, KonfWeCaptions);
    SetItems(page, KonfWeItems);
    SetChannelBoxes(page, "kan", "Check to configure channel");
    // Kind 2's type lists have no inactive entry.
    if (kind != 2 && ui.TypWejscia->count() > 0)
        ui.TypWejscia->setItemText(0, Tr(InactiveEntry));

    // The labels of the range and extension fields depend on the kind, the editor's channel and
    // the selected input type.
    const FieldLabels labels = KindDependentLabels(kind, channel, ui.TypWejscia->currentIndex());
    ui.lblKanalHigh->setText(Tr(labels.high));
    ui.lblKanalLow->setText(Tr(labels.low));
    ui.lblExtLowBias->setText(Tr(labels.extLowBias));
    // An empty extHigh id leaves that label's text as it was.
    if (!labels.extHigh.empty())
        ui.lblExtHigh->setText(Tr(labels.extHigh));

    // The seven texts are handed to arrangeFields in this order.
    QStringList otherLabels;
    for (const std::string_view id : {LabelUpperExtension, LabelLowerExtension, LabelBias, LabelHiValue,
                                      LabelLoValue, LabelHiGraph, LabelLoGraph})
        otherLabels << Tr(id);
    page.arrangeFields(otherLabels);
}

void RetranslateKonfWyj(KonfWyjPage& page)
{
    SetCaptions(page, KonfWyjCaptions);
    SetItems(page, KonfWyjItems);
    for (int output = 1; output <= 2; ++output) {
        for (int n = 0; n < MaxChannels; ++n) {
            // Names run from al1src0 and al2src0 up to the last channel; each caption reads like
            // "Channel 1:".
            const QByteArray label = "al" + QByteArray::number(output) + "src" + QByteArray::number(n);
            if (auto* caption = Find<QLabel>(page, label.constData()))
                caption->setText(ChannelCaption(n) + QLatin1Char(':'));
            // The source lists come from page.source rather than by name.
            SetItems(page.source(output, n), SourceItems);
        }
    }
}

void RetranslateUstawieniaRej(UstawieniaRejPage& page)
{
    SetCaptions(page, UstawieniaRejCaptions);
    SetItems(page, UstawieniaRejItems);
    // Two sets of boxes with the same channel captions but different hints.
    SetChannelBoxes(page, "AktKan", "Check to activate channel");
    SetChannelBoxes(page, "UsrKan", "Check to activate averaging");
    // The unit list has no label of its own; screen readers name it after
    // the period's label.
    page.m_ui.OkresJednostka->setAccessibleName(Tr("Rec. period:"));
}

// kind chooses the text of the backlight list's first item.
void RetranslateOpcjeInter(OpcjeInterPage& page, DeviceKind kind)
{
    Ui::OpcjeInter& ui = page.m_ui;
    SetCaptions(page, OpcjeInterCaptions);
    // This label's text is fixed and not looked up.
    ui.Label31->setText(QStringLiteral("Pravik:"));
    ui.Image1->setToolTip(Tr("Read data from device after RS485 setup"));
    // The image's accessible name follows its translated tooltip.
    ui.Image1->setAccessibleName(ui.Image1->toolTip());
    ui.findDevices->setToolTip(Tr("Search the line for devices, their addresses and baud rates"));
    // The five-channel kinds switch their backlight off instead of keeping
    // it on.
    ui.Podswietl->setItemText(0, IsFixedLayoutKind(kind) ? Tr("off") : Tr("permanent"));
    ui.Podswietl->setItemText(1, Tr("temporary"));
    page.arrangeFields();
}

void RetranslateInformacje(InformacjePage& page)
{
    SetCaptions(page, InformacjeCaptions);
    page.showMemoryTitle();
    page.showRemainingTime();
    page.showRecordingState();
}

}  // namespace pravik

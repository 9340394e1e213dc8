/*
 * Moves the editor's field records to and from the Qt controls of the input, recording, options
 * and output pages. read copies each control's current state (selection index, text, number,
 * check) into EditorFields and LoggerFields, and show writes the fields back in three passes: the
 * input page, the per-channel boxes, then the device pages. Tables of member pointers pair each
 * field with its control, so read and show walk the same rows in the same order. Most show helpers
 * compare before setting, so fields that already match their controls leave those controls
 * untouched.
 */
#include "ui/editor_widgets.h"

#include "ui/channel_controls.h"
#include "ui/editor/channel_editor.h"
#include "ui/konf_we_page.h"
#include "ui/konf_wyj_page.h"
#include "ui/list_rules.h"
#include "ui/masked_edit.h"
#include "ui/opcje_inter_page.h"
#include "ui/ustawienia_rej_page.h"

#include "localisation/translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

namespace pravik {

namespace {

// The masked fields of the input page with their labels.
struct InputMasked {
    // The field in EditorFields, its edit and its label in the generated Ui::KonfWe. Each row is
    // resolved with .* on the editor's fields and on the page's m_ui.
    MaskedField EditorFields::*field;
    MaskedEdit* Ui::KonfWe::*edit;
    QLabel* Ui::KonfWe::*label;
};

// These rows also fill the first eight entries of maskedEdits, so every input edit gets the error
// reporter.
constexpr InputMasked InputMaskedFields[] = {
    {&EditorFields::kanalHigh, &Ui::KonfWe::KanalHigh, &Ui::KonfWe::lblKanalHigh},
    {&EditorFields::kanalLow, &Ui::KonfWe::KanalLow, &Ui::KonfWe::lblKanalLow},
    {&EditorFields::extLowBias, &Ui::KonfWe::ExtLowBias, &Ui::KonfWe::lblExtLowBias},
    {&EditorFields::extHigh, &Ui::KonfWe::ExtHigh, &Ui::KonfWe::lblExtHigh},
    {&EditorFields::threshold1, &Ui::KonfWe::Threshold1, &Ui::KonfWe::lbl30},
    {&EditorFields::hysteresis1, &Ui::KonfWe::Hysteresis1, &Ui::KonfWe::lbl31},
    {&EditorFields::threshold2, &Ui::KonfWe::Threshold2, &Ui::KonfWe::lbl33},
    {&EditorFields::hysteresis2, &Ui::KonfWe::Hysteresis2, &Ui::KonfWe::lbl34},
};

// The output times, in the order of KonfWyjPage::timeFields.
constexpr MaskedField LoggerFields::*TimeFields[] = {
    &LoggerFields::output1CloseDelay,    &LoggerFields::output1OpenDelay,
    &LoggerFields::output1CloseHoldTime, &LoggerFields::output1OpenHoldTime,
    &LoggerFields::output2CloseDelay,    &LoggerFields::output2OpenDelay,
    &LoggerFields::output2CloseHoldTime, &LoggerFields::output2OpenHoldTime,
};

// The drop-down lists whose selection is all the editor sets.
struct ListControl {
    // read takes only currentIndex from these lists, and showInputs sets only their index. Their
    // enabled and visible states are handled one by one in showInputs.
    ListField EditorFields::*field;
    QComboBox* Ui::KonfWe::*list;
};
constexpr ListControl ListControls[] = {
    {&EditorFields::cbJednostka, &Ui::KonfWe::cbJednostka},
    {&EditorFields::przecinek, &Ui::KonfWe::Przecinek},
    {&EditorFields::cbPodlaczenieRTD, &Ui::KonfWe::cbPodlaczenieRTD},
    {&EditorFields::alarm1Mode, &Ui::KonfWe::Alarm1Mode},
    {&EditorFields::alarm2Mode, &Ui::KonfWe::Alarm2Mode},
};

// isHidden is true after an explicit hide even while the page is off screen. So equality here
// means the widget is in the wrong state, and setVisible runs only then.
void ShowShown(QWidget* control, bool shown)
{
    if (control->isHidden() == shown)
        control->setVisible(shown);
}

// The selection is set first, then the enabled state. A selection of -1 comes from a list that had
// none when it was read.
void ShowList(QComboBox* list, const ListField& field)
{
    ShowIndex(list, field.index);
    list->setEnabled(field.enabled);
}

// The mask goes in before the text, so the text is laid over the mask it was formatted for. A
// field whose mask and text already match is not touched at all.
void ShowMasked(MaskedEdit* edit, const MaskedField& field)
{
    if (edit->editMask() != field.mask)
        edit->setEditMask(field.mask);
    if (edit->fieldText() != field.text)
        edit->setFieldText(field.text);
}

// QLineEdit::setText moves the caret to the end. Skipping an equal text keeps the caret where the
// user is typing, for example in the unit field while JednostkaChange runs.
void ShowText(QLineEdit* edit, const TextField& field)
{
    if (edit->text() != field.text)
        edit->setText(field.text);
    edit->setEnabled(field.enabled);
    ShowShown(edit, field.visible);
}

void ShowCheck(QCheckBox* box, const CheckField& field)
{
    box->setChecked(field.checked);
    box->setEnabled(field.enabled);
}

// A spin box is set only when its value differs, so an unchanged value raises no valueChanged.
void ShowSpin(QSpinBox* spin, int value)
{
    if (spin->value() != value)
        spin->setValue(value);
}

// The texts of the list's items in order, compared with TypWejsciaTexts so the input type list is
// rebuilt only when its items change.
QStringList ItemsOf(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// The hint of the output time fields: the range older firmware keeps to.
QString OutputTimeHint()
{
    // Each pass replaces the first remaining "%s": the range first, then the firmware. A
    // translation with a single "%s" shows only the range, and one with none shows no parts.
    QString hint = Translate(QStringLiteral("The range is limited to %s for firmware %s."));
    for (const QString& part : {QStringLiteral("0-999"), QStringLiteral("< 3.34")}) {
        const qsizetype at = hint.indexOf(QLatin1String("%s"));
        if (at >= 0)
            hint.replace(at, 2, part);
    }
    return hint;
}

}  // namespace

EditorWidgets::EditorWidgets(const EditorPages& pages) : m_pages(pages) {}

// Holds the eight input edits in InputMaskedFields order, then the output time edits. The size of
// 16 holds only while timeFields yields eight edits.
std::array<MaskedEdit*, 16> EditorWidgets::maskedEdits() const
{
    std::array<MaskedEdit*, 16> edits{};
    std::size_t i = 0;
    for (const InputMasked& row : InputMaskedFields)
        edits[i++] = m_pages.inputs.m_ui.*row.edit;
    for (MaskedEdit* time : m_pages.outputs.timeFields())
        edits[i++] = time;
    return edits;
}

// Only state the user can change is read. Enabled, visible, masks and labels belong to the fields
// and are only ever written by show.
void EditorWidgets::read(EditorFields& f, LoggerFields& p) const
{
    const Ui::KonfWe& in = m_pages.inputs.m_ui;
    f.sposobKonf.index = m_pages.inputs.configurationMode();
    f.nrKanalu.value = in.NrKanalu->value();
    f.typWejscia.index = in.TypWejscia->currentIndex();
    f.nazwaKanalu.text = in.NazwaKanalu->text();
    f.jednostka.text = in.Jednostka->text();
    f.filtr = in.Filtr->value();
    for (const ListControl& row : ListControls)
        (f.*row.field).index = (in.*row.list)->currentIndex();
    for (const InputMasked& row : InputMaskedFields)
        (f.*row.field).text = (in.*row.edit)->fieldText();
    // Every channel box is read up to MaxChannels, not just the current kind's channels. This lets
    // gatherLoggerSettings choose which bits it uses.
    for (int n = 0; n < MaxChannels; ++n) {
        const auto i = static_cast<std::size_t>(n);
        f.kan[i].checked = m_pages.inputs.kan(n)->isChecked();
        f.aktKan[i].checked = m_pages.recording.aktKan(n)->isChecked();
        f.usrKan[i].checked = m_pages.recording.usrKan(n)->isChecked();
        f.cbal1src[i].index = m_pages.outputs.source(1, n)->currentIndex();
        f.cbal2src[i].index = m_pages.outputs.source(2, n)->currentIndex();
    }

    const Ui::UstawieniaRej& rec = m_pages.recording.m_ui;
    p.trybRej.index = rec.TrybRej->currentIndex();
    p.zezwolenie.index = rec.Zezwolenie->currentIndex();
    p.okresCzas.index = rec.OkresCzas->currentIndex();
    p.okresJednostka.index = rec.OkresJednostka->currentIndex();
    const Ui::OpcjeInter& opt = m_pages.options.m_ui;
    p.podswietl.index = opt.Podswietl->currentIndex();
    p.jezykYXP.index = opt.JezykYXP->currentIndex();
    p.jasnosc = opt.Jasnosc->value();
    p.kontrast = opt.Kontrast->value();
    const Ui::KonfWyj& out = m_pages.outputs.m_ui;
    p.output1Mode.index = out.Output1Mode->currentIndex();
    p.output1Funct.index = out.Output1Funct->currentIndex();
    p.output2Mode.index = out.Output2Mode->currentIndex();
    p.output2Funct.index = out.Output2Funct->currentIndex();
    // Entry i of timeFields() and TimeFields[i] name the same output time.
    const auto times = m_pages.outputs.timeFields();
    for (std::size_t i = 0; i < times.size(); ++i)
        (p.*TimeFields[i]).text = times[i]->fieldText();
}

// Inputs, then channel boxes, then the device pages. Each pass writes only its own controls.
void EditorWidgets::show(const EditorFields& fields, const LoggerFields& pages)
{
    showInputs(fields);
    showChannelBoxes(fields);
    showPages(pages);
}

void EditorWidgets::showInputs(const EditorFields& f)
{
    const Ui::KonfWe& in = m_pages.inputs.m_ui;
    m_pages.inputs.setConfigurationMode(f.sposobKonf.index);
    in.SposobKonf->setEnabled(f.sposobKonf.enabled);
    // A maximum of 0 or less from the fields still gives the channel number box a maximum of 1.
    in.NrKanalu->setMaximum(std::max(f.nrKanalu.maximum, 1));
    in.NrKanalu->setSingleStep(f.nrKanalu.step);
    ShowSpin(in.NrKanalu, f.nrKanalu.value);
    ShowShown(in.NrKanalu, f.nrKanalu.visible);
    ShowShown(in.Label10, f.nrKanalu.visible);
    // An empty text clears the label instead of being passed to Translate.
    in.konfiguracja->setText(f.konfiguracja.isEmpty() ? QString() : Translate(f.konfiguracja));

    const QStringList types = TypWejsciaTexts(f);
    // clear and addItems drop the selection. ShowList just below puts back the index the fields
    // hold.
    if (ItemsOf(in.TypWejscia) != types) {
        in.TypWejscia->clear();
        in.TypWejscia->addItems(types);
    }
    ShowList(in.TypWejscia, f.typWejscia);
    in.grpInputOptions->setEnabled(f.grpInputOptionsEnabled);

    ShowText(in.NazwaKanalu, f.nazwaKanalu);
    ShowText(in.Jednostka, f.jednostka);
    // Only the indices are set here. Przecinek's enabled state and the visibility of cbJednostka
    // and the RTD connection list and label follow separately.
    for (const ListControl& row : ListControls)
        ShowIndex(in.*row.list, (f.*row.field).index);
    in.Przecinek->setEnabled(f.przecinek.enabled);
    ShowShown(in.cbJednostka, f.cbJednostka.visible);
    ShowShown(in.cbPodlaczenieRTD, f.cbPodlaczenieRTD.visible);
    ShowShown(in.lblPodlaczenieRTD, f.cbPodlaczenieRTD.visible);
    ShowSpin(in.Filtr, f.filtr);

    for (const InputMasked& row : InputMaskedFields) {
        const MaskedField& field = f.*row.field;
        ShowMasked(in.*row.edit, field);
        ShowShown(in.*row.edit, field.visible);
        ShowShown(in.*row.label, field.visible);
        // A field with an empty label leaves the label's current text in place.
        if (!field.label.isEmpty())
            (in.*row.label)->setText(Translate(field.label));
    }
}

void EditorWidgets::showChannelBoxes(const EditorFields& f)
{
    // Every channel's boxes and output source lists are shown, up to MaxChannels.
    for (int n = 0; n < MaxChannels; ++n) {
        const auto i = static_cast<std::size_t>(n);
        ShowCheck(m_pages.inputs.kan(n), f.kan[i]);
        ShowCheck(m_pages.recording.aktKan(n), f.aktKan[i]);
        ShowCheck(m_pages.recording.usrKan(n), f.usrKan[i]);
        ShowList(m_pages.outputs.source(1, n), f.cbal1src[i]);
        ShowList(m_pages.outputs.source(2, n), f.cbal2src[i]);
    }
}

void EditorWidgets::showPages(const LoggerFields& p)
{
    const Ui::UstawieniaRej& rec = m_pages.recording.m_ui;
    ShowIndex(rec.TrybRej, p.trybRej.index);
    // Zezwolenie is the only list on this page whose enabled state comes from the fields. The
    // others get their index only.
    ShowList(rec.Zezwolenie, p.zezwolenie);
    ShowIndex(rec.OkresCzas, p.okresCzas.index);
    ShowIndex(rec.OkresJednostka, p.okresJednostka.index);

    // The device language list is switched on and off by the identification.
    const Ui::OpcjeInter& opt = m_pages.options.m_ui;
    ShowIndex(opt.Podswietl, p.podswietl.index);
    ShowIndex(opt.JezykYXP, p.jezykYXP.index);
    ShowSpin(opt.Jasnosc, p.jasnosc);
    ShowSpin(opt.Kontrast, p.kontrast);

    const Ui::KonfWyj& out = m_pages.outputs.m_ui;
    ShowIndex(out.Output1Mode, p.output1Mode.index);
    ShowIndex(out.Output1Funct, p.output1Funct.index);
    ShowIndex(out.Output2Mode, p.output2Mode.index);
    ShowIndex(out.Output2Funct, p.output2Funct.index);
    // An empty hint clears the tooltip, so a device read (outputTimesRead) removes it from all
    // eight time fields.
    const QString hint = p.outputTimeHints ? OutputTimeHint() : QString();
    const auto times = m_pages.outputs.timeFields();
    for (std::size_t i = 0; i < times.size(); ++i) {
        ShowMasked(times[i], p.*TimeFields[i]);
        times[i]->setToolTip(hint);
    }
}

}  // namespace pravik

// The channel editor without its widgets: which channels the editor fields
// stand for, loading a channel into them, noticing edits, asking before they
// are stored, storing them, and keeping the per-channel boxes consistent.
//
// The editor works on three things it does not own: the configuration image,
// the fields of page KonfWe with the per-channel boxes (EditorFields), and
// the other pages' values that make LoggerSettings (LoggerFields). The main
// window copies a user's change into the fields, calls the control's
// handler, and copies the fields back into its widgets. A handler that the
// window would run because the program changed a control is run here
// directly, so the window copies back with its change signals blocked.
#pragma once

#include "model/config_image.h"
#include "model/input_setup.h"
#include "ui/editor/editor_fields.h"
#include "ui/editor/field_text.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace pravik {

// The two message boxes the editor shows, both with the caption "Pravik".
struct EditorPrompts {
    // A system-modal Yes/No question; true for Yes.
    std::function<bool(const QString& question)> askYesNo;
    // A warning with an OK button, owned by the main window.
    std::function<void(const QString& warning)> warn;
};

// The masked fields whose typed values are limited.
enum class NumberField {
    KanalLow,
    KanalHigh,
    Threshold1,
    Hysteresis1,
    Threshold2,
    Hysteresis2,
    ExtHigh,
    ExtLowBias
};

// The question before the editor's values are stored: "Save settings for"
// and " channel no 3 ?", " all channels ?" (target 9) or " selected
// channels ?" (target 10), the parts translated.
QString ConfirmApplyQuestion(int target);

// The items of TypWejscia as shown: "inact." translated, the rest as they are.
QStringList TypWejsciaTexts(const EditorFields& fields);

// A unit field's text with every '`' replaced by the degree sign, and the
// caret after the last one replaced (-1 when there was none).
struct UnitEdit {
    QString text;
    int caret;
};
UnitEdit ReplaceBackquotes(const QString& text);

class ChannelEditor {
  public:
    ChannelEditor(ConfigImage& image, EditorFields& fields, LoggerFields& pages, EditorPrompts prompts);

    // Handlers of the controls, run after the user's change is in the fields.
    void SposobKonfClick();  // also when the user leaves page KonfWe
    void NrKanaluChange();
    void ZmianaAkt();                      // any AktKan box
    void TypWejsciaChange();               // the input type: ApplyInputType
    void PrzecinekChange();                // the decimal point: ApplyDecimalPoint
    void NumberChange(NumberField field);  // KanalHighChange, ExtLowBiasChange, ...
    void JednostkaChange();                // the unit; the caret goes to jednostkaCaret()
    // The user changed a number field, the filter, brightness, contrast or an
    // output time: a field that no longer holds the number the program put
    // there stands for what it holds from now on.
    void fieldEdited();
    int jednostkaCaret() const { return m_unitCaret; }

    // Changes as the program makes them: each runs the control's handler when
    // the value changes, as a widget would.
    void setMode(int mode);
    void setChannelNumber(int number);
    void setRecorded(int channel, bool checked);  // AktKan box of channel index 0..7

    // Loads slot 0..9 into the fields (10 or more only refreshes the boxes).
    void ShowChannel(int slot);
    // Fills a slot from the fields, starting from a copy of slot source, or
    // from zeros when source is -1.
    void CollectChannel(int slot, int source);
    // True when the fields differ from a channel they stand for; overwrites
    // slot 8 with the fields' snapshot.
    bool EditorChanged();
    // Asks, warns about equal Hi and Lo values, then stores.
    void ConfirmApply(int target);
    // Stores the fields into the channels they stand for (target: the current
    // channel) and gathers LoggerSettings; the device write and the file save
    // call it without asking.
    void ApplyEditor(int target);
    void RefreshChannelBoxes();

    // Stores the selected type into the editor's slot, sets the fields up for
    // its category and shows the slot again.
    void ApplyInputType();
    void SetupInputCategory(InputCat category);
    void SetupFixedChannel(int position);
    void ApplyDecimalPoint();

    // After the image was switched to another kind (ConfigImage::SelectKind):
    // the editor's part of the kind's defaults, ending on channel 1.
    void kindSelected();
    // Shows LoggerSettings and the output sources on the pages.
    void showDeviceSettings();
    // The output blocks were read: the time fields take 4 or 3 digits and
    // lose their firmware hint.
    void outputTimesRead(bool fourDigits);
    // After a device read or a file load: shows the current channel when the
    // editor stands for one, refreshes the boxes, and takes the fields as the
    // snapshot that later edits are compared with.
    void showChannelAndSnapshot();
    // After a device read or a register-file load: ShowDeviceSettings, then
    // ShowChannelAndSnapshot.
    void configurationRead();

  private:
    int mode() const;
    int channels() const;
    void applySetup(const InputSetup& setup);
    void applyKanRule(bool startSelection);
    bool measurable(int channel) const;
    MaskedField& numberField(NumberField field);
    void limitField(NumberField field);
    // The number a field stores when the channel is collected.
    std::int16_t storedNumber(NumberField field);
    void bindChannel(int number, bool ask);
    void gatherLoggerSettings();
    void resetOutputs();

    ConfigImage& m_image;
    EditorFields& m_fields;
    LoggerFields& m_pages;
    EditorPrompts m_prompts;
    int m_unitCaret = -1;

    // What the fields were given for values they cannot show (see
    // ShownValue): the eight number fields by NumberField, the filter, and
    // on the other pages brightness, contrast and the eight output times.
    std::array<std::optional<ShownValue>, 8> m_shownNumbers{};
    std::optional<ShownValue> m_shownFilter;
    std::optional<ShownValue> m_shownBrightness;
    std::optional<ShownValue> m_shownContrast;
    std::array<std::optional<ShownValue>, 8> m_shownTimes{};
};

}  // namespace pravik

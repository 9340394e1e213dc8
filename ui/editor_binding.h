// The channel editor on the main window: the rules of ChannelEditor
// (ui/editor/channel_editor.h) driven by the controls of the pages KonfWe,
// KonfWyj, UstawieniaRej and OpcjeInter.
//
// Every handler and every call from the window runs the same way: the
// controls are read into the editor's fields, the editor's rule runs, and the
// fields are shown on the controls again. Handlers that a rule runs because
// it changes a control (the mode, the channel number, an AktKan box, the
// decimal point) are run by the editor itself, so the controls it sets while
// they are shown run nothing.
//
// The binding is the editor role of the window's operator (applyEditor,
// inputTypeChanged) and what a configuration-file load shows on the window
// (ConfigurationFileView).
#pragma once

#include "ui/editor/channel_editor.h"
#include "ui/editor_widgets.h"
#include "ui/masked_edit.h"

#include "device/device_view.h"
#include "files/configuration_file_view.h"

#include <QObject>

namespace pravik {

class EditorBinding : public QObject, public EditorHooks, public ConfigurationFileView {
    Q_OBJECT

  public:
    // reportError shows the refusal of an incomplete masked field.
    EditorBinding(ConfigImage& image, const EditorPages& pages, EditorPrompts prompts,
                  const MaskedEdit::Reporter& reportError, QObject* parent = nullptr);

    // The user leaves the page KonfWe: the mode handler, with its question.
    void SposobKonfClick();
    // Before a device write or a file save: the fields into the channels
    // the editor stands for and the pages into LoggerSettings, silently
    // (the editor's ApplyEditor).
    void applyEditor() override;
    // After a device read: the type of the editor's channel applied again
    // (ApplyInputType).
    void inputTypeChanged() override;
    // After ConfigImage::SelectKind: the kind's start state on channel 1.
    void kindSelected();
    void RefreshChannelBoxes() override;
    // The window of the pages, repainted at once.
    void repaintWindow() override;
    // The settings of the image the editor works on.
    void showDeviceSettings(const ConfigImage& image) override;
    void showChannelAndSnapshot() override;
    void configurationRead() override;
    void outputTimesRead(bool fourDigits) override;
    // The device page was cleared: the output times show their hint again.
    void showOutputTimeHints();
    // The texts of the fields in the current language.
    void retranslate();

    const EditorFields& fields() const { return m_fields; }

  private:
    void connectHandlers();
    void connectNumberFields();
    void connectDisplayFields();
    // Reads the controls, runs the rule, shows the fields.
    template <typename Rule> void run(Rule&& rule);

    ConfigImage& m_image;
    EditorFields m_fields;
    LoggerFields m_pages;
    ChannelEditor m_editor;
    EditorPages m_controls;
    EditorWidgets m_widgets;
    int m_depth = 0;         // rules running, a question box may be up
    bool m_showing = false;  // the fields are being shown: controls run nothing
};

}  // namespace pravik

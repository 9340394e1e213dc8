// The channel editor's fields on the window's controls: which control shows
// which field of EditorFields and LoggerFields (ui/editor/editor_fields.h).
// The binding reads the controls into the fields before a handler runs and
// shows the fields on the controls after it.
#pragma once

#include "ui/editor/editor_fields.h"

#include <array>

namespace pravik {

class KonfWePage;
class KonfWyjPage;
class MaskedEdit;
class OpcjeInterPage;
class UstawieniaRejPage;

// The four pages whose controls the editor fills.
struct EditorPages {
    KonfWePage& inputs;
    KonfWyjPage& outputs;
    UstawieniaRejPage& recording;
    OpcjeInterPage& options;
};

class EditorWidgets {
  public:
    explicit EditorWidgets(const EditorPages& pages);

    // What the user can change: selections, texts, numbers and ticks.
    void read(EditorFields& fields, LoggerFields& pages) const;
    // Everything the fields hold: values, masks, items, labels and hints in
    // the current language, which controls are enabled and shown. A control
    // is set only where it differs, so a field being typed into keeps its
    // caret and its unfinished text.
    void show(const EditorFields& fields, const LoggerFields& pages);

    // The sixteen masked fields: the eight of the input page, then the
    // eight output times.
    std::array<MaskedEdit*, 16> maskedEdits() const;

  private:
    void showInputs(const EditorFields& fields);
    void showChannelBoxes(const EditorFields& fields);
    void showPages(const LoggerFields& pages);

    EditorPages m_pages;
};

}  // namespace pravik

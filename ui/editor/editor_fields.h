// The channel editor's controls as plain values, named after the controls
// they stand for (nrKanalu is NrKanalu, cbal1src[3] is cbal1src3). The
// editor's rules read and change these; the main window copies them to and
// from its widgets. Texts of masked fields are the fields' texts without
// literals ("+1000" for the shown +100,0), masks are in the notation of
// model/value_scaling.h, and labels are message identifiers to be shown
// translated.
#pragma once

#include "model/config_image.h"

#include <QString>

#include <array>
#include <span>
#include <string_view>

namespace pravik {

// A drop-down list or a radio group: the selected item (-1 for none).
struct ListField {
    int index = 0;
    bool enabled = true;
    bool visible = true;
};

// A plain edit field (NazwaKanalu, Jednostka); texts in the program's
// Latin-1 range.
struct TextField {
    QString text{};
    bool enabled = true;
    bool visible = true;
};

// A masked edit field; visible also stands for its label.
struct MaskedField {
    QString text{};
    QString mask{};
    bool visible = true;
    QString label{};  // where the rules set one
};

struct SpinField {
    int value = 1;
    int maximum = MaxChannels;
    int step = 1;
    bool visible = true;
};

struct CheckField {
    bool checked = false;
    bool enabled = false;
};

// Items of SposobKonf.
enum EditorMode : int { ModeSingle = 0, ModeSelected = 1, ModeAll = 2 };

// Page KonfWe, the per-channel boxes of the recording page and the output
// source lists.
struct EditorFields {
    ListField sposobKonf;
    SpinField nrKanalu;
    QString konfiguracja;  // empty, "selected" or "all"

    // TypWejscia: its items (the entry "inact." is a message identifier, the
    // others fixed texts) and selection.
    std::span<const std::string_view> typWejsciaItems;
    ListField typWejscia;
    bool grpInputOptionsEnabled = true;

    TextField nazwaKanalu;
    TextField jednostka;
    ListField cbJednostka{0, true, false};  // "°C", "°F"
    ListField przecinek{1};                 // "0", "0,0", "0,00", "0,000"
    int filtr = 0;
    MaskedField kanalHigh{.text = "+1000", .mask = "#000,0;0;_", .label = "Hi value:"};
    MaskedField kanalLow{.text = "+0000", .mask = "#000,0;0;_", .label = "Lo value:"};
    MaskedField extLowBias{.text = "000", .mask = "0,00;0;_", .label = "Lower extension:"};
    MaskedField extHigh{.text = "000", .mask = "0,00;0;_", .label = "Upper extension:"};
    ListField cbPodlaczenieRTD{0, true, false};  // with lblPodlaczenieRTD: "3-wire", "2-wire"

    ListField alarm1Mode;
    MaskedField threshold1{.text = "+1000", .mask = "#000,0;0;_"};
    MaskedField hysteresis1{.text = "+0000", .mask = "#000,0;0;_"};
    ListField alarm2Mode;
    MaskedField threshold2{.text = "+1000", .mask = "#000,0;0;_"};
    MaskedField hysteresis2{.text = "+0000", .mask = "#000,0;0;_"};

    std::array<CheckField, MaxChannels> kan{{{true, false}}};  // kan0 checked at start
    std::array<CheckField, MaxChannels> aktKan{};
    std::array<CheckField, MaxChannels> usrKan{};
    std::array<ListField, MaxChannels> cbal1src{};
    std::array<ListField, MaxChannels> cbal2src{};
};

// The other pages' controls whose values make LoggerSettings.
struct LoggerFields {
    ListField trybRej;
    ListField zezwolenie;
    ListField okresCzas;
    ListField okresJednostka;
    ListField podswietl;
    ListField jezykYXP;
    int jasnosc = 70;
    int kontrast = 50;

    ListField output1Mode;
    ListField output1Funct;
    MaskedField output1CloseDelay{.text = "0000", .mask = "0000;0;_"};
    MaskedField output1OpenDelay{.text = "0000", .mask = "0000;0;_"};
    MaskedField output1CloseHoldTime{.text = "0000", .mask = "0000;0;_"};
    MaskedField output1OpenHoldTime{.text = "0000", .mask = "0000;0;_"};
    ListField output2Mode;
    ListField output2Funct;
    MaskedField output2CloseDelay{.text = "0000", .mask = "0000;0;_"};
    MaskedField output2OpenDelay{.text = "0000", .mask = "0000;0;_"};
    MaskedField output2CloseHoldTime{.text = "0000", .mask = "0000;0;_"};
    MaskedField output2OpenHoldTime{.text = "0000", .mask = "0000;0;_"};
    // The hint "The range is limited to ..." of the eight time fields.
    bool outputTimeHints = true;
};

}  // namespace pravik

// The texts of the five pages in the current interface language, each set
// from its English message identifier through Translate. Items of a list are
// replaced in place, so every list keeps its selected item. The window's
// own texts (commands, status bar, tabs, file dialogs, device list) are set
// by TPanel::RetranslateWindow, which calls these.
#pragma once

#include "model/config_image.h"
#include "model/device_catalogue.h"

namespace pravik {

class InformacjePage;
class KonfWePage;
class KonfWyjPage;
class OpcjeInterPage;
class UstawieniaRejPage;

// kind: the selected kind; channel: the editor's current channel (1 to 8),
// for the labels of the range and extension fields.
void RetranslateKonfWe(KonfWePage& page, DeviceKind kind, int channel);
void RetranslateKonfWyj(KonfWyjPage& page);
void RetranslateUstawieniaRej(UstawieniaRejPage& page);
void RetranslateOpcjeInter(OpcjeInterPage& page, DeviceKind kind);
// Also the remaining time and the recording state, from their stored values.
void RetranslateInformacje(InformacjePage& page);

}  // namespace pravik

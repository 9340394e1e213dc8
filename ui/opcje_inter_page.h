// Page `OpcjeInter`, "Interface options": the serial line (port, speed,
// slave address) with the button that searches the line for devices, the
// display, the two language lists, and the write lock and clock buttons.
#pragma once

#include "ui_opcje_inter.h"

#include "model/device_catalogue.h"

#include <QWidget>

class QTabWidget;

namespace pravik {

class OpcjeInterPage : public QWidget {
    Q_OBJECT

  public:
    // Index of 9600 bit/s in `Transmisja`.
    static constexpr int DefaultSpeedIndex = 3;
    static constexpr int DefaultSpeed = 9600;

    explicit OpcjeInterPage(QTabWidget* pageControl);

    // Every time the page comes into view: focus to the page control, then
    // NormaliseLists.
    void OpcjeInterShow();
    // Lists without a selection: 9600 bit/s, the port COM1, and the first
    // item of the backlight and both language lists. Also run at exit,
    // before the settings are written.
    void normaliseLists();

    // The line speed the selected `Transmisja` item names; 9600 when no item
    // is selected.
    int speed() const;

    // The port and display groups' fields in one column: both label
    // columns as wide as the widest label of the two. Run after the texts
    // change.
    void arrangeFields();

    // The serial line a device was found on: the port (the port list built
    // again when it does not list it yet), the speed's item and the address.
    // A port or speed the lists do not hold leaves that list as it is.
    void setLine(int port, int speed, int address);

    // The lists' start state before the saved settings: 9600 bit/s, the
    // port list filled with COM2 selected (COM1 without it), the first
    // backlight item.
    void restoreListDefaults();
    // The saved line: the port (COM1 when the list does not hold it), the
    // speed's item index and the address.
    void restoreLine(int port, int speedIndex, int address);
    // What the window saves and links to.
    int port() const;
    int speedIndex() const;
    int address() const;
    int programLanguage() const;
    // The interface language's item in both language lists.
    void showLanguage(int index);
    // `JezykYXP`: a list that can be changed or a disabled box; firstEntry
    // selects its first entry.
    void setDeviceLanguageList(bool selectable, bool firstEntry);

  signals:
    // "Find devices..." was pressed.
    void findDevicesRequested();
    // `Synchro` and `Blokada` were pressed.
    void clockSyncRequested();
    void lockRequested();
    // The user picked an interface language in `JezykPravik`.
    void programLanguagePicked();

  private:
    // The form stays the page's own; the editor's control tables and the
    // page's text table work on it directly.
    friend class EditorWidgets;
    friend class EditorBinding;
    friend void RetranslateOpcjeInter(OpcjeInterPage& page, DeviceKind kind);
    Ui::OpcjeInter m_ui;
    QTabWidget* m_pageControl;
};

}  // namespace pravik

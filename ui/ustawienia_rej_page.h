// Page `UstawieniaRej`, "Logging setup": recorded and averaged channels,
// write mode, trigger and recording period.
#pragma once

#include "ui_ustawienia_rej.h"

#include <QWidget>

class QCheckBox;
class QTabWidget;

namespace pravik {

class UstawieniaRejPage : public QWidget {
    Q_OBJECT

  public:
    explicit UstawieniaRejPage(QTabWidget* pageControl);

    // Every time the page comes into view: focus to the page control, and
    // lists without a selection get their first item.
    void UstawieniaRejShow();

    QCheckBox* aktKan(int channel) const;  // AktKan0 ... AktKan7
    QCheckBox* usrKan(int channel) const;  // UsrKan0 ... UsrKan7

    // The lists' start state before the saved settings: their first items.
    void restoreListDefaults();

  signals:
    // One of the AktKan boxes changed, by the user or the program.
    void recordingBoxChanged();

  private:
    // The form stays the page's own; the editor's control tables and the
    // page's text table work on it directly.
    friend class EditorWidgets;
    friend void RetranslateUstawieniaRej(UstawieniaRejPage& page);
    Ui::UstawieniaRej m_ui;
    QTabWidget* m_pageControl;
};

}  // namespace pravik

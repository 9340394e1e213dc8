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

    Ui::UstawieniaRej ui;

    // Every time the page comes into view: focus to the page control, and
    // lists without a selection get their first item.
    void UstawieniaRejShow();

    QCheckBox* aktKan(int channel) const;  // AktKan0 ... AktKan7
    QCheckBox* usrKan(int channel) const;  // UsrKan0 ... UsrKan7

  signals:
    // One of the AktKan boxes changed, by the user or the program.
    void recordingBoxChanged();

  private:
    QTabWidget* m_pageControl;
};

}  // namespace pravik

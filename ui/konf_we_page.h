// Page `KonfWe`, "Inputs settings": the channel editor's fields. The page
// owns its show rule; what the fields do belongs to the channel editor.
#pragma once

#include "ui_konf_we.h"

#include <QWidget>

class QCheckBox;
class QTabWidget;

namespace pravik {

class KonfWePage : public QWidget {
    Q_OBJECT

  public:
    explicit KonfWePage(QTabWidget* pageControl);

    Ui::KonfWe ui;

    // Every time the page comes into view: focus to the page control, and
    // lists without a selection get their first sensible item.
    void KonfWeShow();

    // kan0 ... kan7.
    QCheckBox* kan(int channel) const;
    // The item index of `SposobKonf`: 0 single channel, 1 selected channels,
    // 2 all channels.
    int configurationMode() const;
    void setConfigurationMode(int mode);

  signals:
    // An item of `SposobKonf` was chosen (by the user or the program).
    void configurationModeClicked();

  private:
    QTabWidget* m_pageControl;
};

}  // namespace pravik

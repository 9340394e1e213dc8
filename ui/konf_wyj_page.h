// Page `KonfWyj`, "Outputs settings": the two outputs and the alarm sources
// of every channel.
#pragma once

#include "ui_konf_wyj.h"

#include <QWidget>

#include <array>

class QComboBox;

namespace pravik {

class MaskedEdit;

class KonfWyjPage : public QWidget {
    Q_OBJECT

  public:
    KonfWyjPage();

    // Every time the page comes into view: lists without a selection get
    // their first item.
    void KonfWyjShow();

    // cbal1src0 ... cbal1src7 (output 1) and cbal2src0 ... cbal2src7.
    QComboBox* source(int output, int channel) const;
    // The eight time fields: output 1 close delay, open delay, closed hold
    // time, open hold time, then the same for output 2.
    std::array<MaskedEdit*, 8> timeFields() const;

  private:
    // The form stays the page's own; the editor's control tables and the
    // page's text table work on it directly.
    friend class EditorWidgets;
    friend void RetranslateKonfWyj(KonfWyjPage& page);
    Ui::KonfWyj m_ui;
};

}  // namespace pravik

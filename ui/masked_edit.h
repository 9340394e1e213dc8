// A masked edit field of the main window (KanalHigh, ExtLowBias, the output
// times, ...).
//
// It carries its mask in the program's notation ("#000,0;0;_", see
// edit_mask.h) and offers the field's text in that sense: "+1000" for the
// shown +100,0. Leaving the field while a required digit is missing is
// refused: the program beeps, reports "Invalid input value." as an error and
// keeps the focus in the field; Escape brings back the text the field had
// when it got the focus.
#pragma once

#include "ui/edit_mask.h"

#include <QLineEdit>
#include <QString>

#include <cstdint>
#include <functional>

namespace pravik {

class MaskedEdit : public QLineEdit {
    Q_OBJECT

  public:
    // Shows an error message (already translated); the main window routes it
    // to its message box.
    using Reporter = std::function<void(const QString& message)>;

    explicit MaskedEdit(QWidget* parent = nullptr);

    // Sets the mask and keeps the field's text, so that after a change of the
    // decimal point the same digits show with the comma moved.
    void setEditMask(const QString& mask);
    QString editMask() const { return m_maskText; }

    // The field's text: the characters of its non-literal positions, blanks
    // left out.
    QString fieldText() const;
    // Shows a text right-aligned in the mask.
    void setFieldText(const QString& value);
    // The text read as a whole number, 0 when it is not one, kept to 16 bits.
    std::int16_t fieldNumber() const;
    // True when every required digit is there.
    bool isComplete() const;

    void setReporter(Reporter reporter) { m_reporter = std::move(reporter); }

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QString m_maskText;
    EditMask m_mask;
    QString m_textOnEntry;  // what Escape brings back
    bool m_entered = false;
    Reporter m_reporter;
};

}  // namespace pravik

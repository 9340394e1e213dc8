#include "ui/masked_edit.h"

#include "localisation/translate.h"
#include "model/value_scaling.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <string_view>

namespace pravik {

namespace {

const char* const InvalidInput = "Invalid input value.\r\nUse escape key to abandon changes.";

// Focus that goes to another window or a popup comes back by itself; only
// the other reasons mean that the user leaves the field.
bool Leaving(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

}  // namespace

MaskedEdit::MaskedEdit(QWidget* parent) : QLineEdit(parent) {}

void MaskedEdit::setEditMask(const QString& mask)
{
    const QString kept = fieldText();
    m_maskText = mask;
    m_mask = EditMask(mask);
    setInputMask(m_mask.inputMask());
    setFieldText(kept);
}

QString MaskedEdit::fieldText() const
{
    return m_mask.textFromDisplay(displayText());
}

void MaskedEdit::setFieldText(const QString& value)
{
    // A text replaced while the user types keeps the caret where it was.
    const int caret = cursorPosition();
    const bool typing = hasFocus();
    const QString shown = m_mask.displayFromText(value);
    if (m_mask.isEmpty() || !shown.contains(m_mask.blank())) {
        setText(shown);
        if (typing)
            setCursorPosition(caret);
        return;
    }
    // Qt's setText() packs the characters to the left and ignores blanks, so
    // a text shorter than the mask is put in position by position.
    const QString before = text();
    {
        const QSignalBlocker quiet(this);
        setText(QString());
        for (int i = 0; i < shown.size(); ++i) {
            if (m_mask.isLiteral(i) || shown[i] == m_mask.blank())
                continue;
            setCursorPosition(i);
            insert(QString(shown[i]));
        }
        setCursorPosition(typing ? caret : 0);
    }
    if (text() != before)
        emit textChanged(text());
}

std::int16_t MaskedEdit::fieldNumber() const
{
    const QByteArray latin1 = fieldText().toLatin1();
    return FieldNumber(std::string_view(latin1.constData(), static_cast<std::size_t>(latin1.size())));
}

bool MaskedEdit::isComplete() const
{
    return m_mask.isComplete(displayText());
}

void MaskedEdit::focusInEvent(QFocusEvent* event)
{
    // Focus that returns after a refusal or a message box keeps the text of
    // the first entry for Escape.
    if (!m_entered) {
        m_entered = true;
        m_textOnEntry = fieldText();
    }
    QLineEdit::focusInEvent(event);
}

void MaskedEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_entered || !Leaving(event->reason()))
        return;
    if (isComplete() || !isVisible() || !isEnabled()) {
        m_entered = false;
        return;
    }
    // Taking the focus back while Qt is still moving it means the widget
    // that was to get it never receives it.
    QApplication::beep();
    setFocus(Qt::OtherFocusReason);
    if (m_reporter)
        m_reporter(Translate(QString::fromLatin1(InvalidInput)));
}

void MaskedEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_entered) {
        setFieldText(m_textOnEntry);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace pravik

// The question a close asks when the configuration on screen has edits
// neither sent to the device nor saved to a file.
#include "ui/prompter.h"

#include <QMessageBox>
#include <QPushButton>

namespace pravik {

Prompter::PendingEdits WidgetPrompter::pendingEdits(QWidget* parent, const QString& text,
                                                    const QString& sendCaption)
{
    // The box of the program's other questions; Qt names Discard and Cancel
    // in the window's language. Cancel, the default and Escape, keeps the
    // window: neither a device write nor a loss follows a slip of a key.
    const std::unique_ptr<QMessageBox> box =
        BuildMessageBox(parent, QStringLiteral("Pravik"), text, Operator::Buttons::OkCancel,
                        Operator::Icon::Question, Operator::Answer::Cancel);
    box->removeButton(box->button(QMessageBox::Ok));
    QPushButton* send = box->addButton(sendCaption, QMessageBox::AcceptRole);
    send->setObjectName(QStringLiteral("sendEdits"));
    QPushButton* discard = box->addButton(QMessageBox::Discard);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setEscapeButton(QMessageBox::Cancel);
    box->exec();
    if (box->clickedButton() == send)
        return PendingEdits::Send;
    if (box->clickedButton() == discard)
        return PendingEdits::Discard;
    return PendingEdits::Stay;
}

}  // namespace pravik

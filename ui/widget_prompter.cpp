#include "ui/prompter.h"

#include <QFileDialog>
#include <QMessageBox>

namespace pravik {

namespace {

QMessageBox::StandardButton ButtonOf(Operator::Answer answer)
{
    switch (answer) {
    case Operator::Answer::Ok:
        return QMessageBox::Ok;
    case Operator::Answer::Cancel:
        return QMessageBox::Cancel;
    case Operator::Answer::Yes:
        return QMessageBox::Yes;
    case Operator::Answer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButtons ButtonsOf(Operator::Buttons buttons)
{
    switch (buttons) {
    case Operator::Buttons::Ok:
        return QMessageBox::Ok;
    case Operator::Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Operator::Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(Operator::Icon icon)
{
    switch (icon) {
    case Operator::Icon::None:
        return QMessageBox::NoIcon;
    case Operator::Icon::Warning:
        return QMessageBox::Warning;
    case Operator::Icon::Information:
        return QMessageBox::Information;
    case Operator::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

Operator::Answer AnswerOf(int button)
{
    switch (button) {
    case QMessageBox::Cancel:
        return Operator::Answer::Cancel;
    case QMessageBox::Yes:
        return Operator::Answer::Yes;
    case QMessageBox::No:
        return Operator::Answer::No;
    default:
        return Operator::Answer::Ok;
    }
}

}  // namespace

Operator::Answer WidgetPrompter::message(QWidget* parent, const QString& text, Operator::Buttons buttons,
                                         Operator::Icon icon, Operator::Answer defaultButton)
{
    QMessageBox box(IconOf(icon), QStringLiteral("Pravik"), QString(), ButtonsOf(buttons), parent);
    // Messages carry file names and device texts: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box.setDefaultButton(ButtonOf(defaultButton));
    // Closing the box with Escape or its title bar counts as the safe answer.
    box.setEscapeButton(buttons == Operator::Buttons::YesNo      ? QMessageBox::No
                        : buttons == Operator::Buttons::OkCancel ? QMessageBox::Cancel
                                                                 : QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // Above the progress dialog, which stays on top of the program's windows.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return AnswerOf(box.exec());
}

void WidgetPrompter::notice(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, caption, QString(), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

QString WidgetPrompter::openFileName(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent, request.title, request.folder, request.filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString WidgetPrompter::saveFileName(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent, request.title, request.folder, request.filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // Asking before an existing file is replaced is the dialog's own default.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace pravik

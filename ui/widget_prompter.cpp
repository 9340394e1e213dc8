#include "ui/prompter.h"

#include "ui/progress_dialog.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QTreeView>

namespace pravik {

namespace {

// The file dialog's least size.
constexpr int FileDialogWidth = 760;
constexpr int FileDialogHeight = 460;
// Blanks for each tab that opens a line of a message.
constexpr int ListIndent = 4;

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

// The text as a box shows it: line feeds alone, and a tab that opens a line
// (the items of a list, "\t- run MAIN MENU of device") as a short indent
// of blanks; a label would move such an item to its next tab stop, far to
// the right of the line above.
QString BoxText(const QString& text)
{
    QStringList lines =
        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        qsizetype tabs = 0;
        while (tabs < line.size() && line.at(tabs) == QLatin1Char('\t'))
            ++tabs;
        if (tabs > 0)
            line.replace(0, tabs, QString(tabs * ListIndent, QLatin1Char(' ')));
    }
    return lines.join(QLatin1Char('\n'));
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

std::unique_ptr<QMessageBox> BuildMessageBox(QWidget* parent, const QString& caption, const QString& text,
                                             Operator::Buttons buttons, Operator::Icon icon,
                                             Operator::Answer defaultButton)
{
    auto box = std::make_unique<QMessageBox>(IconOf(icon), caption, QString(), ButtonsOf(buttons), parent);
    // Messages carry file names and device texts: never read them as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(BoxText(text));
    // The text can be selected and copied: a command it gives, a path, the
    // lines to pass on to whoever helps.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setDefaultButton(ButtonOf(defaultButton));
    // Closing the box with Escape or its title bar counts as the safe answer.
    box->setEscapeButton(buttons == Operator::Buttons::YesNo      ? QMessageBox::No
                         : buttons == Operator::Buttons::OkCancel ? QMessageBox::Cancel
                                                                  : QMessageBox::Ok);
    box->setWindowModality(Qt::ApplicationModal);
    // Above every other window of the program.
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    return box;
}

std::unique_ptr<QFileDialog> BuildFileDialog(QWidget* parent, const FileDialogRequest& request,
                                             FileDialogMode mode)
{
    auto dialog = std::make_unique<QFileDialog>(parent, request.title, request.folder,
                                                request.filters.join(QStringLiteral(";;")));
    if (mode == FileDialogMode::Open) {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDefaultSuffix(request.defaultSuffix);
    }
    // The list with its details, every size, type and date whole: those
    // columns take what their entries and headings need, the name the rest,
    // in a dialog wide enough for all four.
    dialog->setViewMode(QFileDialog::Detail);
    if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    QSize size = dialog->sizeHint().expandedTo(QSize(FileDialogWidth, FileDialogHeight));
    if (const QScreen* screen = parent ? parent->screen() : dialog->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    dialog->resize(size);
    return dialog;
}

Operator::Answer WidgetPrompter::message(QWidget* parent, const QString& text, Operator::Buttons buttons,
                                         Operator::Icon icon, Operator::Answer defaultButton)
{
    const std::unique_ptr<QMessageBox> box =
        BuildMessageBox(parent, QStringLiteral("Pravik"), text, buttons, icon, defaultButton);
    return AnswerOf(box->exec());
}

void WidgetPrompter::notice(QWidget* parent, const QString& caption, const QString& text)
{
    BuildMessageBox(parent, caption, text, Operator::Buttons::Ok, Operator::Icon::Warning,
                    Operator::Answer::Ok)
        ->exec();
}

QString WidgetPrompter::openFileName(QWidget* parent, const FileDialogRequest& request)
{
    const std::unique_ptr<QFileDialog> dialog = BuildFileDialog(parent, request, FileDialogMode::Open);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst();
}

QString WidgetPrompter::saveFileName(QWidget* parent, const FileDialogRequest& request)
{
    // Asking before an existing file is replaced is the dialog's own default.
    const std::unique_ptr<QFileDialog> dialog = BuildFileDialog(parent, request, FileDialogMode::Save);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst();
}

void PromptedMessages::setProgressDialog(TDialog* dialog)
{
    m_dialog = dialog;
}

void PromptedMessages::stepAside()
{
    if (m_dialog)
        m_dialog->stepAside();
}

void PromptedMessages::showError(const QString& text)
{
    if (m_window->isMinimized())
        m_window->showNormal();
    stepAside();
    m_prompter.message(m_window, text, Buttons::Ok, Icon::None, Answer::Ok);
}

MessageView::Answer PromptedMessages::ask(const QString& text, Buttons buttons, Icon icon,
                                          Answer defaultButton)
{
    stepAside();
    return m_prompter.message(m_window, text, buttons, icon, defaultButton);
}

}  // namespace pravik

// Qt's own texts in the window's language: the buttons of the real message
// boxes and the open and save dialogs, built as the program builds them but
// not shown modally. They need Qt's translation files (Debian's
// qt6-translations-l10n, installed by scripts/install-deps).
#include "tests/ui/window_under_test.h"

#include "ui/qt_translations.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace pravik;
using namespace pravik::testing;

namespace {

// The values are indices of the JezykPravik list, passed to pick and compared with its
// currentIndex.
enum Language { Polish = 0, English = 1, French = 2, Spanish = 3, German = 4 };

// Only the four non-English files are checked, since English is what Qt's own source strings
// already read.
bool QtTranslationsInstalled()
{
    for (const char* code : {"pl", "fr", "es", "de"})
        if (!QFile::exists(QDir(QtTranslations::folder()).filePath(QStringLiteral("qtbase_%1.qm").arg(code))))
            return false;
    return true;
}

// GTEST_SKIP returns from the function it expands in, so the macro is used as the first statement
// of a test body.
#define SKIP_WITHOUT_QT_TRANSLATIONS()                                                                       \
    if (!QtTranslationsInstalled())                                                                          \
    GTEST_SKIP() << "Qt's translations (qtbase_<code>.qm) are not in "                                       \
                 << QtTranslations::folder().toStdString()                                                   \
                 << ": install qt6-translations-l10n (scripts/install-deps)"

// Mnemonic ampersands are removed so "&Yes" compares as "Yes"; a missing button yields "(none)",
// which then shows in the failure message.
QString ButtonText(const QMessageBox& box, QMessageBox::StandardButton which)
{
    const QAbstractButton* button = box.button(which);
    return button ? button->text().remove(QLatin1Char('&')) : QStringLiteral("(none)");
}

TEST(QtTexts, TheButtonsOfABoxReadInTheWindowsLanguage)
{
    SKIP_WITHOUT_QT_TRANSLATIONS();
    WindowUnderTest w;  // a fresh installation starts in Polish
    const struct {
        Language language;
        const char* yes;
        const char* no;
        const char* ok;
        const char* cancel;
    } rows[] = {
        {Polish, "Tak", "Nie", "OK", "Anuluj"},       {English, "Yes", "No", "OK", "Cancel"},
        {German, "Ja", "Nein", "OK", "Abbrechen"},    {French, "Oui", "Non", "OK", "Annuler"},
        {Spanish, "Sí", "No", "Aceptar", "Cancelar"}, {Polish, "Tak", "Nie", "OK", "Anuluj"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        // A fresh window is already Polish, so the first row picks nothing; the last Polish row
        // does pick, because the list is on Spanish by then.
        if (row.language != Polish || w.find<QComboBox>("JezykPravik")->currentIndex() != Polish)
            w.pick("JezykPravik", row.language);
        const auto question =
            BuildMessageBox(&w.panel(), QStringLiteral("Pravik"), QStringLiteral("?"),
                            Operator::Buttons::YesNo, Operator::Icon::Question, Operator::Answer::No);
        EXPECT_EQ(ButtonText(*question, QMessageBox::Yes), QString::fromUtf8(row.yes));
        EXPECT_EQ(ButtonText(*question, QMessageBox::No), QString::fromUtf8(row.no));
        // The answer passed to BuildMessageBox becomes the default button, here No.
        EXPECT_EQ(question->defaultButton(), question->button(QMessageBox::No));
        const auto notice =
            BuildMessageBox(&w.panel(), QStringLiteral("Pravik"), QStringLiteral("!"),
                            Operator::Buttons::OkCancel, Operator::Icon::Warning, Operator::Answer::Cancel);
        EXPECT_EQ(ButtonText(*notice, QMessageBox::Ok), QString::fromUtf8(row.ok));
        EXPECT_EQ(ButtonText(*notice, QMessageBox::Cancel), QString::fromUtf8(row.cancel));
    }
}

// A file dialog in the folder, shown and filled: its file list in the view
// with sizes, types and dates.
QTreeView* ShownFileList(QFileDialog& dialog)
{
    // The view is found by type and by the object name "treeView"; if either is missing the
    // function returns null and the caller's assertion fails.
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!model || !list)
        return nullptr;
    // The spy exists before show so a load that finishes during show is not missed.
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    dialog.show();
    // Waits only when the folder has no rows yet, for at most ten seconds; a timeout returns null.
    if (model->rowCount(model->index(dialog.directory().absolutePath())) == 0 && !loaded.wait(10000))
        return nullptr;
    // Posted events are flushed so the resizing that follows the load is applied before widths are
    // measured.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return list;
}

TEST(QtTexts, TheFileDialogSpeaksTheWindowsLanguageAndShowsWholeColumns)
{
    SKIP_WITHOUT_QT_TRANSLATIONS();
    WindowUnderTest w;
    QTemporaryDir folder;
    // A non-ASCII name with 904 bytes gives the name and size columns real content to fit.
    QFile file(folder.filePath(QStringLiteral("kocioł-wschodni.dlc")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(904, '\0'));
    file.close();

    for (const Language language : {Polish, German, English}) {
        SCOPED_TRACE(language);
        if (language != Polish)
            w.pick("JezykPravik", language);
        for (const FileDialogMode mode : {FileDialogMode::Open, FileDialogMode::Save}) {
            const FileDialogRequest request{QStringLiteral("Pravik"),
                                            folder.path(),
                                            {QStringLiteral("Plik konfiguracji rejestratora (*.dlc)")},
                                            QStringLiteral("dlc")};
            const auto dialog = BuildFileDialog(&w.panel(), request, mode);
            // Qt's own words, in the window's language.
            const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
            EXPECT_EQ(dialog->labelText(QFileDialog::LookIn), lookIn);
            // The text equals the English source only when English is picked; in Polish and German
            // it must differ.
            EXPECT_EQ(lookIn == QStringLiteral("Look in:"), language == English) << lookIn.toStdString();

            // Every column as wide as its widest entry and its heading.
            QTreeView* list = ShownFileList(*dialog);
            ASSERT_TRUE(list) << "the dialog's file list did not fill";
            ASSERT_GE(list->model()->rowCount(list->rootIndex()), 1);
            const QHeaderView* header = list->header();
            for (int column = 0; column < header->count(); ++column) {
                if (header->isSectionHidden(column))
                    continue;
                // Called through the base class, where the member is public; virtual dispatch
                // still measures the widest entry with the tree view's own code.
                const int widest = static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(column);
                const int needed = std::max(widest, header->sectionSizeHint(column));
                EXPECT_GE(header->sectionSize(column), needed)
                    << "column " << column << " \""
                    << list->model()->headerData(column, Qt::Horizontal).toString().toStdString() << "\"";
            }
            // The header's total length must fit the viewport, so no column runs past the visible
            // list.
            EXPECT_LE(header->length(), list->viewport()->width()) << "the columns run past the list";
            dialog->hide();
        }
    }
}

TEST(MessageBoxes, AListOfAMessageIsIndentedNotPushedToATabStop)
{
    // The erase instructions: items opened by a tab. The box shows them a
    // little to the right of the line above, as a list; the rest of the
    // text exactly as given, never read as markup.
    const QString text = QStringLiteral(
        "To perform device memory erase:\r\n\t- run MAIN MENU of device\r\n\t- go to \"Device information\" "
        "menu\r\n\t- press \"OK\" button located below\r\n\r\nTo cancel memory erase press \"CANCEL\" button "
        "<b>\tnot bold</b>");
    const auto box = BuildMessageBox(nullptr, QStringLiteral("Pravik"), text, Operator::Buttons::OkCancel,
                                     Operator::Icon::Warning, Operator::Answer::Cancel);
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    // Plain text, so the "<b>" in the last line is shown literally instead of as bold.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    const QStringList shown = label->text().split(QLatin1Char('\n'));
    // Line breaks are normalized to \n so the given lines pair up one to one with the label's
    // lines.
    const QStringList given =
        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    ASSERT_EQ(shown.size(), given.size());
    const QFontMetrics metrics(label->font());
    for (qsizetype i = 0; i < given.size(); ++i) {
        SCOPED_TRACE(given[i].toStdString());
        // Lines not opened by a tab must come through exactly, the markup line included.
        if (!given[i].startsWith(QLatin1Char('\t'))) {
            EXPECT_EQ(shown[i], given[i]);
            continue;
        }
        EXPECT_EQ(shown[i].trimmed(), given[i].trimmed());
        // The leading whitespace, taken as the length trimmed away; this holds because these lines
        // carry no trailing blanks.
        const QString indent = shown[i].left(shown[i].size() - shown[i].trimmed().size());
        EXPECT_FALSE(indent.contains(QLatin1Char('\t')));
        // Indented, by less than the width of "To perform".
        EXPECT_GT(metrics.horizontalAdvance(indent), 0);
        // Wider than nothing but narrower than "To perform", i.e. a small indent and not a jump to
        // a tab stop.
        EXPECT_LT(metrics.horizontalAdvance(indent), metrics.horizontalAdvance(QStringLiteral("To perform")));
    }
}

TEST(MessageBoxes, TheTextCanBeCopiedAndEnterStillAnswers)
{
    // The command an error box gives is taken with the mouse or the
    // keyboard, and the label that can be selected does not take the Enter
    // meant for the default button.
    const QString text = QStringLiteral(
        "Cannot open COM port 7 (/dev/ttyUSB0: no permission to open the device)\r\n\r\n"
        "The device belongs to group dialout: add yourself with \"sudo usermod -aG dialout $USER\", then log "
        "in again.");
    const auto box = BuildMessageBox(nullptr, QStringLiteral("Pravik"), text, Operator::Buttons::OkCancel,
                                     Operator::Icon::None, Operator::Answer::Cancel);
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    // testFlags is true only when both selection flags are set.
    EXPECT_TRUE(
        label->textInteractionFlags().testFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
    box->show();
    // The box must be exposed before key sequences reach the label.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    label->setFocus();
    QTest::keySequence(label, QKeySequence::SelectAll);
    QTest::keySequence(label, QKeySequence::Copy);
    // The clipboard holds the whole text with \n breaks, as the label shows it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Return pressed on the focused label still closes the box through its default button, Cancel.
    QTest::keyClick(label, Qt::Key_Return);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->clickedButton(), box->button(QMessageBox::Cancel));
}

}  // namespace

// The window's texts in the current interface language. Every caption,
// hint and list item the window shows is set here from its English message
// identifier through Translate (the pages' texts in retranslate_pages.cpp);
// the device list is built again. Lists whose items are replaced keep their
// selected item.
#include "ui/panel.h"

#include "ui/task_status.h"

#include "ui/editor_binding.h"
#include "ui/informacje_page.h"
#include "ui/konf_we_page.h"
#include "ui/konf_wyj_page.h"
#include "ui/opcje_inter_page.h"
#include "ui/retranslate_pages.h"
#include "ui/task_status.h"
#include "ui/ustawienia_rej_page.h"

#include "localisation/translate.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

namespace pravik {

namespace {

// A caption that wraps at its blanks to fit the button; screen readers get
// it on one line.
void SetWrappedCaption(QAbstractButton* button, const QString& text)
{
    const QFontMetrics metrics(button->font());
    const int room = button->width() - 8;
    QStringList lines;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.last() + QLatin1Char(' ') + word) <= room)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines << word;
    }
    button->setText(lines.join(QLatin1Char('\n')));
    button->setAccessibleName(text.simplified());
}

// Two lookups on two lines: "Read from " and "device".
void SetTwoLineCaption(QAbstractButton* button, const QString& first, const QString& second)
{
    button->setText(first.trimmed() + QLatin1Char('\n') + second.trimmed());
    button->setAccessibleName((first + second).simplified());
}

}  // namespace

void TPanel::RetranslateWindow()
{
    m_ui.Zamknij->setText(Tr("Close"));
    SetTwoLineCaption(m_ui.ZapisYXP, Tr("Send to "), Tr("device"));
    SetTwoLineCaption(m_ui.OdczytYXP, Tr("Read from "), Tr("device"));
    SetWrappedCaption(m_ui.odczytPliku, Tr("Read from file"));
    SetWrappedCaption(m_ui.zapisPliku, Tr("Save to file"));
    m_ui.Importuj->setText(Tr("Import"));
    m_ui.Eksportuj->setText(Tr("Export"));

    m_taskStatus->retranslate();

    const char* const tabs[] = {"Inputs settings", "Outputs settings", "Logging setup", "Interface options",
                                "Device information"};
    for (int i = 0; i < m_ui.ustawienia->count(); ++i)
        m_ui.ustawienia->setTabText(i, Tr(tabs[i]));

    // The editor's fields first (their hints and values in the new language),
    // then the pages: a language change gives the range and extension fields
    // the labels of the kind, the channel and the type, and the editor its
    // own again at its next change.
    m_editor->retranslate();
    const DeviceKind kind = m_bench.image().kind();
    RetranslateKonfWe(*m_konfWe, kind, m_bench.image().currentChannel());
    RetranslateKonfWyj(*m_konfWyj);
    RetranslateUstawieniaRej(*m_ustawieniaRej);
    RetranslateOpcjeInter(*m_opcjeInter, kind);
    RetranslateInformacje(*m_informacje);

    // Only the name of the files is translated; the patterns are fixed.
    const QString files = Tr("Logger configuration file");
    m_openFilters = QStringList{files + QStringLiteral(" (*.dlc)"), files + QStringLiteral(" (*.yxp)")};
    m_saveFilters = QStringList{files + QStringLiteral(" (*.dlc)")};

    m_informacje->refillKindList();
    UpdateTitle(m_informacje->kindIndex());
}

}  // namespace pravik

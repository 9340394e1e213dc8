// The window's texts in the current interface language. Every caption,
// hint and list item the window shows is set here from its English message
// identifier through Translate; the device list is built again. Lists whose
// items are replaced keep their selected item.
//
// Until the catalogues are in, only the texts that are not already the
// forms' own English are set here: the command captions, the status bar
// labels, the tabs, the items that depend on the kind, the device page's
// stored texts and the device list.
#include "ui/panel.h"

#include "ui/device_list.h"
#include "ui/editor_binding.h"
#include "ui/informacje_page.h"
#include "ui/markup_combo_box.h"
#include "ui/opcje_inter_page.h"

#include "device/translate.h"

#include <QFontMetrics>
#include <QLabel>

namespace pravik {

namespace {

QString Tr(const char* id)
{
    return Translate(QString::fromLatin1(id));
}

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
    ui.Zamknij->setText(Tr("Close"));
    SetTwoLineCaption(ui.ZapisYXP, Tr("Send to "), Tr("device"));
    SetTwoLineCaption(ui.OdczytYXP, Tr("Read from "), Tr("device"));
    SetWrappedCaption(ui.odczytPliku, Tr("Read from file"));
    SetWrappedCaption(ui.zapisPliku, Tr("Save to file"));
    ui.Importuj->setText(Tr("Import"));
    ui.Eksportuj->setText(Tr("Export"));

    m_statusPanels[0]->setText(Tr("Task:"));
    m_statusPanels[1]->clear();
    m_statusPanels[2]->setText(Tr("Result:"));
    m_statusPanels[3]->clear();

    const char* const tabs[] = {"Inputs settings", "Outputs settings", "Logging setup", "Interface options",
                                "Device information"};
    for (int i = 0; i < ui.ustawienia->count(); ++i)
        ui.ustawienia->setTabText(i, Tr(tabs[i]));

    m_opcjeInter->ui.Podswietl->setItemText(0,
                                            IsFixedLayoutKind(m_image.kind()) ? Tr("off") : Tr("permanent"));
    m_opcjeInter->ui.Podswietl->setItemText(1, Tr("temporary"));

    m_editor->retranslate();
    m_informacje->showRemainingTime();
    m_informacje->showRecordingState();

    MarkupComboBox* list = m_informacje->ui.cbTypUrzadzenia;
    const int selected = list->currentIndex();
    list->setMarkupItems(DeviceListEntries());
    list->setCurrentIndex(selected);
    UpdateTitle(selected);
}

}  // namespace pravik

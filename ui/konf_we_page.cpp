#include "ui/konf_we_page.h"

#include "ui/channel_controls.h"
#include "ui/list_rules.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <algorithm>

namespace pravik {

KonfWePage::KonfWePage(QTabWidget* pageControl) : m_pageControl(pageControl)
{
    ui.setupUi(this);
    auto* modes = new QButtonGroup(this);
    modes->addButton(ui.SposobKonf0, 0);
    modes->addButton(ui.SposobKonf1, 1);
    modes->addButton(ui.SposobKonf2, 2);
    connect(modes, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            emit configurationModeClicked();
    });
    // The filter is stepped with the arrows, never typed into.
    ui.Filtr->findChild<QLineEdit*>()->setReadOnly(true);
    // The decimal-point items are right-aligned by their leading blanks,
    // which takes a fixed-width font. Only its family is set, so its size
    // follows the window's.
    QFont fixed;
    fixed.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    fixed.setStyleHint(QFont::Monospace);
    ui.Przecinek->setFont(fixed);
}

void KonfWePage::KonfWeShow()
{
    m_pageControl->setFocus();
    SelectIfNone(ui.TypWejscia, 0);
    SelectIfNone(ui.Przecinek, 1);
    SelectIfNone(ui.Alarm1Mode, 0);
    SelectIfNone(ui.Alarm2Mode, 0);
}

QCheckBox* KonfWePage::kan(int channel) const
{
    return ChannelControl<QCheckBox>(this, "kan", channel);
}

int KonfWePage::configurationMode() const
{
    if (ui.SposobKonf1->isChecked())
        return 1;
    if (ui.SposobKonf2->isChecked())
        return 2;
    return 0;
}

void KonfWePage::setConfigurationMode(int mode)
{
    QRadioButton* const buttons[] = {ui.SposobKonf0, ui.SposobKonf1, ui.SposobKonf2};
    if (mode >= 0 && mode < 3)
        buttons[mode]->setChecked(true);
}

void KonfWePage::arrangeFields(const QStringList& otherLabels)
{
    QLabel* const labels[] = {ui.Label11,       ui.Label12,      ui.Label16,
                              ui.Label17,       ui.lblKanalHigh, ui.lblKanalLow,
                              ui.lblExtLowBias, ui.lblExtHigh,   ui.lblPodlaczenieRTD};
    QLabel* const alarmLabels[] = {ui.lbl29, ui.lbl30, ui.lbl31, ui.lbl32, ui.lbl33, ui.lbl34};
    auto* fields = qobject_cast<QGridLayout*>(ui.grpInputOptions->layout());
    auto* alarms = qobject_cast<QGridLayout*>(ui.AlarmsOptions->layout());
    // The alarm group's columns start as far in as its frame and margin; the
    // labels above are indented as far, so that all labels start together.
    const int inset = ui.AlarmsOptions->contentsMargins().left() + alarms->contentsMargins().left();
    for (QLabel* label : labels)
        label->setIndent(inset);

    // As a label measures its text for its own size.
    const auto width = [](const QLabel* label, const QString& text) {
        return label->fontMetrics().boundingRect(QRect(), Qt::TextSingleLine | Qt::AlignLeft, text).width() +
               2 * label->margin();
    };
    int textWidth = 0;
    for (const QLabel* label : labels)
        textWidth = std::max(textWidth, width(label, label->text()));
    for (const QLabel* label : alarmLabels)
        textWidth = std::max(textWidth, width(label, label->text()));
    for (const QString& text : otherLabels)
        textWidth = std::max(textWidth, width(ui.lblKanalHigh, text));
    fields->setColumnMinimumWidth(0, inset + textWidth);
    alarms->setColumnMinimumWidth(0, textWidth);

    // The lists as wide as the widest of them needs, in this language.
    QComboBox* const lists[] = {ui.Przecinek, ui.cbJednostka, ui.cbPodlaczenieRTD, ui.Alarm1Mode,
                                ui.Alarm2Mode};
    int listWidth = 0;
    for (QComboBox* list : lists) {
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        list->setMinimumWidth(0);
        list->setMaximumWidth(QWIDGETSIZE_MAX);
        listWidth = std::max(listWidth, list->sizeHint().width());
    }
    for (QComboBox* list : lists)
        list->setFixedWidth(listWidth);

    const QList<QWidget*> all{ui.NazwaKanalu, ui.Jednostka,        ui.cbJednostka, ui.Przecinek,
                              ui.Filtr,       ui.KanalHigh,        ui.KanalLow,    ui.ExtLowBias,
                              ui.ExtHigh,     ui.cbPodlaczenieRTD, ui.Alarm1Mode,  ui.Threshold1,
                              ui.Hysteresis1, ui.Alarm2Mode,       ui.Threshold2,  ui.Hysteresis2};
    const int height = ui.NazwaKanalu->minimumSizeHint().height();
    for (QWidget* field : all)
        field->setFixedHeight(height);
}

}  // namespace pravik

/*
 * Builds the input settings page from its form and adds what the form does not set: a button group
 * that turns the three configuration-mode buttons into one signal, a read-only filter and a
 * fixed-width font for the decimal-point list. KonfWeShow fills lists still without a selection
 * each time the page is shown. arrangeFields lines up label indents, the label column, list widths
 * and field heights, and must run again after the texts change so that the layout stays put
 * between input types.
 */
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
    m_ui.setupUi(this);
    // The group is parented to the page, which deletes it; ids 0 to 2 are the values
    // configurationMode returns.
    auto* modes = new QButtonGroup(this);
    modes->addButton(m_ui.SposobKonf0, 0);
    modes->addButton(m_ui.SposobKonf1, 1);
    modes->addButton(m_ui.SposobKonf2, 2);
    // idToggled fires twice per change, for the button turned off and the one turned on; only the
    // second emits, so one choice gives one signal.
    connect(modes, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            emit configurationModeClicked();
    });
    // The filter is stepped with the arrows, never typed into.
    m_ui.Filtr->findChild<QLineEdit*>()->setReadOnly(true);
    // The decimal-point items are right-aligned by their leading blanks,
    // which takes a fixed-width font. Only its family is set, so its size
    // follows the window's.
    QFont fixed;
    fixed.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    fixed.setStyleHint(QFont::Monospace);
    m_ui.Przecinek->setFont(fixed);
}

void KonfWePage::KonfWeShow()
{
    m_pageControl->setFocus();
    // Only lists with no selection are touched, so a choice made earlier or shown from a device
    // survives each showing; the decimal point's default is its second item, as in
    // restoreListDefaults.
    SelectIfNone(m_ui.TypWejscia, 0);
    SelectIfNone(m_ui.Przecinek, 1);
    SelectIfNone(m_ui.Alarm1Mode, 0);
    SelectIfNone(m_ui.Alarm2Mode, 0);
}

QCheckBox* KonfWePage::kan(int channel) const
{
    return ChannelControl<QCheckBox>(this, "kan", channel);
}

int KonfWePage::configurationMode() const
{
    // With no button checked the mode reads as 0.
    if (m_ui.SposobKonf1->isChecked())
        return 1;
    if (m_ui.SposobKonf2->isChecked())
        return 2;
    return 0;
}

void KonfWePage::setConfigurationMode(int mode)
{
    QRadioButton* const buttons[] = {m_ui.SposobKonf0, m_ui.SposobKonf1, m_ui.SposobKonf2};
    // A mode outside 0 to 2 is ignored and the checked button stays; a valid one also emits
    // configurationModeClicked through the group.
    if (mode >= 0 && mode < 3)
        buttons[mode]->setChecked(true);
}

void KonfWePage::arrangeFields(const QStringList& otherLabels)
{
    QLabel* const labels[] = {m_ui.Label11,       m_ui.Label12,      m_ui.Label16,
                              m_ui.Label17,       m_ui.lblKanalHigh, m_ui.lblKanalLow,
                              m_ui.lblExtLowBias, m_ui.lblExtHigh,   m_ui.lblPodlaczenieRTD};
    QLabel* const alarmLabels[] = {m_ui.lbl29, m_ui.lbl30, m_ui.lbl31, m_ui.lbl32, m_ui.lbl33, m_ui.lbl34};
    auto* fields = qobject_cast<QGridLayout*>(m_ui.grpInputOptions->layout());
    auto* alarms = qobject_cast<QGridLayout*>(m_ui.AlarmsOptions->layout());
    // The alarm group's columns start as far in as its frame and margin; the
    // labels above are indented as far, so that all labels start together.
    const int inset = m_ui.AlarmsOptions->contentsMargins().left() + alarms->contentsMargins().left();
    for (QLabel* label : labels)
        label->setIndent(inset);

    // As a label measures its text for its own size.
    const auto width = [](const QLabel* label, const QString& text) {
        // Single-line bounding width plus the label's margin on both sides, e.g. 80 pixels of text
        // with margin 2 gives 84.
        return label->fontMetrics().boundingRect(QRect(), Qt::TextSingleLine | Qt::AlignLeft, text).width() +
               2 * label->margin();
    };
    int textWidth = 0;
    for (const QLabel* label : labels)
        textWidth = std::max(textWidth, width(label, label->text()));
    for (const QLabel* label : alarmLabels)
        textWidth = std::max(textWidth, width(label, label->text()));
    // The other texts are measured in lblKanalHigh's font, taken to stand for every label of the
    // column.
    for (const QString& text : otherLabels)
        textWidth = std::max(textWidth, width(m_ui.lblKanalHigh, text));
    // The upper column adds the indent its labels carry, e.g. textWidth 120 and inset 15 give 135
    // here and 120 below, so the fields of both grids start at the same x.
    fields->setColumnMinimumWidth(0, inset + textWidth);
    alarms->setColumnMinimumWidth(0, textWidth);

    // The lists as wide as the widest of them needs, in this language.
    QComboBox* const lists[] = {m_ui.Przecinek, m_ui.cbJednostka, m_ui.cbPodlaczenieRTD, m_ui.Alarm1Mode,
                                m_ui.Alarm2Mode};
    int listWidth = 0;
    for (QComboBox* list : lists) {
        // Limits from an earlier run are lifted first, so sizeHint measures this language's items
        // instead of the old fixed width.
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        list->setMinimumWidth(0);
        list->setMaximumWidth(QWIDGETSIZE_MAX);
        listWidth = std::max(listWidth, list->sizeHint().width());
    }
    for (QComboBox* list : lists)
        list->setFixedWidth(listWidth);

    const QList<QWidget*> all{m_ui.NazwaKanalu, m_ui.Jednostka,        m_ui.cbJednostka, m_ui.Przecinek,
                              m_ui.Filtr,       m_ui.KanalHigh,        m_ui.KanalLow,    m_ui.ExtLowBias,
                              m_ui.ExtHigh,     m_ui.cbPodlaczenieRTD, m_ui.Alarm1Mode,  m_ui.Threshold1,
                              m_ui.Hysteresis1, m_ui.Alarm2Mode,       m_ui.Threshold2,  m_ui.Hysteresis2};
    // The name field's least height sets the height of all sixteen fields, so texts, lists and the
    // spin box line up row by row.
    const int height = m_ui.NazwaKanalu->minimumSizeHint().height();
    for (QWidget* field : all)
        field->setFixedHeight(height);
}

void KonfWePage::restoreListDefaults()
{
    m_ui.TypWejscia->setCurrentIndex(0);
    m_ui.Przecinek->setCurrentIndex(1);
}

void KonfWePage::setInputOptionsHeight(int height)
{
    m_ui.grpInputOptions->setFixedHeight(height);
}

}  // namespace pravik

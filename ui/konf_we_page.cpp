#include "ui/konf_we_page.h"

#include "ui/channel_controls.h"
#include "ui/list_rules.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTabWidget>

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

}  // namespace pravik

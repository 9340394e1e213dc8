/*
 * Builds the logging setup page from its form and connects each channel's AktKan box to
 * recordingBoxChanged, so a change to any recorded channel reaches the page's listeners.
 */
#include "ui/ustawienia_rej_page.h"

#include "ui/channel_controls.h"
#include "ui/list_rules.h"

#include "model/config_image.h"

#include <QTabWidget>

namespace pravik {

UstawieniaRejPage::UstawieniaRejPage(QTabWidget* pageControl) : m_pageControl(pageControl)
{
    m_ui.setupUi(this);
    // All MaxChannels AktKan boxes are connected; the UsrKan boxes raise no signal of the page.
    for (int c = 0; c < MaxChannels; ++c)
        connect(aktKan(c), &QCheckBox::toggled, this, &UstawieniaRejPage::recordingBoxChanged);
}

void UstawieniaRejPage::UstawieniaRejShow()
{
    m_pageControl->setFocus();
    for (QComboBox* list : {m_ui.TrybRej, m_ui.Zezwolenie, m_ui.OkresCzas, m_ui.OkresJednostka})
        SelectIfNone(list, 0);
}

QCheckBox* UstawieniaRejPage::aktKan(int channel) const
{
    return ChannelControl<QCheckBox>(this, "AktKan", channel);
}

QCheckBox* UstawieniaRejPage::usrKan(int channel) const
{
    return ChannelControl<QCheckBox>(this, "UsrKan", channel);
}

void UstawieniaRejPage::restoreListDefaults()
{
    // Zezwolenie is not reset here, though UstawieniaRejShow gives it a first item when it has
    // none.
    m_ui.TrybRej->setCurrentIndex(0);
    m_ui.OkresCzas->setCurrentIndex(0);
    m_ui.OkresJednostka->setCurrentIndex(0);
}

}  // namespace pravik

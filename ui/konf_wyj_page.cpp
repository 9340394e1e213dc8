/*
 * Sets up the outputs page and hands out its per-channel source lists and its eight time fields;
 * KonfWyjShow gives each list still without a selection its first item, for both outputs' mode and
 * function lists and all sixteen source lists.
 */
#include "ui/konf_wyj_page.h"

#include "ui/channel_controls.h"
#include "ui/list_rules.h"

#include "model/config_image.h"

namespace pravik {

KonfWyjPage::KonfWyjPage()
{
    m_ui.setupUi(this);
}

void KonfWyjPage::KonfWyjShow()
{
    for (QComboBox* list : {m_ui.Output1Mode, m_ui.Output1Funct, m_ui.Output2Mode, m_ui.Output2Funct})
        SelectIfNone(list, 0);
    for (int output = 1; output <= 2; ++output)
        for (int c = 0; c < MaxChannels; ++c)
            SelectIfNone(source(output, c), 0);
}

QComboBox* KonfWyjPage::source(int output, int channel) const
{
    // Any output other than 1 picks output 2's lists.
    return ChannelControl<QComboBox>(this, output == 1 ? "cbal1src" : "cbal2src", channel);
}

std::array<MaskedEdit*, 8> KonfWyjPage::timeFields() const
{
    return {m_ui.Output1CloseDelay,    m_ui.Output1OpenDelay,   m_ui.Output1CloseHoldTime,
            m_ui.Output1OpenHoldTime,  m_ui.Output2CloseDelay,  m_ui.Output2OpenDelay,
            m_ui.Output2CloseHoldTime, m_ui.Output2OpenHoldTime};
}

}  // namespace pravik

#include "ui/konf_wyj_page.h"

#include "ui/channel_controls.h"
#include "ui/list_rules.h"

#include "model/config_image.h"

namespace pravik {

KonfWyjPage::KonfWyjPage()
{
    ui.setupUi(this);
}

void KonfWyjPage::KonfWyjShow()
{
    for (QComboBox* list : {ui.Output1Mode, ui.Output1Funct, ui.Output2Mode, ui.Output2Funct})
        SelectIfNone(list, 0);
    for (int output = 1; output <= 2; ++output)
        for (int c = 0; c < MaxChannels; ++c)
            SelectIfNone(source(output, c), 0);
}

QComboBox* KonfWyjPage::source(int output, int channel) const
{
    return ChannelControl<QComboBox>(this, output == 1 ? "cbal1src" : "cbal2src", channel);
}

std::array<MaskedEdit*, 8> KonfWyjPage::timeFields() const
{
    return {ui.Output1CloseDelay, ui.Output1OpenDelay, ui.Output1CloseHoldTime, ui.Output1OpenHoldTime,
            ui.Output2CloseDelay, ui.Output2OpenDelay, ui.Output2CloseHoldTime, ui.Output2OpenHoldTime};
}

}  // namespace pravik

// Per-channel controls are found by a name prefix and the channel index
// 0 to 7: "kan3", "AktKan3", "UsrKan3", "cbal1src3", "cbal2src3".
#pragma once

#include <QString>
#include <QWidget>

namespace pravik {

template <typename Control> Control* ChannelControl(const QWidget* root, const char* prefix, int channel)
{
    return root->findChild<Control*>(QLatin1String(prefix) + QString::number(channel));
}

}  // namespace pravik

// A channel editor over its own image and fields, answering its questions
// from a flag and recording what it asked.
#pragma once

#include "ui/editor/channel_editor.h"

#include <QStringList>

namespace pravik::test {

struct EditorRig {
    explicit EditorRig(DeviceKind kind)
    {
        image.SelectKind(kind);
        editor.kindSelected();
        asked.clear();
    }

    // What the editor does after the image was read from a device.
    void loaded()
    {
        editor.configurationRead();
        editor.ApplyInputType();
        asked.clear();
    }

    // The text of a channel's name bytes, all ten of them.
    std::string nameBytes(int slot) const { return std::string(image.slot(slot).name, 10); }

    ConfigImage image;
    EditorFields fields;
    LoggerFields pages;
    QStringList asked;
    QStringList warned;
    bool answer = true;
    ChannelEditor editor{image, fields, pages,
                         EditorPrompts{[this](const QString& q) {
                                           asked << q;
                                           return answer;
                                       },
                                       [this](const QString& w) { warned << w; }}};
};

}  // namespace pravik::test

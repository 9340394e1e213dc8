// The few rules every drop-down list of the window follows.
#pragma once

#include <QComboBox>

namespace pravik {

// Page show rules: a list without a selected item gets this one.
inline void SelectIfNone(QComboBox* list, int index)
{
    if (list->currentIndex() < 0 && index < list->count())
        list->setCurrentIndex(index);
}

// Shows an index that came from a device or a file: one the list does not
// have leaves it without a selection.
inline void ShowIndex(QComboBox* list, int index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

}  // namespace pravik

// The page control `ustawienia`: the platform's tabs with less room beside
// their texts, so that the five of them fit side by side in the fixed
// window without scroll buttons.
#pragma once

#include <QTabWidget>

namespace pravik {

class PageControl : public QTabWidget {
    Q_OBJECT

  public:
    explicit PageControl(QWidget* parent = nullptr);
};

}  // namespace pravik

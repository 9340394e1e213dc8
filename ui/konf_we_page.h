// Page `KonfWe`, "Inputs settings": the channel editor's fields. The page
// owns its show rule; what the fields do belongs to the channel editor.
#pragma once

#include "ui_konf_we.h"

#include "model/device_catalogue.h"

#include <QWidget>

class QCheckBox;
class QTabWidget;

namespace pravik {

class KonfWePage : public QWidget {
    Q_OBJECT

  public:
    explicit KonfWePage(QTabWidget* pageControl);

    // Every time the page comes into view: focus to the page control, and
    // lists without a selection get their first sensible item.
    void KonfWeShow();

    // kan0 ... kan7.
    QCheckBox* kan(int channel) const;
    // The item index of `SposobKonf`: 0 single channel, 1 selected channels,
    // 2 all channels.
    int configurationMode() const;
    void setConfigurationMode(int mode);

    // The fields of grpInputOptions, the alarm group's included, in one
    // column at one height (the least a text field needs: fourteen of them
    // share the group's fixed height), the lists at one width: the label column as wide
    // as the widest of the labels' texts and of otherLabels (the texts the
    // range and extension labels take for other kinds and input types), so
    // that it stays put whatever the input type. Run after the texts change.
    void arrangeFields(const QStringList& otherLabels);

    // The lists' start state before the saved settings: the first input
    // type, the decimal point's second item.
    void restoreListDefaults();
    // `grpInputOptions`, taller with the alarm group.
    void setInputOptionsHeight(int height);

  signals:
    // An item of `SposobKonf` was chosen (by the user or the program).
    void configurationModeClicked();

  private:
    // The form stays the page's own; the editor's control tables and the
    // page's text table work on it directly.
    friend class EditorWidgets;
    friend class EditorBinding;
    friend void RetranslateKonfWe(KonfWePage& page, DeviceKind kind, int channel);
    Ui::KonfWe m_ui;
    QTabWidget* m_pageControl;
};

}  // namespace pravik

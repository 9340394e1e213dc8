// A drop-down list whose entries are written in the device list's markup
// (see markup_text.h) and drawn with their fonts and colours, in the list as
// in the closed box. Each entry's plain text is its display text, so
// keyboard search and screen readers see readable words.
#pragma once

#include <QComboBox>

class QPainter;

namespace pravik {

class MarkupComboBox : public QComboBox {
    Q_OBJECT

  public:
    // Where an entry keeps its markup.
    static constexpr int MarkupRole = Qt::UserRole + 1;

    explicit MarkupComboBox(QWidget* parent = nullptr);

    // Replaces every entry.
    void setMarkupItems(const QStringList& markups);
    QString markup(int index) const;

    void showPopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // The list is about to open.
    void dropDown();

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// Whether an entry is drawn with the colours its markup gives (a red role
// word) or all in one colour: on a selected row, where the red would be
// hard to read on the highlight, and in a disabled list, which shows
// nothing in colour.
enum class MarkupColours { Own, TextOnly };

// Draws one entry's runs from rect's left edge, vertically centred; returns
// the width used.
int DrawMarkup(QPainter& painter, const QRect& rect, const QFont& base, const QColor& text,
               const QString& markup, MarkupColours colours = MarkupColours::Own);

// Room above and below an entry of the open list.
inline constexpr int MarkupRowPadding = 3;

}  // namespace pravik

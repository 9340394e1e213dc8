/*
 * A combo box whose items carry markup: the item's text is the plain text, the markup sits under
 * MarkupRole, and both the closed box and the drop-down draw the markup runs instead of the text.
 * DrawMarkup lays the runs left to right, each in the font MarkupFont gives and its own or the
 * palette's colour, and the same per-run measure drives the items' size hints and the box's width,
 * so what is measured matches what is drawn. showPopup emits dropDown just before the list opens.
 */
#include "ui/markup_combo_box.h"

#include "ui/markup_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace pravik {

namespace {

int MarkupWidth(const QFont& base, const QString& markup)
{
    int width = 0;
    for (const MarkupRun& run : ParseMarkup(markup))
        width += QFontMetrics(MarkupFont(base, run)).horizontalAdvance(run.text);
    return width;
}

class MarkupDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString markup = index.data(MarkupComboBox::MarkupRole).toString();
        // Emptied so the style draws background, selection and focus but no text; the markup is
        // drawn over it.
        opt.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        // Without a widget the background is skipped, but the markup is still drawn.
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const bool enabled = (option.state & QStyle::State_Enabled) != 0;
        const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
        const QColor text =
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        painter->save();
        // The role word keeps its colour on an unselected row of an enabled
        // list; a selected row is all in the selection's text colour, so it
        // reads well on the highlight.
        DrawMarkup(*painter, option.rect.adjusted(4, 0, -2, 0), option.font, text, markup,
                   selected || !enabled ? MarkupColours::TextOnly : MarkupColours::Own);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The markup's width plus 12 pixels, which covers the 4 and 2 pixel insets of paint; the
        // height is at least one line plus the row padding above and below.
        size.setWidth(MarkupWidth(option.font, index.data(MarkupComboBox::MarkupRole).toString()) + 12);
        size.setHeight(std::max(size.height(), QFontMetrics(option.font).height() + 2 * MarkupRowPadding));
        return size;
    }
};

}  // namespace

int DrawMarkup(QPainter& painter, const QRect& rect, const QFont& base, const QColor& text,
               const QString& markup, MarkupColours colours)
{
    int x = rect.left();
    for (const MarkupRun& run : ParseMarkup(markup)) {
        const QFont font = MarkupFont(base, run);
        painter.setFont(font);
        // Black is the text colour of the list, whatever its palette.
        const bool own =
            colours == MarkupColours::Own && run.color.isValid() && run.color != QColor(Qt::black);
        const QColor color = own ? run.color : text;
        painter.setPen(color);
        const int width = QFontMetrics(font).horizontalAdvance(run.text);
        // Each run gets its measured width plus one pixel, aligned left and centred vertically.
        painter.drawText(QRect(x, rect.top(), width + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         run.text);
        x += width;
        // Drawing stops after the first run that passes the right edge, so the returned width can
        // exceed the rect's.
        if (x > rect.right())
            break;
    }
    return x - rect.left();
}

MarkupComboBox::MarkupComboBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new MarkupDelegate(this));
}

void MarkupComboBox::setMarkupItems(const QStringList& markups)
{
    // Signals are blocked so clearing and refilling emit no index changes.
    const QSignalBlocker quiet(this);
    clear();
    for (const QString& m : markups) {
        // The plain text is what itemText and currentText give.
        addItem(PlainText(m));
        setItemData(count() - 1, m, MarkupRole);
    }
}

QString MarkupComboBox::markup(int index) const
{
    return itemData(index, MarkupRole).toString();
}

void MarkupComboBox::showPopup()
{
    emit dropDown();
    QComboBox::showPopup();
}

QSize MarkupComboBox::sizeHint() const
{
    // The height comes from QComboBox; the width is the widest markup, to which the style adds
    // frame and arrow.
    QSize size = QComboBox::sizeHint();
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, MarkupWidth(font(), markup(i)));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QSize content(widest, size.height());
    return style()
        ->sizeFromContents(QStyle::CT_ComboBox, &opt, content, this)
        .expandedTo(QSize(0, size.height()));
}

QSize MarkupComboBox::minimumSizeHint() const
{
    // At least 60 pixels wide, so a layout may squeeze the box below its markup width.
    return QSize(60, QComboBox::minimumSizeHint().height());
}

void MarkupComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // Text and icon are emptied so the style draws only frame and arrow.
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    // Clipped to the edit field so long markup never paints over the arrow.
    painter.setClipRect(field);
    const QColor text =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    if (currentIndex() >= 0)
        DrawMarkup(painter, field.adjusted(2, 0, 0, 0), font(), text, markup(currentIndex()),
                   isEnabled() ? MarkupColours::Own : MarkupColours::TextOnly);
}

}  // namespace pravik

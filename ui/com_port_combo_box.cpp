/*
 * Shows the serial ports as "COM<n>" items with the device each one resolves to. A private
 * delegate paints that device greyed in a second column, and the same text is stored as the item's
 * tooltip and, for the current item, as the box's hint. showList is where items are built, from a
 * PortList that FillPortList gathers through the probe. showPopup rebuilds the list on every
 * opening and then reselects by port number rather than by row.
 */
#include "ui/com_port_combo_box.h"

#include "device/port_name.h"

#include <pravik/com_port_path.h>

#include <QAbstractItemView>
#include <QFileInfo>
#include <QPainter>
#include <QStyledItemDelegate>

namespace pravik {

namespace {

// Paints the item as usual and the device in the second column, greyed.
class PortItemDelegate : public QStyledItemDelegate {
  public:
    // firstColumn is the x offset in pixels where the device text starts; the box passes the width
    // of "COM64" plus 24, so the text clears the widest port name.
    PortItemDelegate(QObject* parent, int firstColumn)
        : QStyledItemDelegate(parent), m_firstColumn(firstColumn)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QString device = index.data(TComPortComboBox::DeviceRole).toString();
        if (device.isEmpty())
            return;
        painter->save();
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        QColor color = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        // Greyed by drawing the row's normal text colour (the highlighted one on a selected row)
        // at 60 % opacity.
        color.setAlphaF(0.6f);
        painter->setPen(color);
        // Starts at the second column and keeps 4 pixels free on the right; a device name too long
        // for that space is elided in the middle.
        const QRect text = option.rect.adjusted(m_firstColumn, 0, -4, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(device, Qt::ElideMiddle, text.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString device = index.data(TComPortComboBox::DeviceRole).toString();
        // The width covers the port column, the device text and 12 pixels of margin; the height
        // stays the one the base delegate gives.
        size.setWidth(m_firstColumn + option.fontMetrics.horizontalAdvance(device) + 12);
        return size;
    }

  private:
    int m_firstColumn;
};

}  // namespace

QString PortDeviceText(int n, const std::string& resolved)
{
    const QFileInfo link(QString::fromStdString(ComPortPath(n)));
    // Only a link into a by-id or by-path folder gets its own file name; any other link, or a path
    // that is not a link, falls back to resolved.
    if (link.isSymLink()) {
        const QString target = link.symLinkTarget();
        if (target.contains(QLatin1String("/serial/by-id/")) ||
            target.contains(QLatin1String("/serial/by-path/")))
            return QFileInfo(target).fileName();
    }
    return QString::fromStdString(resolved);
}

TComPortComboBox::TComPortComboBox(QWidget* parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(6);
    setItemDelegate(
        new PortItemDelegate(this, fontMetrics().horizontalAdvance(QStringLiteral("COM64")) + 24));
    connect(this, &QComboBox::currentIndexChanged, this, &TComPortComboBox::showSelectedDevice);
}

void TComPortComboBox::showList(const PortList& list)
{
    // Clearing and refilling would emit currentIndexChanged at every step; with the signals
    // blocked, the hint is set once by the explicit showSelectedDevice call below.
    const QSignalBlocker quiet(this);
    clear();
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        addItem(QString::fromStdString(list.items[i]));
        const QString item = QString::fromStdString(list.items[i]);
        const std::optional<PortName> port = PortName::parse(item);
        // An item that does not parse as a COM port gets -1 and no device text; list.devices is
        // read at the same index as list.items.
        const int n = port ? port->comNumber().value_or(-1) : -1;
        const QString device = n > 0 ? PortDeviceText(n, list.devices[i]) : QString();
        setItemData(count() - 1, device, DeviceRole);
        setItemData(count() - 1, device, Qt::ToolTipRole);
    }
    setCurrentIndex(list.selected);
    showSelectedDevice();
}

void TComPortComboBox::showSelectedDevice()
{
    setToolTip(currentIndex() >= 0 ? itemData(currentIndex(), DeviceRole).toString() : QString());
}

void TComPortComboBox::FillPortList()
{
    PortList list;
    pravik::FillPortList(list, m_probe);
    showList(list);
}

bool TComPortComboBox::SelectPort(int n)
{
    const int index = findText(QStringLiteral("COM%1").arg(n), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

int TComPortComboBox::SelectedPort() const
{
    PortList list;
    list.selected = currentIndex();
    for (int i = 0; i < count(); ++i)
        list.items.push_back(itemText(i).toStdString());
    return pravik::SelectedPort(list);
}

void TComPortComboBox::showPopup()
{
    // Taken before FillPortList, which replaces the items and the selection; if the port is gone,
    // SelectPort fails and the rebuilt list's own selection stays.
    const int selected = SelectedPort();
    FillPortList();
    if (selected >= 0)
        SelectPort(selected);
    // The list is wider than the box: room for the devices.
    int widest = width();
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, view()->sizeHintForColumn(0));
    view()->setMinimumWidth(widest);
    QComboBox::showPopup();
}

}  // namespace pravik

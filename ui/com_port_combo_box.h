// The serial-port selector `portRS`: the items are "COM" followed by the
// number of every port present (or the single item "[none]"), so the port
// numbers keep their meaning; the open list shows beside each item the
// device it resolves to (a pseudo-terminal, or the by-id name of a USB
// adapter), and the closed box shows it as its hint.
//
// The list is built again every time it is opened, keeping the selected
// port, so an adapter plugged in after start-up shows up without a restart.
#pragma once

#include <pravik/port_list.h>

#include <QComboBox>

namespace pravik {

class TComPortComboBox : public QComboBox {
    Q_OBJECT

  public:
    // Where an item keeps the device it resolves to.
    static constexpr int DeviceRole = Qt::UserRole + 1;

    explicit TComPortComboBox(QWidget* parent = nullptr);

    // Rebuilds the items from ports 1 to 64 and selects the first.
    void FillPortList();
    // Selects "COM<n>" and returns true when it is listed; otherwise false,
    // the selection unchanged.
    bool SelectPort(int n);
    // The number of the selected item, -1 for "[none]" or no selection.
    int SelectedPort() const;

    // How presence is tested (tests give their own).
    void setProbe(PortProbe probe) { m_probe = std::move(probe); }

    void showPopup() override;

  private:
    void showList(const PortList& list);
    void showSelectedDevice();

    PortProbe m_probe = ProbePort;
};

// What to show beside COMn: the by-id name when the port is a link to one
// (the name says which adapter it is), else the device it resolves to.
QString PortDeviceText(int n, const std::string& resolved);

}  // namespace pravik

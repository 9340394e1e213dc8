// The window over network ports of the ports folder: a COMn file holding a
// URL is listed beside the local ports with its URL, a read goes through it,
// and an update where none can work is refused before anything is sent.
#include "tests/support/wire_peer.h"
#include "tests/ui/window_under_test.h"

#include "ui/com_port_combo_box.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace pravik;
using namespace pravik::testing;

namespace {

constexpr int DevicePort = 7;
constexpr int NetworkPort = 8;

TEST(NetworkPort, TheWindowListsTheUrlAndReadsThroughIt)
{
    PortsFolder ports;
    SimPeer sim(ports, DevicePort, {"--speed", "115200", "--kind", "19"});
    ASSERT_TRUE(sim.ready());
    Ser2netPeer server(sim.linePath(), 115200);
    ASSERT_TRUE(server.ready()) << server.output().toStdString();
    WritePortUrl(ports, NetworkPort, server.rfc2217Url());
    const QString settings = Settings({{"numerRS", NetworkPort}, {"predkoscRS", 7}, {"adresMB", 0}});
    WindowUnderTest w(QStringList{}, &settings);

    auto* list = w.find<TComPortComboBox>("portRS");
    EXPECT_EQ(list->SelectedPort(), NetworkPort);
    EXPECT_EQ(list->itemData(list->currentIndex(), TComPortComboBox::DeviceRole).toString(),
              server.rfc2217Url());
    EXPECT_NE(list->findText(QStringLiteral("COM%1").arg(DevicePort)), -1);

    w.click("OdczytYXP");
    EXPECT_EQ(w.prompter().texts(), QStringList{});
    EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("DONE"));
    EXPECT_EQ(w.panel().image().kind(), 19);
    EXPECT_EQ(w.find<QComboBox>("cbTypUrzadzenia")->currentIndex(), 19);
}

TEST(NetworkPort, UpdateOverRawTcpIsRefusedBeforeAnythingIsSent)
{
    PortsFolder ports;
    QTemporaryDir work;
    const QString log = work.filePath(QStringLiteral("requests.log"));
    SimPeer sim(ports, DevicePort, {"--speed", "115200", "--kind", "0", "--request-log", log});
    ASSERT_TRUE(sim.ready());
    Ser2netPeer server(sim.linePath(), 115200);
    ASSERT_TRUE(server.ready()) << server.output().toStdString();
    WritePortUrl(ports, NetworkPort, server.rawUrl());
    const QString settings = Settings({{"numerRS", NetworkPort}, {"predkoscRS", 7}, {"adresMB", 0}});
    WindowUnderTest w(QStringList{}, &settings);

    // The button is enabled by a read, which would talk to the device.
    w.find<QPushButton>("Bootloaduj")->setEnabled(true);
    w.click("Bootloaduj");
    ASSERT_EQ(w.prompter().texts().size(), 1);
    EXPECT_TRUE(w.prompter().texts()[0].startsWith(
        QStringLiteral("The firmware cannot be updated through %1: ").arg(server.rawUrl())))
        << w.prompter().texts()[0].toStdString();
    EXPECT_EQ(w.panel().statusPanel(3), QStringLiteral("ERROR"));
    EXPECT_FALSE(QFile::exists(log) && QFile(log).size() > 0);
}

}  // namespace

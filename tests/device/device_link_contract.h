// What every DeviceLink promises the device operations, as one suite of
// tests run over each link: the register link over a pseudo-terminal to the
// virtual device, and the in-process FakeDevice that the unit tests put in
// its place. A rule that holds for one and not the other fails here.
//
// A test program links the suite (device_link_contract.cpp) with the one
// definition of MakeRig for its link.
#pragma once

#include "device/device_link.h"
#include "tests/support/scripted_operator.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace pravik::testing {

// The device at the far end of the link.
struct DeviceSetup {
    int address = 1;
    int kind = 19;
    std::uint16_t version = 0x0334;  // major in the high byte, minor in the low byte
    std::uint16_t build = 1;
    bool locked = false;  // writes locked from the start
    // Any access to one of these registers is answered with the exception code.
    QMap<std::uint16_t, std::uint8_t> exceptions{};
};

// A link under test and the device behind it.
class LinkRig {
  public:
    static constexpr int Port = 9;         // where the device is
    static constexpr int AbsentPort = 10;  // where nothing is
    static constexpr int Speed = 115200;

    virtual ~LinkRig() = default;
    // The link, closed; it reports to `op`.
    virtual DeviceLink& link() = 0;
    // Opens the link to the device. Over the wire an unanswered request
    // gives up after one time-out instead of four.
    virtual void open() = 0;
    // The requests the device heard since the last call, as request-log
    // lines (tests/support/request_log.h).
    virtual QStringList requests() = 0;

    ScriptedOperator op;
};

// The rig of the test program's link, with its device started.
std::unique_ptr<LinkRig> MakeRig(const DeviceSetup& setup);

class DeviceLinkContract : public ::testing::Test {
  protected:
    static std::unique_ptr<LinkRig> start(const DeviceSetup& setup = {}) { return MakeRig(setup); }
};

}  // namespace pravik::testing

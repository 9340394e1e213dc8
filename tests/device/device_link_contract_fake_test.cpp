// The DeviceLink contract held against the in-process FakeDevice.
#include "tests/device/device_link_contract.h"
#include "tests/support/fake_device.h"

#include "sim/register_store.h"

using namespace pravik::testing;

namespace {

// FakeDevice is itself the DeviceLink, so link() and the device behind it are one object.
class FakeRig : public LinkRig {
  public:
    explicit FakeRig(const DeviceSetup& setup)
    {
        // Starts from the kind's default profile; only version and build come from the setup.
        sim::DeviceProfile profile = FakeDevice::defaultProfile(setup.kind);
        profile.version = setup.version;
        profile.build = setup.build;
        m_device.reset(profile);
        m_device.address = setup.address;
        m_device.port = Port;
        m_device.exceptions = setup.exceptions;
        // A zero in the write-permission register is what the locked case reads back from 0x23.
        if (setup.locked)
            m_device.registers().setValue(sim::RegisterStore::WritePermission, 0);
    }
    pravik::DeviceLink& link() override { return m_device; }
    // Opens only Port; AbsentPort stays without a device.
    void open() override { m_device.OpenLink(Port, Speed); }
    QStringList requests() override { return m_device.requests(); }

  private:
    // `op` is a member of the LinkRig base, which is built before this member, so the reference
    // passed here is already valid.
    FakeDevice m_device{op};
};

}  // namespace

std::unique_ptr<LinkRig> pravik::testing::MakeRig(const DeviceSetup& setup)
{
    return std::make_unique<FakeRig>(setup);
}

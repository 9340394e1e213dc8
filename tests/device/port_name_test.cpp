// The one reading of a port's name: COMn, a device path or a port URL, and
// everything else refused.
#include "device/port_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace pravik;

namespace {

// One row of the table below: the text to parse and what parsing must give; refused rows leave
// named empty and number 0.
struct NameCase {
    std::string text;
    std::optional<PortName::Form> form;  // none: refused
    std::string named;                   // how the port is named then
    int number = 0;                      // of a COMn
};

}  // namespace

// Each row is parsed both as a std::string and as a QString, and the two results must be equal, so
// both overloads follow one set of rules.
TEST(PortName, ReadsTheThreeFormsAndRefusesEverythingElse)
{
    using Form = PortName::Form;
    // COM numbers from 1 to 999 are accepted, in any letter case and with leading zeros, and come
    // back as upper-case COM without zeros. Spaces, signs, a tcp URL without a port and a user
    // part are refused.
    const NameCase cases[] = {
        {"COM1", Form::Com, "COM1", 1},
        {"com7", Form::Com, "COM7", 7},
        {"Com007", Form::Com, "COM7", 7},
        {"COM999", Form::Com, "COM999", 999},
        {"COM0", std::nullopt, "", 0},
        {"COM1000", std::nullopt, "", 0},
        {"COM", std::nullopt, "", 0},
        {"COM-1", std::nullopt, "", 0},
        {"COM+1", std::nullopt, "", 0},
        {"COM 3", std::nullopt, "", 0},
        {" COM3", std::nullopt, "", 0},
        {"COM3 ", std::nullopt, "", 0},
        {"COMx", std::nullopt, "", 0},
        {"LPT1", std::nullopt, "", 0},
        {"7", std::nullopt, "", 0},
        {"", std::nullopt, "", 0},
        // The Windows device form is the Modbus open's own, not a user's.
        {"\\\\.\\COM3", std::nullopt, "", 0},
        {"/dev/ttyUSB0", Form::Path, "/dev/ttyUSB0", 0},
        {"/dev/serial/by-id/usb-Maker_RS485-if00-port0", Form::Path,
         "/dev/serial/by-id/usb-Maker_RS485-if00-port0", 0},
        {"dev/ttyS0", std::nullopt, "", 0},
        {std::string("/dev/tty\0S0", 11), std::nullopt, "", 0},
        {"tcp://10.0.0.7:4001", Form::Url, "tcp://10.0.0.7:4001", 0},
        {"rfc2217://[fe80::1]:2217", Form::Url, "rfc2217://[fe80::1]:2217", 0},
        {"modbus-tcp://gw", Form::Url, "modbus-tcp://gw", 0},
        {"modbus-tcp://gw:1502", Form::Url, "modbus-tcp://gw:1502", 0},
        {"tcp://host", std::nullopt, "", 0},
        {"tcp://host:65536", std::nullopt, "", 0},
        {"http://host:80", std::nullopt, "", 0},
        {"tcp://user@host:1", std::nullopt, "", 0},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        const std::optional<PortName> name = PortName::parse(c.text);
        // Checking acceptance first ends the row before *c.form or name-> is read when either side
        // is empty.
        ASSERT_EQ(name.has_value(), c.form.has_value());
        if (!name)
            continue;
        EXPECT_EQ(name->form(), *c.form);
        EXPECT_EQ(name->text(), c.named);
        // A number of 0 in the row means no COM number is expected; this fits because COM0 is
        // refused.
        EXPECT_EQ(name->comNumber(), c.number ? std::optional<int>(c.number) : std::nullopt);
        // url() holds a value exactly for the Url form.
        EXPECT_EQ(name->url().has_value(), *c.form == Form::Url);
        // The Qt text reads the same.
        EXPECT_EQ(PortName::parse(QString::fromStdString(c.text)), name);
    }
}

TEST(PortName, AComPortIsMadeOnlyFromAComNumber)
{
    // com(1) must equal the parse of "COM1", so both ways of making a port give the same value.
    EXPECT_EQ(PortName::com(1), PortName::parse(std::string("COM1")));
    EXPECT_EQ(PortName::com(999)->text(), "COM999");
    // These lie just outside 1..999, the range the table accepts.
    for (int n : {-1, 0, 1000})
        EXPECT_FALSE(PortName::com(n)) << n;
}

TEST(PortName, TheRefusalQuotesTheText)
{
    EXPECT_EQ(PortNameRefusal(QStringLiteral("LPT1")),
              QStringLiteral("\"LPT1\" is neither COMn, a device path nor tcp://HOST:PORT, "
                             "rfc2217://HOST:PORT or modbus-tcp://HOST[:PORT]"));
}

#include <pravik/telnet_com_port.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += char(v);
    return s;
}

const std::uint8_t* Data(const std::string& s)
{
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

constexpr int Iac = 255, Will = 251, Wont = 252, Do = 253, Dont = 254, Sb = 250, Se = 240;

}  // namespace

// The far line is set to the speed, 8 data bits, no parity and 1 stop bit;
// 0xFF inside a value is doubled.
TEST(TelnetComPort, LineSettingsSetSpeedAnd8N1)
{
    EXPECT_EQ(pravik::TelnetComPort::lineSettings(115200),
              Bytes({Iac, Sb,  44, 1,  0, 1, 0xC2, 0,  Iac, Se, Iac, Sb, 44, 2,   8, Iac,
                     Se,  Iac, Sb, 44, 3, 1, Iac,  Se, Iac, Sb, 44,  4,  1,  Iac, Se}));
    EXPECT_EQ(pravik::TelnetComPort::lineSettings(255).substr(0, 10),
              Bytes({Iac, Sb, 44, 1, 0, 0, 0, Iac, Iac, Iac}));
}

TEST(TelnetComPort, EscapingIsUndoneAndCommandsAreTakenOut)
{
    const std::string frame = Bytes({1, 3, 0xFF, 0, 0xFF, 0xFF});
    const std::string escaped = pravik::TelnetComPort::escape(Data(frame), frame.size());
    EXPECT_EQ(escaped, Bytes({1, 3, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    // The escaped frame with a notice of the far line, a no-operation and an
    // option request in between, fed a byte at a time.
    const std::string stream = escaped.substr(0, 4) + Bytes({Iac, Sb, 44, 107, 0x30, Iac, Iac, 1, Iac, Se}) +
                               Bytes({Iac, 241}) + escaped.substr(4);
    pravik::TelnetComPort telnet;
    std::string data, reply;
    for (char c : stream) {
        const std::uint8_t b = std::uint8_t(c);
        telnet.receive(&b, 1, &data, &reply);
    }
    EXPECT_EQ(data, frame);
    EXPECT_EQ(reply, "");
}

// Options this end uses are agreed to once, everything else refused once,
// and requests that change nothing go unanswered, so no negotiation loops.
TEST(TelnetComPort, NegotiationIsAnsweredOnceAndSafely)
{
    const struct {
        std::string in;
        std::string reply;
    } cases[] = {
        {Bytes({Iac, Do, 44}), ""},  // confirms our WILL
        {Bytes({Iac, Do, 0}), ""},   // binary: already on
        {Bytes({Iac, Will, 3}), Bytes({Iac, Do, 3})},
        {Bytes({Iac, Will, 3, Iac, Will, 3}), Bytes({Iac, Do, 3})},
        {Bytes({Iac, Will, 1}), Bytes({Iac, Dont, 1})},  // echo: refused
        {Bytes({Iac, Do, 24}), Bytes({Iac, Wont, 24})},  // terminal type: refused
        {Bytes({Iac, Wont, 1}), ""},
        {Bytes({Iac, Dont, 0}), Bytes({Iac, Wont, 0})},
    };
    for (const auto& c : cases) {
        pravik::TelnetComPort telnet;
        std::string data, reply;
        telnet.receive(Data(c.in), c.in.size(), &data, &reply);
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(data, "");
    }
}

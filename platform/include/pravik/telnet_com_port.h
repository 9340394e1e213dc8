// The telnet side of an rfc2217:// port: the serial-port control option
// (COM-PORT-OPTION, 44) that sets the far line's speed and 8N1, and the
// telnet framing around the data.
//
// Outgoing data has every 0xFF doubled; incoming data has doubled 0xFF made
// single again and every telnet command taken out. The far end's option
// requests are answered so that no negotiation can loop: binary
// transmission, suppress-go-ahead and the serial-port option are agreed to,
// everything else refused, and a request that changes nothing is not
// answered. Subnegotiations the far end sends (its notices about the line)
// are skipped, however long.
//
// Header-only and free of Qt: the firmware loader includes it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pravik {

class TelnetComPort {
  public:
    // The options the greeting asks for count as on from the start.
    TelnetComPort()
    {
        m_local[Binary] = m_remote[Binary] = true;
        m_local[ComPortOption] = true;
    }

    // What to send once the connection is up: the options this end wants,
    // then the line settings.
    static std::string greeting(int baud) { return options() + lineSettings(baud); }

    // The options alone: binary both ways, and the serial-port option.
    static std::string options()
    {
        return command(Will, Binary) + command(Do, Binary) + command(Will, ComPortOption);
    }

    // Speed, 8 data bits, no parity, 1 stop bit for the far line.
    static std::string lineSettings(int baud)
    {
        const auto b = std::uint32_t(baud);
        std::string out = subnegotiation(
            SetBaudRate, {char(b >> 24), char((b >> 16) & 0xFF), char((b >> 8) & 0xFF), char(b & 0xFF)});
        out += subnegotiation(SetDataSize, std::string(1, char(8)));
        out += subnegotiation(SetParity, std::string(1, char(1)));    // none
        out += subnegotiation(SetStopSize, std::string(1, char(1)));  // one
        return out;
    }

    // Data with every 0xFF doubled.
    static std::string escape(const std::uint8_t* data, std::size_t size)
    {
        std::string out;
        out.reserve(size + 4);
        for (std::size_t i = 0; i < size; ++i) {
            out += char(data[i]);
            if (data[i] == Iac)
                out += char(Iac);
        }
        return out;
    }

    // Takes bytes from the far end: data goes to *data, answers to its
    // requests to *reply (to be sent at once).
    void receive(const std::uint8_t* bytes, std::size_t size, std::string* data, std::string* reply)
    {
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint8_t c = bytes[i];
            switch (m_state) {
            case State::Data:
                if (c == Iac)
                    m_state = State::Command;
                else
                    *data += char(c);
                break;
            case State::Command:
                m_state = State::Data;
                if (c == Iac)
                    *data += char(c);
                else if (c == Will || c == Wont || c == Do || c == Dont) {
                    m_verb = c;
                    m_state = State::Option;
                } else if (c == Sb)
                    m_state = State::Sub;
                break;  // other commands carry nothing for us
            case State::Option:
                m_state = State::Data;
                answer(m_verb, c, reply);
                break;
            case State::Sub:
                if (c == Iac)
                    m_state = State::SubIac;
                break;
            case State::SubIac:
                m_state = c == Se ? State::Data : State::Sub;
                break;
            }
        }
    }

  private:
    enum : std::uint8_t {
        Se = 240,
        Sb = 250,
        Will = 251,
        Wont = 252,
        Do = 253,
        Dont = 254,
        Iac = 255,
        Binary = 0,
        SuppressGoAhead = 3,
        ComPortOption = 44,
        SetBaudRate = 1,
        SetDataSize = 2,
        SetParity = 3,
        SetStopSize = 4,
    };
    enum class State { Data, Command, Option, Sub, SubIac };

    static std::string command(std::uint8_t verb, std::uint8_t option)
    {
        return {char(Iac), char(verb), char(option)};
    }

    static std::string subnegotiation(std::uint8_t code, const std::string& value)
    {
        std::string out{char(Iac), char(Sb), char(ComPortOption), char(code)};
        out += escape(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
        out += {char(Iac), char(Se)};
        return out;
    }

    static bool agreed(std::uint8_t option)
    {
        return option == Binary || option == SuppressGoAhead || option == ComPortOption;
    }

    // Our side of an option (WILL/WONT) is asked by DO/DONT; the far side's
    // (DO/DONT) by WILL/WONT. Only a change of state is answered. This end
    // opens with WILL BINARY, DO BINARY and WILL COM-PORT-OPTION, so those
    // count as on from the start and their confirmations go unanswered.
    void answer(std::uint8_t verb, std::uint8_t option, std::string* reply)
    {
        const bool ours = verb == Do || verb == Dont;
        bool& on = ours ? m_local[option] : m_remote[option];
        const bool wanted = (verb == Do || verb == Will) && agreed(option);
        if (wanted == on && (verb == Do || verb == Will) == wanted)
            return;
        on = wanted;
        *reply += command(ours ? (wanted ? Will : Wont) : (wanted ? Do : Dont), option);
    }

    State m_state = State::Data;
    std::uint8_t m_verb = 0;
    bool m_local[256] = {};   // what this end does, by option
    bool m_remote[256] = {};  // what the far end does
};

}  // namespace pravik

// The time a firmware update cannot go below, whatever the machine: every
// byte on the wire at 10 bits (8N1) at the line speed, the loader's fixed
// pauses, and its reads that wait out their whole 35 ms because the reply is
// shorter than what they ask for. The reply bytes of such a read arrive
// within its 35 ms and are not counted again; a read that ends when its
// reply is complete counts the reply's bytes.
//
// That is the floor on a real port, where a request is drained onto the wire
// before the loader pauses and reads. On a pseudo-terminal a write returns at
// once and the request's wire time passes during the pause and the read after
// it (each request is shorter than those), so there the floor is the same
// less the requests' wire time (requestWire).
//
// Used by the benchmarks, from the request logs of the virtual device.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Seconds that bytes take on the wire at 10 bits each.
inline double WireSeconds(long bytes, int baud)
{
    return double(bytes) * 10 / baud;
}

struct Floor {
    long bytesOut = 0;
    long bytesIn = 0;
    double wire = 0;         // s
    double pauses = 0;       // s, the loader's sleeps and the procedure's waits
    double reads = 0;        // s, reads that wait out their time-out
    double requestWire = 0;  // s, the part of wire that requests take
    double total() const { return wire + pauses + reads; }

    void out(long bytes, int baud)
    {
        bytesOut += bytes;
        wire += WireSeconds(bytes, baud);
        requestWire += WireSeconds(bytes, baud);
    }
    void in(long bytes, int baud)
    {
        bytesIn += bytes;
        wire += WireSeconds(bytes, baud);
    }
    // A reply that arrives within a read that waits out its time-out.
    void inWithinFixedRead(long bytes)
    {
        bytesIn += bytes;
        reads += ReadTimeout;
    }
    void pause(double milliseconds) { pauses += milliseconds / 1000; }
    Floor& operator+=(const Floor& o)
    {
        bytesOut += o.bytesOut;
        bytesIn += o.bytesIn;
        wire += o.wire;
        pauses += o.pauses;
        reads += o.reads;
        requestWire += o.requestWire;
        return *this;
    }

    static constexpr double ReadTimeout = 0.035;
};

// The bootloader session as the virtual device logged it (--boot-log): the
// greeting, echo probes, speed change, information page read, page writes
// and erases, and the quit sequence, with the loader's pauses around each.
// The line runs at 19200 bit/s until a speed change names another speed.
// writeReplyBytes is the length of the device's reply to a page write (2 for
// "FO"): shorter than the 5 bytes asked for, the write's read waits 35 ms.
// Each page counts once: a page the loader sent again (a reply that came too
// late on a busy machine) is time above the floor.
struct BootloaderFloor {
    Floor connect, pages, close;
};
inline BootloaderFloor BootloaderFloorOf(const std::vector<std::string>& log, int writeReplyBytes = 2)
{
    BootloaderFloor f;
    std::set<std::pair<char, unsigned>> pagesDone;
    int baud = 19200;
    f.connect.pause(5);  // after opening the port
    for (const std::string& line : log) {
        int speed = 0;
        char letter = 0;
        unsigned page = 0;
        char result[8] = {};
        if (line == "greeting 16 bytes") {
            f.connect.out(16, baud);
            f.connect.pause(1 + 4);
            f.connect.inWithinFixedRead(16);  // up to 50 asked for
        } else if (line.rfind("echo ", 0) == 0) {
            if (line == "echo 0")
                f.connect.pause(5);  // the probe's first try
            f.connect.out(1, baud);
            f.connect.pause(1);
            f.connect.inWithinFixedRead(1);  // up to 5 asked for
        } else if (std::sscanf(line.c_str(), "speed %d", &speed) == 1 &&
                   line.find(' ', 6) == std::string::npos) {
            f.connect.pause(5 + 2);
            f.connect.out(3, baud);
            baud = speed;
            f.connect.in(1, baud);  // 'O', read one byte at a time
        } else if (std::sscanf(line.c_str(), "%c %x %7s", &letter, &page, result) >= 2) {
            if (letter != 'R' && !pagesDone.insert({letter, page}).second)
                continue;
            if (letter == 'R') {
                f.connect.out(5, baud);
                f.connect.pause(1);
                f.connect.in(258, baud);
            } else if (letter == 'W') {
                f.pages.out(261, baud);
                f.pages.pause(1 + 4);
                if (writeReplyBytes < 5)
                    f.pages.inWithinFixedRead(writeReplyBytes);
                else
                    f.pages.in(writeReplyBytes, baud);
            } else if (letter == 'E') {
                f.pages.out(5, baud);
                f.pages.pause(1);
                f.pages.in(1, baud);
            }
        } else if (line == "quit") {
            f.close.pause(5 + 2 + 3);
            f.close.out(3, baud);
        }
    }
    return f;
}

// The Modbus requests of the virtual device's request log (--request-log),
// each with its answer: reads (function 3), single writes (6) and multiple
// writes (16), at the Modbus line speed.
inline Floor ModbusFloorOf(const std::vector<std::string>& log, int baud)
{
    Floor f;
    for (const std::string& line : log) {
        int address = 0, function = 0, count = 0;
        unsigned reg = 0;
        if (std::sscanf(line.c_str(), "%d %d %x %d", &address, &function, &reg, &count) != 4)
            continue;
        if (function == 3) {
            f.out(8, baud);
            f.in(5 + 2L * count, baud);
        } else if (function == 6) {
            f.out(8, baud);
            f.in(8, baud);
        } else if (function == 16) {
            f.out(9 + 2L * count, baud);
            f.in(8, baud);
        }
    }
    return f;
}

}  // namespace bench

// fwlink-benchmark: times a whole firmware update through Fwlink and sets it
// against the line's floor (every byte of both directions at 10 bits a byte).
//
//   fwlink-benchmark PORT IMAGE-ID [SPEED-CHOICE]
//
// Run it against pravik-sim --pace (scripts/benchmark-fwlink does), so that the
// bytes take their time on the wire.
#include "loader/include/fwlink.h"
#include "tools/bootloader_floor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock's difference, so changes to the system clock do not distort the timings.
double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Collects the times of one kind of page operation. min starts at 1e9 so the first sample replaces
// it. print stays silent when count is 0, which also avoids dividing by zero for a phase with no
// pages.
struct Phase {
    int count = 0;
    double total = 0, min = 1e9, max = 0;
    void add(double s)
    {
        ++count;
        total += s;
        min = std::min(min, s);
        max = std::max(max, s);
    }
    void print(const char* name) const
    {
        if (count)
            std::printf("  %-14s %5d  total %8.3f s  mean %7.2f ms  min %6.2f ms  max %6.2f ms\n", name,
                        count, total, 1000 * total / count, 1000 * min, 1000 * max);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: fwlink-benchmark PORT IMAGE-ID [SPEED-CHOICE]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const char* image = argv[2];
    const int choice = argc > 3 ? std::atoi(argv[3]) : 0;
    const int speeds[] = {115200, 57600, 38400};
    // Choices 0, 1 and 2 give 115200, 57600 and 38400; any other value, such as 3 or -1, gives
    // 19200. baud is used only for the floor and the report, while Fwl_Connect receives the raw
    // choice.
    const int baud = choice >= 0 && choice <= 2 ? speeds[choice] : 19200;

    uint8_t map[FWL_MAX_PAGES];
    const auto start = Clock::now();
    // Fwl_Load fills map with one byte per page; later, a nonzero byte makes that page count as a
    // write and a zero byte as an erase.
    if (int r = Fwl_Load(FWL_SOURCE_STORE, image, map)) {
        std::fprintf(stderr, "Fwl_Load: %d\n", r);
        return 1;
    }
    const auto loaded = Clock::now();
    int r = FWL_NO_BOOTLOADER;
    // r starts at FWL_NO_BOOTLOADER so the loop runs at least once. It makes up to 20 attempts and
    // stops at the first FWL_OK.
    for (int i = 0; i < 20 && r != FWL_OK; ++i)
        r = Fwl_Connect(uint8_t(port), uint8_t(choice));
    if (r != FWL_OK) {
        std::fprintf(stderr, "Fwl_Connect: %d\n", r);
        return 1;
    }
    const auto connected = Clock::now();
    FwlDevInfo dev{};
    Fwl_GetDevInfo(&dev);
    const int pages = dev.memorySizeCode < 2 ? 508 : 1020;

    Phase writes, erases;
    for (int page = 0; page < pages; ++page) {
        const auto t = Clock::now();
        if ((r = Fwl_UpdatePage(uint16_t(page))) != FWL_OK) {
            std::fprintf(stderr, "Fwl_UpdatePage(%d): %d\n", page, r);
            Fwl_Close();
            return 1;
        }
        // Each page's time goes to writes or erases according to its map byte.
        const double took = Seconds(t, Clock::now());
        (map[page] ? writes : erases).add(took);
        // Any page slower than 0.1 s is also printed on its own line.
        if (took > 0.1)
            std::printf("  page %d took %.1f ms (retried)\n", page, 1000 * took);
    }
    const auto programmed = Clock::now();
    Fwl_Close();
    const auto closed = Clock::now();

    // Bytes on the wire while programming: a write is 261 bytes out and "FO"
    // back, an erase 5 out and 'O' back.
    const long out = 261L * writes.count + 5L * erases.count;
    // For example, 500 writes and 8 erases give out = 130500 + 40 = 130540 bytes and in = 1000 + 8
    // = 1008 bytes.
    const long in = 2L * writes.count + 1L * erases.count;
    const double floor = bench::WireSeconds(out + in, baud);
    // The programming time runs from connect to the last page, leaving out load and close. The
    // last printed line instead divides the whole run by the same floor.
    const double programming = Seconds(connected, programmed);

    std::printf("image %s, %d pages (%d written, %d erased) at %d bit/s\n", image, pages, writes.count,
                erases.count, baud);
    std::printf("  load           %8.3f s\n", Seconds(start, loaded));
    std::printf("  connect        %8.3f s\n", Seconds(loaded, connected));
    writes.print("page writes");
    erases.print("page erases");
    std::printf("  close          %8.3f s\n", Seconds(programmed, closed));
    std::printf("  total          %8.3f s\n", Seconds(start, closed));
    std::printf("pages: %ld bytes out, %ld bytes in, floor %.3f s, took %.3f s, ratio %.2f\n", out, in, floor,
                programming, programming / floor);
    std::printf("whole update (load to close) / floor: %.2f\n", Seconds(start, closed) / floor);
    return 0;
}

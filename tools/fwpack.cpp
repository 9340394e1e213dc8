// fwpack: builds the firmware image store that Fwlink carries.
//
//   fwpack MANIFEST OUTPUT PLACEHOLDER_DIR
//
// Each manifest line names one image:
//   identifier  version  build  serial-from  serial-to  source  description
// identifier: hexadecimal (017A); version: major.minor as shown to the user,
// both hexadecimal (2.38); build: decimal; serial-from/-to: 8 hexadecimal
// digits, first serial word then second (00000000 FFFFFFFF); source: an Intel
// HEX file relative to the manifest, or placeholder:PAGES, which writes a
// labelled placeholder image for a flash of PAGES pages into PLACEHOLDER_DIR
// and packs that file; description: the rest of the line, up to 39 characters.
// Blank lines and lines starting with '#' are ignored.
//
// Every image goes through the same HEX reader as Fwl_Load, so the store only
// holds what the library itself would accept from a file.
#include "loader/include/fwlink.h"
#include "loader/src/image_store_layout.h"
#include "loader/src/intel_hex.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace fwlink;

namespace {

// One parsed manifest line. line is kept so that checks made after reading, such as the
// placeholder page count, can still name the line.
struct Entry {
    unsigned identifier = 0;
    unsigned major = 0, minor = 0;
    unsigned long build = 0;
    unsigned long serialFrom = 0, serialTo = 0;
    std::string source;
    std::string description;
    int line = 0;
};

// Ends the process with status 1, so callers never get control back after a failure.
[[noreturn]] void Fail(const std::string& message)
{
    std::cerr << "fwpack: " << message << '\n';
    std::exit(1);
}

// stoul must consume the whole text: "12x" fails, and an empty text fails. A caught exception sets
// used to 0 so the size check rejects it. A value above max, such as "1FFFF" with max 0xFFFF, is
// also rejected.
unsigned long ParseNumber(const std::string& text, int base, unsigned long max, const std::string& what,
                          int line)
{
    std::size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(text, &used, base);
    } catch (...) {
        used = 0;
    }
    if (used != text.size() || text.empty() || value > max)
        Fail("line " + std::to_string(line) + ": bad " + what + " '" + text + "'");
    return value;
}

std::vector<Entry> ReadManifest(const fs::path& path)
{
    std::ifstream in(path);
    if (!in)
        Fail("cannot read " + path.string());
    std::vector<Entry> entries;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        // Dropping the trailing '\r' lets manifests with CRLF line ends parse the same as LF ones.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        std::istringstream fields(text);
        std::string id, version, build, from, to, source;
        // The >> skips leading whitespace, so a line with no token or whose first token starts
        // with '#' is skipped, even when indented.
        if (!(fields >> id) || id[0] == '#')
            continue;
        // The six whitespace-separated fields must all be present; the description is whatever
        // follows them.
        if (!(fields >> version >> build >> from >> to >> source))
            Fail("line " + std::to_string(line) + ": expected seven fields");
        Entry e;
        e.line = line;
        e.identifier = unsigned(ParseNumber(id, 16, 0xFFFF, "identifier", line));
        // The version splits at the first dot: "2.38" gives major 0x2 and minor 0x38. A second dot
        // leaves "38.1", which ParseNumber rejects.
        auto dot = version.find('.');
        if (dot == std::string::npos)
            Fail("line " + std::to_string(line) + ": version must be major.minor");
        e.major = unsigned(ParseNumber(version.substr(0, dot), 16, 0xFF, "major version", line));
        e.minor = unsigned(ParseNumber(version.substr(dot + 1), 16, 0xFF, "minor version", line));
        e.build = ParseNumber(build, 10, 0xFFFF, "build", line);
        e.serialFrom = ParseNumber(from, 16, 0xFFFFFFFF, "serial-from", line);
        e.serialTo = ParseNumber(to, 16, 0xFFFFFFFF, "serial-to", line);
        e.source = source;
        // The description keeps its inner and trailing spaces; only the whitespace before it is
        // skipped.
        std::getline(fields >> std::ws, e.description);
        if (e.description.empty() || e.description.size() > 39)
            Fail("line " + std::to_string(line) + ": description must have 1 to 39 characters");
        entries.push_back(e);
    }
    return entries;
}

void PutLe32(uint8_t* at, unsigned long value)
{
    // The value is stored low byte first: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

// One Intel HEX record line.
std::string Record(unsigned type, unsigned address, const uint8_t* data, unsigned count)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string out = ":";
    unsigned sum = 0;
    auto put = [&](unsigned b) {
        out += Digits[(b >> 4) & 15];
        out += Digits[b & 15];
        sum += b;
    };
    put(count);
    put(address >> 8 & 0xFF);
    put(address & 0xFF);
    put(type);
    for (unsigned i = 0; i < count; ++i)
        put(data[i]);
    // The checksum is the two's complement of the byte sum. For the end record, count 0, address 0
    // and type 1 sum to 1, giving ":00000001FF".
    put((0x100 - (sum & 0xFF)) & 0xFF);
    return out + "\r\n";
}

// A deterministic stand-in for a real firmware: code-like bytes over most of
// the flash and the information page carrying the entry's version, so that a
// device programmed with it reports that version afterwards.
void WritePlaceholder(const Entry& e, unsigned pages, const fs::path& out)
{
    // The page count was already limited to 1024 when parsed; here only 512 or 1024 pass.
    if (pages != 512 && pages != 1024)
        Fail("line " + std::to_string(e.line) + ": placeholder flash must have 512 or 1024 pages");
    std::vector<uint8_t> image(std::size_t(pages) * PageSize, 0xFF);
    std::vector<bool> used(pages, false);
    // For 1024 pages, pages 0 to 895 get code bytes and page 1019 is the information page; for 512
    // pages these are 0 to 447 and 507. All other pages stay 0xFF and are left out of the HEX
    // file.
    const unsigned codePages = pages * 7 / 8;
    for (unsigned p = 0; p < codePages; ++p)
        used[p] = true;
    const unsigned infoPage = pages - 5;
    used[infoPage] = true;
    // The generator is seeded from the identifier, so each identifier gets its own bytes and
    // rerunning with the same manifest gives identical files.
    uint32_t x = 0x9E3779B9u ^ e.identifier;
    for (unsigned p = 0; p < pages; ++p) {
        if (!used[p])
            continue;
        for (unsigned i = 0; i < PageSize; ++i) {
            x = x * 1664525u + 1013904223u;
            image[p * PageSize + i] = uint8_t(x >> 24);
        }
    }
    uint8_t* info = &image[infoPage * PageSize];
    // The information page is zeroed and then holds minor at byte 0, major at byte 1, and build
    // little-endian at bytes 2 and 3. The label text starts at byte 16 and is bounded to 64 bytes.
    std::memset(info, 0, PageSize);
    info[0] = uint8_t(e.minor);
    info[1] = uint8_t(e.major);
    info[2] = uint8_t(e.build & 0xFF);
    info[3] = uint8_t(e.build >> 8);
    std::snprintf(reinterpret_cast<char*>(info + 16), 64, "PLACEHOLDER %03X", e.identifier);

    std::ofstream hex(out, std::ios::binary);
    if (!hex)
        Fail("cannot write " + out.string());
    // segment starts at ~0u so the first data record is always preceded by an extended segment
    // address record (type 2). For address 0x10000, segment 1 gives the bytes 10 00, a base of
    // 0x1000 × 16 = 0x10000.
    unsigned segment = ~0u;
    for (unsigned p = 0; p < pages; ++p) {
        if (!used[p])
            continue;
        for (unsigned off = 0; off < PageSize; off += 32) {
            unsigned address = p * PageSize + off;
            if (address >> 16 != segment) {
                segment = address >> 16;
                const uint8_t seg[2] = {uint8_t(segment << 12 >> 8), 0};
                hex << Record(2, 0, seg, 2);
            }
            hex << Record(0, address & 0xFFFF, &image[address], 32);
        }
    }
    // Type 1 is the end-of-file record.
    hex << Record(1, 0, nullptr, 0);
    if (!hex.flush())
        Fail("cannot write " + out.string());
}

// The image buffer starts as 0xFF and the page map as 0, and ReadIntelHex fills both. The slot at
// index then gets a header and a body. Byte 3 of the header is never written and stays 0 from the
// zero-filled store, as do description bytes past the text. The body is the image scrambled by
// position, followed by the page map unscrambled.
void PackImage(const Entry& e, const fs::path& hexPath, std::vector<uint8_t>& store, std::size_t index)
{
    std::vector<uint8_t> image(ImageSize, 0xFF);
    std::vector<uint8_t> pageMap(MaxPages, 0);
    std::FILE* f = std::fopen(hexPath.c_str(), "rb");
    if (!f)
        Fail("cannot open " + hexPath.string());
    int result = ReadIntelHex(f, image.data(), pageMap.data());
    std::fclose(f);
    if (result != FWL_OK)
        Fail(hexPath.string() + ": not a HEX file the loader accepts (code " + std::to_string(result) + ")");

    uint8_t* record = &store[index * RecordSize];
    record[0] = 0x03;  // valid, as every stored image
    record[1] = uint8_t(e.major);
    record[2] = uint8_t(e.minor);
    PutLe32(record + 4, e.build);
    PutLe32(record + 8, e.serialFrom);
    PutLe32(record + 12, e.serialTo);
    std::copy(e.description.begin(), e.description.end(), record + 16);  // a fixed field, no terminator
    uint8_t* body = record + HeaderSize;
    for (std::size_t i = 0; i < ImageSize; ++i)
        body[i] = ScrambleByte(image[i], i);
    std::memcpy(body + ImageSize, pageMap.data(), MaxPages);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: fwpack MANIFEST OUTPUT PLACEHOLDER_DIR\n";
        return 2;
    }
    const fs::path manifest = argv[1], output = argv[2], placeholderDir = argv[3];
    std::vector<Entry> entries = ReadManifest(manifest);

    // byId rejects identifiers that have no slot in the store and identifiers listed twice.
    std::map<unsigned, const Entry*> byId;
    for (const Entry& e : entries) {
        if (StoreIndex(e.identifier) < 0)
            Fail("line " + std::to_string(e.line) + ": the store has no slot for identifier " +
                 std::to_string(e.identifier));
        if (!byId.emplace(e.identifier, &e).second)
            Fail("line " + std::to_string(e.line) + ": identifier listed twice");
    }
    // Since duplicates and unknown identifiers are already rejected, an equal count means every
    // store identifier is listed.
    if (byId.size() != StoreIdentifiers.size())
        Fail("the manifest must list all " + std::to_string(StoreIdentifiers.size()) + " identifiers");

    std::error_code ec;
    // The error is ignored here; if the directory is missing, writing a placeholder into it fails
    // later through Fail.
    fs::create_directories(placeholderDir, ec);
    std::vector<uint8_t> store(StoreSize, 0);
    // Slots follow the order of StoreIdentifiers, not the manifest: slot i holds
    // StoreIdentifiers[i].
    for (std::size_t i = 0; i < StoreIdentifiers.size(); ++i) {
        const Entry& e = *byId.at(StoreIdentifiers[i]);
        fs::path hexPath;
        if (e.source.rfind("placeholder:", 0) == 0) {
            char name[16];
            std::snprintf(name, sizeof name, "%04X.hex", e.identifier);
            hexPath = placeholderDir / name;
            // substr(12) skips the 12 characters of "placeholder:". A count above 1024 fails here,
            // and WritePlaceholder then accepts only 512 or 1024.
            WritePlaceholder(e, unsigned(ParseNumber(e.source.substr(12), 10, 1024, "page count", e.line)),
                             hexPath);
        } else {
            // A source that is not a placeholder is resolved relative to the manifest's folder.
            hexPath = manifest.parent_path() / e.source;
        }
        PackImage(e, hexPath, store, i);
    }

    // The store is written to OUTPUT.tmp and renamed only after a successful flush, so OUTPUT is
    // not replaced by a partial file.
    const fs::path temp = output.string() + ".tmp";
    std::ofstream out(temp, std::ios::binary);
    out.write(reinterpret_cast<const char*>(store.data()), std::streamsize(store.size()));
    if (!out.flush())
        Fail("cannot write " + temp.string());
    out.close();
    fs::rename(temp, output);
    return 0;
}

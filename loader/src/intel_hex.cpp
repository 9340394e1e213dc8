/*
 * Reads Intel HEX text line by line and decodes each record's fields from pairs of hex digits.
 * After checking the checksum, it writes data records into the caller's image at the segment base
 * plus the record address, and marks each touched page. Lines that do not start with ':' are
 * skipped. An extended segment record sets the base for the records after it. The end-of-file
 * record ends the read with FWL_OK, and running out of lines first gives FWL_HEX_NO_END.
 */
#include "loader/src/intel_hex.h"

#include "loader/include/fwlink.h"
#include "loader/src/image_store_layout.h"

#include <string>

namespace fwlink {

namespace {

// Longest line accepted, without its line end.
constexpr std::size_t MaxLineLength = 99;

enum class LineRead { Ok, TooLong, End };

// One line without its CR/LF; a line longer than the limit is consumed and refused.
LineRead NextLine(std::FILE* file, std::string& line)
{
    line.clear();
    int c = std::fgetc(file);
    if (c == EOF)
        return LineRead::End;
    bool tooLong = false;
    // A last line without '\n' stops at EOF and still counts as Ok, so the next call returns End.
    while (c != EOF && c != '\n') {
        if (c != '\r') {
            if (line.size() < MaxLineLength)
                line.push_back(static_cast<char>(c));
            else
                tooLong = true;
        }
        c = std::fgetc(file);
    }
    return tooLong ? LineRead::TooLong : LineRead::Ok;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The byte whose two hexadecimal digits start at character pos, or -1.
int ByteAt(const std::string& line, std::size_t pos)
{
    if (pos + 2 > line.size())
        return -1;
    int hi = HexDigit(line[pos]);
    int lo = HexDigit(line[pos + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

}  // namespace

int ReadIntelHex(std::FILE* file, uint8_t* image, uint8_t* pageMap)
{
    std::size_t base = 0;
    std::string line;
    line.reserve(MaxLineLength);
    // Holds up to 255 bytes, the largest count a byte can give. With at most 99 characters (11 +
    // 2n), only 44 data bytes can actually be decoded before ByteAt fails.
    uint8_t data[255];
    for (;;) {
        LineRead r = NextLine(file, line);
        if (r == LineRead::End)
            return FWL_HEX_NO_END;
        if (r == LineRead::TooLong)
            return FWL_HEX_REJECTED;
        if (line.empty() || line[0] != ':')
            continue;

        int count = ByteAt(line, 1), addrHi = ByteAt(line, 3), addrLo = ByteAt(line, 5),
            type = ByteAt(line, 7);
        if (count < 0 || addrHi < 0 || addrLo < 0 || type < 0)
            return FWL_HEX_CHECKSUM;  // a damaged record cannot pass its checksum
        if (type > 2)
            return FWL_HEX_TYPE;

        // End-of-file and segment records have fixed lengths whatever the count says.
        int length = type == 0 ? count : type == 1 ? 0 : 2;
        // Every byte of the record plus the checksum must add up to 0 modulo 256. Example: count
        // 02, address 0000, type 02, data 10 00 sum to 0x14, so the checksum is 0xEC, and 0x14 +
        // 0xEC = 0x100.
        unsigned sum = unsigned(count + addrHi + addrLo + type);
        for (int i = 0; i < length; ++i) {
            int b = ByteAt(line, 9 + 2 * std::size_t(i));
            if (b < 0)
                return FWL_HEX_CHECKSUM;
            data[i] = static_cast<uint8_t>(b);
            sum += unsigned(b);
        }
        int checksum = ByteAt(line, 9 + 2 * std::size_t(length));
        if (checksum < 0 || ((sum + unsigned(checksum)) & 0xFF) != 0)
            return FWL_HEX_CHECKSUM;

        if (type == 1)
            return FWL_OK;
        if (type == 2) {
            // The segment value is counted in 16-byte units: data 10 00 gives 0x1000 * 16 =
            // 0x10000, which is page 256.
            base = std::size_t(data[0] * 256 + data[1]) * 16;
            continue;
        }
        std::size_t offset = base + std::size_t(addrHi) * 256 + std::size_t(addrLo);
        // A record may end exactly at ImageSize (0x40000) but not beyond it. Nothing of a refused
        // record is written.
        if (offset + std::size_t(length) > ImageSize)
            return FWL_HEX_REJECTED;
        for (int i = 0; i < length; ++i) {
            image[offset + i] = data[i];
            pageMap[(offset + i) / PageSize] = 1;
        }
    }
}

}  // namespace fwlink

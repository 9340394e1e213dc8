// Packaging step: appends the message catalogues to a linked program file
// and tells the program where they are.
//
//   pravik-pack-catalogues [--after-strip] PROGRAM CODE=MOFILE...
//
// Behind the program's bytes come the MO files, in the order given, then a
// directory with one 256-byte entry per file (next-entry offset, data offset,
// data size, each 8 bytes little-endian, then the name
// "locale\<code>\LC_MESSAGES\default.mo" filled with blanks to 232 bytes) and
// an end mark of 8 zero bytes. The offset of the first entry goes into the 8
// bytes after the marker's 36 characters, which must occur exactly once in the
// program file and still be followed by zeros: a program that already carries
// catalogues is refused, so the step can never append twice.
//
// Anything that rewrites the program file afterwards (strip, objcopy) drops
// the appended data; such steps must run before this one. The install step
// runs it again with --after-strip on the installed file: a program whose
// catalogues are still complete behind it is left alone, one whose marker
// points past its end (a strip cut them off) is packed afresh.
//
// The new file is written beside the program and then renamed over it, so a
// failed step leaves the program as the linker made it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Built from two halves so that this tool's own file does not carry the marker.
const std::string MarkerTag = std::string("6637DB2E-62E1-4A60-") + "AC19-C23867046A89";
constexpr std::size_t OffsetSize = 8;
constexpr std::size_t EntrySize = 256;
constexpr std::size_t NameField = EntrySize - 3 * OffsetSize;

using Bytes = std::vector<char>;

std::optional<Bytes> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

void AppendU64(Bytes& out, std::uint64_t value)
{
    for (std::size_t i = 0; i < OffsetSize; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "pravik-pack-catalogues: %s\n", message.c_str());
    return 1;
}

struct Catalogue {
    std::string name;
    Bytes data;
};

}  // namespace

int main(int argc, char** argv)
{
    const bool afterStrip = argc > 1 && std::string_view(argv[1]) == "--after-strip";
    const int first = afterStrip ? 2 : 1;
    if (argc < first + 2)
        return Fail("usage: pravik-pack-catalogues [--after-strip] PROGRAM CODE=MOFILE...");
    const fs::path program = argv[first];

    std::vector<Catalogue> catalogues;
    for (int i = first + 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const std::size_t eq = arg.find('=');
        if (eq == 0 || eq == std::string_view::npos)
            return Fail("expected CODE=MOFILE, got " + std::string(arg));
        const std::string name = "locale\\" + std::string(arg.substr(0, eq)) + "\\LC_MESSAGES\\default.mo";
        if (name.size() > NameField)
            return Fail("name too long: " + name);
        std::optional<Bytes> data = ReadFile(std::string(arg.substr(eq + 1)));
        if (!data)
            return Fail("cannot read " + std::string(arg.substr(eq + 1)));
        catalogues.push_back({name, std::move(*data)});
    }

    std::optional<Bytes> image = ReadFile(program);
    if (!image)
        return Fail("cannot read " + program.string());

    std::vector<std::size_t> found;
    for (auto it = image->begin();
         (it = std::search(it, image->end(), MarkerTag.begin(), MarkerTag.end())) != image->end(); ++it)
        found.push_back(std::size_t(it - image->begin()));
    if (found.size() != 1)
        return Fail(program.string() + " holds the container marker " + std::to_string(found.size()) +
                    " times, it must hold it once");
    const std::size_t field = found.front() + MarkerTag.size();
    if (image->size() - field < OffsetSize)
        return Fail("the container marker is cut off at the end of " + program.string());
    std::uint64_t carried = 0;
    for (std::size_t i = OffsetSize; i-- > 0;)
        carried = carried << 8 | std::uint8_t((*image)[field + i]);
    if (carried != 0) {
        if (!afterStrip)
            return Fail(program.string() + " carries catalogues already; link it again before packaging");
        // Still whole: the directory of these catalogues ends the file.
        if (carried + catalogues.size() * EntrySize + OffsetSize == image->size())
            return 0;
        if (carried < image->size())
            return Fail(program.string() + " holds catalogues that do not match these");
        std::fill_n(image->begin() + std::ptrdiff_t(field), OffsetSize, char(0));
    }

    Bytes out = std::move(*image);
    std::vector<std::uint64_t> offsets;
    for (const Catalogue& c : catalogues) {
        offsets.push_back(out.size());
        out.insert(out.end(), c.data.begin(), c.data.end());
    }
    const std::uint64_t directory = out.size();
    for (std::size_t i = 0; i < catalogues.size(); ++i) {
        const std::uint64_t entry = out.size();
        AppendU64(out, entry + EntrySize);
        AppendU64(out, offsets[i]);
        AppendU64(out, catalogues[i].data.size());
        out.insert(out.end(), catalogues[i].name.begin(), catalogues[i].name.end());
        out.insert(out.end(), NameField - catalogues[i].name.size(), ' ');
    }
    AppendU64(out, 0);
    for (std::size_t i = 0; i < OffsetSize; ++i)
        out[field + i] = char((directory >> (8 * i)) & 0xFF);

    fs::path temporary = program;
    temporary += ".packing";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(out.data(), std::streamsize(out.size()));
        file.close();
        if (!file)
            return Fail("cannot write " + temporary.string());
    }
    std::error_code error;
    fs::permissions(temporary, fs::status(program).permissions(), error);
    if (!error)
        fs::rename(temporary, program, error);
    if (error) {
        fs::remove(temporary);
        return Fail("cannot replace " + program.string() + ": " + error.message());
    }
    return 0;
}

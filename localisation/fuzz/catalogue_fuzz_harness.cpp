/*
 * Drives the two localisation fuzz targets. RunMoCatalogue parses raw input as an MO catalogue
 * and, whenever the table's keys rise strictly in byte order, checks that the binary search finds
 * each of them. RunCatalogueContainer splits the input into a directory offset and a program file
 * written to a temporary folder. It then reads the container through a Localisation, checks that
 * each entry's bytes come back at full size, and translates a few identifiers in every language. A
 * failed check ends the process with std::abort, which the fuzzer records as a crash.
 */
#include "localisation/fuzz/catalogue_fuzz_harness.h"

#include "localisation/languages.h"
#include "localisation/localisation.h"
#include "localisation/message_ids.h"
#include "localisation/mo_catalogue.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace pravik::fuzz {

namespace {

QString Id(std::string_view id)
{
    return QString::fromLatin1(id.data(), qsizetype(id.size()));
}

}  // namespace

void RunMoCatalogue(const std::uint8_t* data, std::size_t size)
{
    const MoCatalogue c =
        MoCatalogue::parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    // Called only to run the header scan over the input; its answer is not used.
    c.declaresUtf8();
    for (std::string_view id : MessageIds) {
        if (const auto text = c.lookup(CatalogueKey(Id(id))))
            ShownText(*text);
    }
    // In a table in strict byte order the search must find every key.
    const std::vector<QByteArrayView> keys = c.keys();
    // adjacent_find with >= stops at the first pair that does not rise strictly, so duplicate keys
    // also count as out of order and switch the check below off.
    const bool ordered = std::adjacent_find(keys.begin(), keys.end(), [](QByteArrayView a, QByteArrayView b) {
                             return std::string_view(a.data(), std::size_t(a.size())) >=
                                    std::string_view(b.data(), std::size_t(b.size()));
                         }) == keys.end();
    for (QByteArrayView key : keys) {
        const auto text = c.lookup(key);
        // In a strictly ordered table a miss can only come from the search itself.
        if (ordered && !text)
            std::abort();
        if (text)
            ShownText(*text);
    }
}

void RunCatalogueContainer(const std::uint8_t* data, std::size_t size)
{
    // Static, so one temporary folder serves every run; each run truncates and rewrites the same
    // file.
    static const QTemporaryDir Folder;
    std::uint64_t offset = 0;
    // Little-endian: input bytes 10 01 followed by six zeros give offset 0x0110, that is 272. An
    // input shorter than 8 bytes gives an offset from the bytes there are and an empty program
    // file.
    for (std::size_t i = 0; i < 8 && i < size; ++i)
        offset |= std::uint64_t(data[i]) << (8 * i);
    const std::size_t skipped = std::min<std::size_t>(size, 8);
    const QString program = Folder.filePath(QStringLiteral("Pravik"));
    QFile file(program);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data + skipped), static_cast<qint64>(size - skipped));
    file.close();

    // The program folder is the temporary folder, and the report callback does nothing, so any
    // problems found in catalogues are dropped.
    Localisation l10n([](const QString&, const QString&) {}, program, offset);
    for (const ContainerEntry& e : l10n.container().directory().entries)
        if (l10n.container().data(e).value_or(QByteArray()).size() != qsizetype(e.size))
            std::abort();  // an entry read from the file must lie wholly inside it
    for (int language = 0; language < int(Languages.size()); ++language) {
        l10n.SelectLanguage(language);
        for (std::string_view id : {MessageIds.front(), std::string_view("Cancel"), MessageIds.back()})
            l10n.Translate(Id(id));
    }
}

}  // namespace pravik::fuzz

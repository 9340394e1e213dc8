// Configurations as TOML text: written from an image, read back over
// another, refused with a place in the text, and opened as a file.
#include "files/configuration_toml.h"

#include "files/configuration_backups.h"
#include "files/configuration_files.h"
#include "files/register_file_format.h"

#include "tests/files/file_test_support.h"
#include "tests/support/feature_cases.h"
#include "tests/support/scripted_operator.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using namespace pravik;
using pravik::testing::ReadWholeFile;
using pravik::testing::RecordingView;
using pravik::testing::ScriptedOperator;
using pravik::testing::WriteFile;

namespace {

// The layout test expects this to be written as firmware "3.34" with firmware_build 1; FirmwareFor
// also gives it to every kind whose device code is 0x200 or above.
constexpr FirmwareVersion Firmware{0x0334, 1};

using pravik::testing::FeatureCase;
using pravik::testing::FeatureCases;

// A default image of the kind under the given features. Busy, Garbage and ReadBack all start from
// it, and so do several tests that need an untouched image to compare against.
ConfigImage Blank(DeviceKind kind, FirmwareFeatures features)
{
    ConfigImage image;
    image.setFeatures(features);
    image.SelectKind(kind);
    return image;
}

// Firmware new enough for the kind's device code, as the program offers it.
FirmwareVersion FirmwareFor(DeviceKind kind)
{
    // Kinds with device codes below 0x200 get the older version instead, so that Saved writes each
    // kind with a firmware the program offers for it.
    return DeviceCodeOf(kind) >= 0x200 ? Firmware : FirmwareVersionOf(0x01, 0x50, 959);
}

// The register file bytes a save writes for the image.
QByteArray Saved(const ConfigImage& image)
{
    // Tests compare images through these bytes rather than field by field, so only what a save
    // actually writes has to match.
    return RegisterFileBytes(image, FirmwareFor(image.kind()));
}

// Every settable field set to a value of its own, in range.
ConfigImage Busy(DeviceKind kind, FirmwareFeatures features)
{
    ConfigImage image = Blank(kind, features);
    // The seed starts at the kind and rises by one per settable field, so choices differ across
    // fields and kinds; for example, the third settable field of kind 6 has seed 9, which picks
    // entry 1 of a four-entry choice list.
    int seed = kind;
    for (const Field& field : FieldsOf(image)) {
        if (!FieldSettable(field, image))
            continue;
        ++seed;
        const FieldRange range = RangeOf(field, image);
        FieldValue value;
        switch (RowOf(field.id).type) {
        case FieldType::Number:
            // The value is a third of the span, rounded down to a whole number of steps and added
            // to min; for min 0, max 9990 and step 10, this gives 9990/3 = 3330, then 3330/10 =
            // 333, then ×10 = 3330.
            value.number = range.min + (range.max - range.min) / 3 / range.step * range.step;
            break;
        case FieldType::Choice: {
            const std::vector<ChoiceEntry> entries = ChoicesOf(field, image);
            value.number = entries.at(std::size_t(seed) % entries.size()).value;
            break;
        }
        case FieldType::Text:
            // The name carries a double quote, which the TOML writer has to escape. Every other
            // text field gets a two-byte string with a byte above 0x7F.
            value.text = field.id == FieldId::Name ? "T \"" + std::to_string(seed % 100) + "\"" : "m\xB3";
            break;
        case FieldType::ChannelSet:
            // The channel set is bits 0, 2, 4 and 6 cut to range.max bits. With 8 channels that is
            // 0x55, written as channels [1, 3, 5, 7]; with 5 channels it is 0x55 & 0x1F = 0x15.
            value.number = 0x55 & ((1 << range.max) - 1);
            break;
        }
        // Each setting must be accepted, or the image would not be as busy as the round trip
        // assumes. The field key labels any failure.
        EXPECT_EQ(SetField(field, image, value), FieldError::None) << FieldKey(field);
    }
    return image;
}

// Every byte of the records as a device might hold it: anything.
ConfigImage Garbage(DeviceKind kind, FirmwareFeatures features, unsigned seed)
{
    ConfigImage image = Blank(kind, features);
    // A fixed seed makes each garbage image the same on every run, so a failure can be reproduced.
    std::mt19937 random(seed);
    const auto fill = [&random](auto& record) {
        // Overwrites every byte of a record in place. All MaxChannels slots are filled, whatever
        // the kind's channel count, and so is the logger.
        auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
        for (std::size_t i = 0; i < sizeof record; ++i)
            bytes[i] = static_cast<std::uint8_t>(random());
    };
    for (int c = 0; c < MaxChannels; ++c)
        fill(image.slot(c));
    fill(image.logger());
    return image;
}

// The text applied over the kind's defaults.
ConfigImage ReadBack(const std::string& text, DeviceKind kind, FirmwareFeatures features,
                     TomlReading* out = nullptr)
{
    // The reading starts from the opposite features: AllFeatures becomes 0 and anything else
    // becomes AllFeatures. Any feature that matches afterwards must therefore have come from the
    // text.
    ConfigImage image = Blank(kind, features == AllFeatures ? 0 : AllFeatures);
    const TomlReading reading = ApplyConfigurationToml(text, image);
    // The first problem is formatted only when the reading failed, because problems may be empty
    // otherwise.
    EXPECT_TRUE(reading.ok()) << (reading.ok() ? "" : TomlProblemText(reading.problems[0]).toStdString())
                              << "\n"
                              << text;
    if (out)
        *out = reading;
    return image;
}

std::span<const std::uint8_t> BytesOf(const QByteArray& bytes)
{
    // Views the array's bytes as a span without copying them; the span is valid only while bytes
    // lives.
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
}

TEST(ConfigurationToml, EveryKindComesBackWithTheSameRegisterWrites)
{
    // Each feature case and each kind is checked with both a tidy image and a garbage image, so
    // the TOML must carry even values that no setter would produce.
    for (const FeatureCase& features : FeatureCases)
        for (int kind = 0; kind < KindCount; ++kind) {
            SCOPED_TRACE(std::string(features.name) + ", kind " + std::to_string(kind));
            for (const ConfigImage& image : {Busy(DeviceKind(kind), features.features),
                                             Garbage(DeviceKind(kind), features.features, unsigned(kind))}) {
                const std::string text = ConfigurationToml(image);
                const ConfigImage back = ReadBack(text, DeviceKind(kind), features.features);
                EXPECT_EQ(back.features(), image.features() & 0x3F);  // the features the firmware rules know
                EXPECT_EQ(back.channelCount(), image.channelCount());
                // Equality is judged on the register file bytes, so record bytes that a save never
                // writes may differ between image and back.
                EXPECT_EQ(Saved(back), Saved(image)) << text;
            }
        }
}

TEST(ConfigurationToml, LayoutNamesTheOriginAndGroupsTheFieldsByPrefix)
{
    ConfigImage image = Busy(19, AllFeatures);
    ASSERT_EQ(SetFieldText({FieldId::Filter, 0, 3}, image, "2"), FieldError::None);
    ASSERT_EQ(SetFieldText({FieldId::Decimals, 0, 3}, image, "1"), FieldError::None);
    ASSERT_EQ(SetFieldText({FieldId::DisplayLow, 0, 3}, image, "-12.5"), FieldError::None);
    // StoreField puts a raw value past the field's range. The writer must keep it as a stored
    // table marked out of range instead of dropping it.
    ASSERT_EQ(StoreField({FieldId::Alarm1Threshold, 0, 3}, image, {32000, {}}), FieldError::None);
    // Only the firmware and serial of the header options are given; the first three stay default.
    const std::string text = ConfigurationToml(image, {{}, {}, {}, Firmware, "1234 P 5601"});
    for (const char* part :
         {"\n[device]\nkind = 19  # ", "\nchannels = 8\n", "\nfirmware = \"3.34\"\nfirmware_build = 1\n",
          "\nserial = \"1234 P 5601\"\n", "\n[logger]\n", "\n[output.1]\n", "\n[output.2]\n",
          "\n[channel.3]\n", "\nfilter = 2  # 0 to 5\n", "\ndisplay_low = -12.5  # ", "\nalarm_source.8 = \"",
          "\nalarm1.threshold = { stored = 32000 }  # out of range", "\nrecorded_channels = [1, 3, 5, 7]  #"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;

    // The five-channel kinds fix some inputs: read only, written as comments.
    const std::string fixed = ConfigurationToml(Blank(2, AllFeatures));
    // Fixed inputs of the five-channel kind 2 appear only as commented-out lines marked read only.
    // Since no serial was given here, no serial line is written.
    EXPECT_NE(fixed.find("\n# unit = \"\xC2\xB0"
                         "C\"  # read only\n"),
              std::string::npos)
        << fixed;
    EXPECT_EQ(fixed.find("serial"), std::string::npos);
}

TEST(ConfigurationToml, RegisterFileComesBackByteForByte)
{
    for (int kind = 0; kind < KindCount; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        for (const ConfigImage& image :
             {Busy(DeviceKind(kind), AllFeatures), Garbage(DeviceKind(kind), AllFeatures, 7)}) {
            QByteArray file = Saved(image);
            // A file of a five-channel kind keeps the count from before its
            // save: a header word no field explains.
            if (IsFixedLayoutKind(DeviceKind(kind)))
                file[4 * 4 + 2] = 8;
            const std::optional<RegisterFileText> text = RegisterFileToml(BytesOf(file), AllFeatures);
            ASSERT_TRUE(text);
            // exact must hold for these files, meaning the text claims to reproduce every byte.
            EXPECT_TRUE(text->exact);
            TomlReading reading;
            const ConfigImage back = ReadBack(text->text, DeviceKind(kind), AllFeatures, &reading);
            // The records are rebuilt from the image read back together with the reading's extra
            // data. They must encode to the patched file byte for byte.
            EXPECT_EQ(RegisterRecordBytes(TomlRegisterRecords(back, reading, {})), file) << text->text;
        }
    }
    const std::uint8_t notAFile[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Sixteen arbitrary bytes are not a register file, so no text comes back.
    EXPECT_FALSE(RegisterFileToml(notAFile, AllFeatures));
}

TEST(ConfigurationToml, PartialTextChangesOnlyItsFields)
{
    const ConfigImage start = Busy(6, AllFeatures);
    ConfigImage image = start;
    const TomlReading reading =
        ApplyConfigurationToml("logger.recording_period = \"10 min.\"\n"
                               "logger.recorded_channels = \"1 2 5\"\n"
                               "[output.2]\n"
                               "close_delay = \"60 s\"\n"
                               "[channel.2]\n"
                               "alarm1 = { mode = \"over threshold\", threshold = \"12.5\" }\n",
                               image);
    ASSERT_TRUE(reading.ok()) << TomlProblemText(reading.problems[0]).toStdString();
    // Five fields are expected: the inline alarm1 table counts as two, mode and threshold.
    EXPECT_EQ(reading.fields.size(), 5u);

    ConfigImage expected = start;
    // The expected image is built through the ordinary text setters. "60 s" in the TOML must land
    // where a plain "60" would, and recorded channels may be given as a string.
    for (const auto& [key, text] : {std::pair{"logger.recording_period", "10 min."},
                                    {"output.2.close_delay", "60"},
                                    {"channel.2.alarm1.mode", "over threshold"},
                                    {"channel.2.alarm1.threshold", "12.5"},
                                    {"logger.recorded_channels", "1 2 5"}})
        ASSERT_EQ(SetFieldText(*FieldOfKey(key), expected, text), FieldError::None) << key;
    EXPECT_EQ(Saved(image), Saved(expected));
    // This guards against the partial text changing nothing at all, which would make the previous
    // check pass trivially.
    EXPECT_NE(Saved(image), Saved(start));
}

TEST(ConfigurationToml, DecimalsAreTakenBeforeTheNumbersTheyScale)
{
    ConfigImage image = Blank(0, AllFeatures);
    ASSERT_TRUE(ApplyConfigurationToml("[channel.1]\ndisplay_high = 12.34\ndecimals = 2\n", image).ok());
    // display_high comes before decimals in the text, yet 12.34 is scaled by the two decimals:
    // 12.34 × 10² = 1234. The reader therefore applies decimals first.
    EXPECT_EQ(image.slot(0).highValue, 1234);
}

// The first problem a bad text must give. A column of 0 means the column is not checked, and an
// empty key means the problem names no key.
struct Refusal {
    const char* name;
    std::string text;
    TomlProblemKind kind;
    int line;
    int column;
    const char* key;
};

TEST(ConfigurationToml, BadTextsAreRefusedWithTheirPlaceAndChangeNothing)
{
    // Integer length decides the kind of problem: the 17-digit value still parses and is refused
    // as out of range, while the 21-digit one is past what TOML integers hold and is a syntax
    // error.
    const Refusal refusals[] = {
        {"syntax", "[logger]\nrecording_mode = \n", TomlProblemKind::Syntax, 2, 0, ""},
        {"duplicate key", "[channel.1]\nfilter = 1\nfilter = 2\n", TomlProblemKind::Syntax, 3, 0, ""},
        {"duplicate table", "[logger]\n[logger]\n", TomlProblemKind::Syntax, 2, 1, ""},
        {"unknown key", "[channel.1]\nfiltre = 1\n", TomlProblemKind::UnknownKey, 2, 1, "channel.1.filtre"},
        {"unknown table", "[chanel.1]\nfilter = 1\n", TomlProblemKind::UnknownKey, 1, 2, "chanel"},
        {"channel past eight", "channel.9.filter = 1\n", TomlProblemKind::UnknownKey, 1, 9, "channel.9"},
        {"wrong type", "[channel.1]\n  filter = true\n", TomlProblemKind::WrongType, 2, 12,
         "channel.1.filter"},
        {"array for a text", "channel.1.name = [1]\n", TomlProblemKind::WrongType, 1, 18, "channel.1.name"},
        {"out of range", "\n\n[channel.4]\nfilter = 9\n", TomlProblemKind::OutOfRange, 4, 10,
         "channel.4.filter"},
        {"huge number", "channel.1.filter = 99999999999999999\n", TomlProblemKind::OutOfRange, 1, 20,
         "channel.1.filter"},
        {"number too large for TOML", "channel.1.filter = 999999999999999999999\n", TomlProblemKind::Syntax,
         1, 0, ""},
        {"float too large", "channel.1.display_low = 1e300\n", TomlProblemKind::OutOfRange, 1, 25,
         "channel.1.display_low"},
        {"too many decimals", "channel.1.display_low = 1.2345\n", TomlProblemKind::NotANumber, 1, 25,
         "channel.1.display_low"},
        {"unknown choice", "logger.recording_mode = \"sometimes\"\n", TomlProblemKind::UnknownChoice, 1, 25,
         "logger.recording_mode"},
        {"channel past the count", "logger.recorded_channels = [1, 9]\n", TomlProblemKind::UnknownChannel, 1,
         28, "logger.recorded_channels"},
        {"text too long", "channel.1.name = \"0123456789\"\n", TomlProblemKind::TooLong, 1, 18,
         "channel.1.name"},
        {"character the device cannot hold", "channel.1.name = \"\xE2\x82\xAC\"\n",
         TomlProblemKind::BadCharacter, 1, 18, "channel.1.name"},
        {"stored of the wrong form", "channel.1.filter = { stored = 1, other = 2 }\n",
         TomlProblemKind::WrongType, 1, 20, "channel.1.filter"},
        {"stored beyond its byte", "channel.1.filter = { stored = 300 }\n", TomlProblemKind::OutOfRange, 1,
         31, "channel.1.filter"},
        {"another kind", "[device]\nkind = 3\n", TomlProblemKind::OtherKind, 2, 8, "device.kind"},
        {"bad header", "[device]\nchannels = 9\n", TomlProblemKind::BadHeader, 2, 12, "device.channels"},
        {"unknown header key", "[device]\ncolour = 1\n", TomlProblemKind::BadHeader, 2, 1, "device.colour"},
        {"register of a field", "[registers]\n0x0104 = 1\n", TomlProblemKind::FieldRegister, 2, 1,
         "registers.0x0104"},
        {"register not written", "[registers]\n0x7000 = 1\n", TomlProblemKind::UnknownRegister, 2, 1,
         "registers.0x7000"},
        {"kind word of the header", "[registers]\n0x0021 = 0x0105\n", TomlProblemKind::UnknownRegister, 2, 1,
         "registers.0x0021"},
        {"NUL byte", std::string("logger.backlight = \"per\0manent\"\n", 32), TomlProblemKind::Syntax, 1, 24,
         ""},
        {"invalid UTF-8", "channel.1.name = \"\xC3\x28\"\n", TomlProblemKind::Syntax, 1, 0, ""},
        {"deep nesting", "channel.1.name = " + std::string(5000, '[') + std::string(5000, ']') + "\n",
         TomlProblemKind::Syntax, 1, 0, ""},
        {"too large", std::string(MaxConfigurationTomlSize + 1, '#'), TomlProblemKind::TooLarge, 1, 1, ""},
        {"ten megabytes", "a = \"" + std::string(10 * 1024 * 1024, 'x') + "\"", TomlProblemKind::TooLarge, 1,
         1, ""},
    };
    // Kind 6 with only the output and user-channel features. A fresh copy per case keeps any
    // change made by one case from hiding in the next.
    const ConfigImage start = Busy(6, FeatOutputs | FeatUserChannels);
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        ConfigImage image = start;
        const TomlReading reading = ApplyConfigurationToml(r.text, image);
        ASSERT_FALSE(reading.ok());
        const TomlProblem& p = reading.problems.front();
        EXPECT_EQ(p.kind, r.kind);
        EXPECT_EQ(p.line, r.line);
        if (r.column > 0) {
            EXPECT_EQ(p.column, r.column);
        }
        EXPECT_EQ(p.key, r.key);
        // A refused text applies nothing: no fields are reported and the saved bytes are
        // unchanged.
        EXPECT_TRUE(reading.fields.empty());
        EXPECT_EQ(Saved(image), Saved(start));
        // Every problem message begins with its place, whatever the problem kind.
        EXPECT_TRUE(TomlProblemText(p).startsWith(QStringLiteral("Line %1, column ").arg(p.line)));
    }
}

TEST(ConfigurationToml, ThousandsOfBadKeysStopAtAHundredProblems)
{
    std::string text = "[channel.1]\n";
    // Each key is over 100 characters long, so the test checks both the cap on the problem count
    // and the shortening of keys.
    for (int i = 0; i < 5000; ++i)
        text += "filter" + std::to_string(i) + std::string(100, 'x') + " = 1\n";
    ConfigImage image = Blank(19, AllFeatures);
    const TomlReading reading = ApplyConfigurationToml(text, image);
    ASSERT_EQ(reading.problems.size(), 100u);
    // The full key is cut to 80 characters and "..." is appended, giving 83. It keeps the table
    // prefix, as the next check shows.
    EXPECT_EQ(reading.problems[0].key.size(), 80u + 3u);  // shortened, "..." at the cut
    EXPECT_EQ(reading.problems[0].key.substr(0, 17), "channel.1.filter0");
}

TEST(ConfigurationToml, RefusalsNameTheFieldTheValueAndWhatIsAllowed)
{
    ConfigImage image = Blank(6, AllFeatures);
    const TomlReading reading = ApplyConfigurationToml("[channel.1]\nfiltre = 1\n"
                                                       "[output.1]\nclose_delay = 10000\n"
                                                       "[channel.2]\nfilter = 3\n",
                                                       image);
    // Reading goes on past the first problem. The valid channel.2 filter line adds no problem.
    ASSERT_EQ(reading.problems.size(), 2u);  // every problem, not only the first
    EXPECT_EQ(TomlProblemText(reading.problems[0]),
              QStringLiteral("Line 2, column 1: channel.1.filtre: unknown key; nearest: channel.1.filter, "
                             "channel.2.filter, channel.3.filter"));
    EXPECT_EQ(TomlProblemText(reading.problems[1]),
              QStringLiteral("Line 4, column 15: output.1.close_delay: 10000 is out of range 0 to 9990"));
    // The valid filter line is not applied either, because any problem refuses the whole text.
    EXPECT_EQ(image.slot(1).filter, Blank(6, AllFeatures).slot(1).filter);  // nothing applied

    // A field of the table that this kind or firmware does not have.
    ConfigImage old = Blank(6, 0);
    const TomlReading absent = ApplyConfigurationToml("output.1.mode = \"N.O.\"\n", old);
    ASSERT_EQ(absent.problems.size(), 1u);
    EXPECT_EQ(
        TomlProblemText(absent.problems[0]),
        QStringLiteral("Line 1, column 17: output.1.mode: the field does not exist on this device kind"));
}

// ---- Through ConfigurationFiles ---------------------------------------------

class ConfigurationTomlFileTest : public ::testing::Test {
  protected:
    // Declaration order is construction order: the link and the view need m_op, and m_files needs
    // all the members before it.
    QTemporaryDir m_dir;
    ScriptedOperator m_op;
    RegisterLink m_link{m_op};
    ConfigImage m_image;
    RecordingView m_view{m_op.events};
    // The firmware callback offers the same firmware for every kind.
    ConfigurationFiles m_files{m_image, m_link, m_op, m_view, [](DeviceKind) {
                                   return std::optional<OfferedFirmware>{{0x03, 0x34, 1}};
                               }};

    QString write(const std::string& text, const QString& name = QStringLiteral("conf.toml"))
    {
        QString p = m_dir.filePath(name);
        WriteFile(p, QByteArray(text.data(), qsizetype(text.size())));
        // Clears the operator's record after writing, so a test sees only what the open that
        // follows records.
        m_op.clearRecord();
        return p;
    }
};

TEST_F(ConfigurationTomlFileTest, TomlFileOpensByItsNameWhateverTheCase)
{
    const ConfigImage source = Busy(16, AllFeatures);
    for (const QString& name : {QStringLiteral("conf.toml"), QStringLiteral("CONF.TOML")}) {
        // The image is reset to kind 0 on each pass, so every open must change the kind again.
        m_image = Blank(0, AllFeatures);
        const QString p = write(ConfigurationToml(source), name);
        // The file's kind 16 differs from the image's kind 0, so the kind question comes and is
        // answered yes.
        m_op.answers = {Operator::Answer::Yes};
        EXPECT_TRUE(m_files.OpenConfigurationFile(p));
        EXPECT_TRUE(m_op.errors.isEmpty()) << m_op.errors.join(u'\n').toStdString();
        EXPECT_EQ(m_op.statePanel, QStringLiteral("DONE"));
        EXPECT_EQ(m_image.kind(), 16);  // after the kind question
        EXPECT_EQ(Saved(m_image), Saved(source));
    }
}

TEST_F(ConfigurationTomlFileTest, SavedTomlLoadsBackAndADlcSaveStaysADlc)
{
    m_image = Busy(19, AllFeatures);
    const ConfigImage source = m_image;
    const QString toml = m_dir.filePath(QStringLiteral("saved.toml"));
    ASSERT_TRUE(m_files.saveTomlFile(toml, {{}, {}, {}, Firmware, "1234 P 5601"}));
    EXPECT_TRUE(ReadWholeFile(toml).contains("serial = \"1234 P 5601\""));
    // The register file save writes a register file whatever the name.
    const QString dlcNamedToml = m_dir.filePath(QStringLiteral("register.toml"));
    // The register file save ignores the .toml ending and writes register bytes.
    ASSERT_TRUE(m_files.SaveConfigurationFile(dlcNamedToml));
    EXPECT_EQ(ReadWholeFile(dlcNamedToml), Saved(source));

    m_image = Blank(19, AllFeatures);
    ASSERT_TRUE(m_files.OpenConfigurationFile(toml));
    EXPECT_EQ(Saved(m_image), Saved(source));
}

TEST_F(ConfigurationTomlFileTest, OtherKindIsAskedAndADeclineChangesNothing)
{
    m_image = Blank(0, AllFeatures);
    const ConfigImage before = m_image;
    // Declining the kind question must leave both the kind and the contents as they were.
    m_op.answers = {Operator::Answer::No};
    EXPECT_FALSE(m_files.OpenConfigurationFile(write(ConfigurationToml(Busy(16, AllFeatures)))));
    EXPECT_TRUE(m_op.events.contains(QStringLiteral(
        "ask: File contain data for different device type!\r\nDo you want to change the device type?")));
    EXPECT_EQ(m_image.kind(), 0);
    EXPECT_EQ(Saved(m_image), Saved(before));
}

TEST_F(ConfigurationTomlFileTest, BadTomlIsAReadErrorListingEachProblem)
{
    m_image = Blank(6, AllFeatures);
    const ConfigImage before = m_image;
    const QString p = write("[channel.1]\nfilter = 9\nname = true\n");
    EXPECT_FALSE(m_files.OpenConfigurationFile(p));
    // Each problem is listed on its own line after the path, all in one error message.
    EXPECT_EQ(m_op.errors,
              QStringList{QStringLiteral("An error occur when reading file:\r\n") + p +
                          QStringLiteral("\r\nLine 2, column 10: channel.1.filter: 9 is out of range "
                                         "0 to 5\r\nLine 3, column 8: channel.1.name: wrong type of "
                                         "value true")});
    EXPECT_EQ(m_op.statePanel, QStringLiteral("ERROR"));
    // A bad text is refused before any question, including the kind question.
    EXPECT_FALSE(std::any_of(m_op.events.begin(), m_op.events.end(),
                             [](const QString& e) { return e.startsWith(QStringLiteral("ask:")); }));
    EXPECT_EQ(Saved(m_image), Saved(before));

    // Larger than a configuration can be: refused by its start alone.
    EXPECT_FALSE(m_files.OpenConfigurationFile(write(std::string(MaxConfigurationTomlSize + 10, ' '))));
    ASSERT_EQ(m_op.errors.size(), 1);
    EXPECT_TRUE(m_op.errors[0].contains(QStringLiteral("Line 1, column 1: the file is larger than")));
}

TEST_F(ConfigurationTomlFileTest, HeldOutOfRangeValuesMeetTheRegisterFileCheck)
{
    // A text may keep what a device held; loading it checks the registers as
    // a register file load does.
    m_image = Blank(6, AllFeatures);
    // The stored form lets 9 through the TOML reading, but the register check of the load then
    // refuses it, as it would for a register file.
    EXPECT_FALSE(m_files.OpenConfigurationFile(write("channel.1.filter = { stored = 9 }\n")));
    ASSERT_EQ(m_op.errors.size(), 1);
    EXPECT_TRUE(m_op.errors[0].contains(QStringLiteral("- value out of range")))
        << m_op.errors[0].toStdString();
}

}  // namespace

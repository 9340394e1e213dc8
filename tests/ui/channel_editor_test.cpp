// Which channels the editor stands for, when it asks, and what it stores.
#include "tests/ui/editor_rig.h"

#include "localisation/translate.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pravik;
using pravik::test::EditorRig;

namespace {

// Translations that show which parts went through the catalogue.
class Bracketed : public testing::Test {
  protected:
    void SetUp() override
    {
        SetTranslator([](const QString& id) { return QStringLiteral("[") + id + QStringLiteral("]"); });
    }
    // Resetting to an empty translator undoes SetUp, so the brackets do not leak into the expected
    // strings of tests that run later in the same binary.
    void TearDown() override { SetTranslator({}); }
};

}  // namespace

TEST(ChannelEditor, MovingToAnotherChannelAsksAndStoresTheEditedOne)
{
    // Both answers to the save question are run: with Yes the edits to channel 3 land in slot 2,
    // because slots count from zero; with No slot 2 keeps its reset values.
    for (const bool yes : {true, false}) {
        EditorRig rig(0);
        rig.answer = yes;
        // Moving to channel 3 before any edit must not ask, since the fields still equal what was
        // collected for the channel shown.
        rig.editor.setChannelNumber(3);
        EXPECT_TRUE(rig.asked.isEmpty());
        rig.fields.nazwaKanalu.text = QStringLiteral("ABC");
        rig.fields.kanalHigh.text = QStringLiteral("+0500");

        // Leaving channel 3 is what compares the fields with the slot and puts the question.
        rig.editor.setChannelNumber(4);

        EXPECT_EQ(rig.asked, QStringList{QStringLiteral("Save settings for channel no 3 ?")});
        EXPECT_EQ(rig.image.slot(2).nameText(), yes ? "ABC      " : "");
        if (yes) {
            EXPECT_EQ(rig.nameBytes(2), "ABC       ");  // three characters, seven blanks
        }
        // "+0500" typed into the Hi field is stored as 500; 1000 is the Hi value every slot starts
        // with in these tests.
        EXPECT_EQ(int{rig.image.slot(2).highValue}, yes ? 500 : 1000);
        EXPECT_EQ(rig.image.currentChannel(), 4);
        // After the move the fields show channel 4's untouched slot, and the check boxes follow
        // the zero-based slot, so kan[3] is channel 4.
        EXPECT_EQ(rig.fields.nazwaKanalu.text, QString());  // channel 4 shown
        EXPECT_EQ(rig.fields.kanalHigh.text, QStringLiteral("+1000"));
        EXPECT_TRUE(rig.fields.kan[3].checked);
        EXPECT_FALSE(rig.fields.kan[2].checked);
    }
}

// The last channel of an eight-channel kind is compared like every other:
// edits on channel 8 alone are asked about and stored in its slot, when the
// channel changes and when the mode does.
TEST(ChannelEditor, EditsOnTheLastChannelAreAskedAboutAndStored)
{
    // Each case edits only the last channel and then leaves it, once by changing the channel
    // number and once by changing the mode.
    struct Case {
        const char* name;
        bool selectedMode;  // else single channel
        const char* question;
    };
    const Case cases[] = {
        {"single channel 8, then channel 7", false, "Save settings for channel no 8 ?"},
        {"only channel 8 selected, then all channels", true, "Save settings for selected channels ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorRig rig(0);
        // Kind 0 fills every slot, so the last channel is slot MaxChannels - 1.
        ASSERT_EQ(rig.image.channelCount(), MaxChannels);
        if (c.selectedMode) {
            // In selected mode only the last box is checked, so a store touches that slot alone.
            rig.editor.setMode(ModeSelected);
            rig.fields.kan[MaxChannels - 1].checked = true;
        } else {
            rig.editor.setChannelNumber(MaxChannels);
        }
        EXPECT_TRUE(rig.asked.isEmpty());
        rig.fields.nazwaKanalu.text = QStringLiteral("Last");
        rig.fields.kanalHigh.text = QStringLiteral("+0750");

        // This change is what triggers the question; no question came while the fields were still
        // unedited.
        if (c.selectedMode)
            rig.editor.setMode(ModeAll);
        else
            rig.editor.setChannelNumber(MaxChannels - 1);

        EXPECT_EQ(rig.asked, QStringList{QString::fromLatin1(c.question)});
        // Every slot but the last must keep its reset name and Hi value, which proves the store
        // did not spread to other slots.
        for (int n = 0; n < MaxChannels; ++n) {
            const bool last = n == MaxChannels - 1;
            EXPECT_EQ(rig.image.slot(n).nameText(), last ? "Last     " : "") << n;
            EXPECT_EQ(rig.image.slot(n).highValue, last ? 750 : 1000) << n;
        }
    }
}

TEST_F(Bracketed, QuestionsAndWarningAreTranslatedPieceByPiece)
{
    // The channel number is joined after the translated pieces, so the digit stays outside the
    // brackets.
    EXPECT_EQ(ConfirmApplyQuestion(3), QStringLiteral("[Save settings for][ channel no ]3 ?"));
    // The codes 9 and 10 select the all-channels and selected-channels wording; setMode gives the
    // current channel these same codes.
    EXPECT_EQ(ConfirmApplyQuestion(9), QStringLiteral("[Save settings for][ all channels ?]"));
    EXPECT_EQ(ConfirmApplyQuestion(10), QStringLiteral("[Save settings for][ selected channels ?]"));

    // Of the input types only the inactive entry is a message; the rest are fixed.
    EditorRig kind3(3);
    // Only the inactive entry goes through the catalogue; the current ranges are fixed strings and
    // come back without brackets.
    EXPECT_EQ(
        TypWejsciaTexts(kind3.fields),
        (QStringList{QStringLiteral("[inact.]"), QStringLiteral("0-20 mA"), QStringLiteral("4-20 mA")}));

    // Equal Hi and Lo values are reported after the Yes and stored all the same.
    EditorRig rig(6);
    // Lo is set equal to the Hi value of 1000 that the slot starts with.
    rig.fields.kanalLow.text = QStringLiteral("+1000");
    // The warning is raised while storing channel 1, and the equal values are still written to the
    // slot.
    rig.editor.ConfirmApply(1);
    EXPECT_EQ(rig.warned, QStringList{QStringLiteral(
                              "[\"Hi value\" and \"Lo value\" parameters\r\nshould be different.]")});
    EXPECT_EQ(int{rig.image.slot(0).lowValue}, 1000);
    EXPECT_EQ(int{rig.image.slot(0).highValue}, 1000);
}

TEST(ChannelEditor, NothingIsAskedWhileNothingWasEdited)
{
    // Every kind, every channel, there and back: a channel shown and collected
    // again compares equal, also with values away from the reset ones.
    for (int k = 0; k < KindCount; ++k) {
        // Each kind is built in turn, so every layout of fields is checked.
        EditorRig rig(static_cast<DeviceKind>(k));
        // Enabling every feature makes each optional field take part in the comparison.
        rig.image.setFeatures(AllFeatures);
        const std::size_t types = InputListOf(rig.image.kind()).entries.size();
        for (int n = 0; n < MaxChannels; ++n) {
            ChannelSettings& c = rig.image.slot(n);
            // Spreads the input types over the kind's list while staying in range; with 3 types,
            // channels 0 to 7 get 0, 2, 1, 0, 2, 1, 0, 2.
            c.inputType = static_cast<std::uint8_t>(static_cast<std::size_t>(n) * 2 % types);
            c.setName("Ch");
            // The literal is split so that "F" is not read as part of the \xB0 hex escape.
            c.setUnit("\xB0"
                      "F");
            c.decimalPoint = static_cast<std::uint8_t>(n % 4);
            c.filter = 3;
            c.lowValue = -123;
            c.highValue = 4567;
            c.extLowBias = 12;
            c.extHigh = 34;
            c.threshold1 = -5;
            c.sensorBias = -45;
            c.temperatureUnit = 1;
            c.rtdConnection = 2;
        }
        // Loading shows the slots and takes them as the snapshot the later comparisons use.
        rig.loaded();
        const int channels = rig.image.channelCount();
        // Visits every channel from 2 up to the count, back to 1, and then leaves the page; any of
        // these steps would ask if showing a channel and collecting it again were not exact.
        for (int n = 2; n <= channels; ++n)
            rig.editor.setChannelNumber(n);
        rig.editor.setChannelNumber(1);
        rig.editor.SposobKonfClick();  // leaving the page
        EXPECT_TRUE(rig.asked.isEmpty())
            << "kind " << k << ": " << rig.asked.join(QLatin1Char('|')).toStdString();
    }
}

TEST(ChannelEditor, ValuesTheListsCannotShowGoBackAsTheyCame)
{
    EditorRig rig(19);
    rig.image.setFeatures(AllFeatures);
    ChannelSettings& first = rig.image.slot(0);
    first.inputType = 2;  // 75 mV
    // A decimal point of 32 has no entry in the list, so the combo shows index -1.
    first.decimalPoint = 32;
    first.alarm1Mode = 7;
    first.output1Source = 9;
    ChannelSettings& second = rig.image.slot(1);
    second.inputType = 99;
    second.sensorBias = 50;
    second.temperatureUnit = 4;
    LoggerSettings& l = rig.image.logger();
    // The logger's kind matches the rig's kind, just as a device read leaves it.
    l.deviceKind = 19;  // as a read leaves it
    l.recordingMode = 5;
    l.trigger = 9;
    l.periodCode = 200;
    l.backlightLanguage = 0x7F;
    l.output2Function = 250;
    // The logger is copied before the load, so it can be compared byte for byte after the store.
    const LoggerSettings before = l;
    rig.loaded();

    EXPECT_EQ(rig.fields.przecinek.index, -1);
    EXPECT_EQ(rig.fields.alarm1Mode.index, -1);
    // Storing channel 1 must leave the unshowable values as they came, because a combo index of -1
    // says nothing to store.
    rig.editor.ApplyEditor(1);
    EXPECT_EQ(first.decimalPoint, 32);
    EXPECT_EQ(first.alarm1Mode, 7);
    EXPECT_EQ(first.output1Source, 9);
    // The whole logger record is unchanged, padding included, even with every field out of its
    // list's range.
    EXPECT_EQ(std::memcmp(&l, &before, sizeof l), 0);

    // A type the list cannot show is shown as none and counts as inactive:
    // nothing to ask on the way there and back, and it stays.
    rig.editor.setChannelNumber(2);
    // Input type 99 has no list entry, so the combo shows none, which is treated as inactive.
    EXPECT_EQ(rig.fields.typWejscia.index, -1);
    rig.editor.setChannelNumber(1);
    EXPECT_TRUE(rig.asked.isEmpty()) << rig.asked.join(QLatin1Char('|')).toStdString();
    rig.editor.setChannelNumber(2);
    // Applies the type as a read does, which must not replace 99 with a list value.
    rig.editor.ApplyInputType();  // as at the end of a read
    rig.editor.ApplyEditor(2);
    EXPECT_EQ(second.inputType, 99);
}

TEST(ChannelEditor, NumbersTheFieldsCannotShowGoBackUntilEdited)
{
    EditorRig rig(19);
    rig.image.setFeatures(AllFeatures);
    ChannelSettings& first = rig.image.slot(0);
    first.inputType = 2;  // 75 mV: a lower extension above 99 shows as 99
    first.threshold1 = 20000;
    first.extLowBias = 500;
    first.filter = 9;
    LoggerSettings& l = rig.image.logger();
    l.deviceKind = 19;
    l.brightnessStep = 21;
    l.output1CloseDelay = 10000;
    rig.loaded();
    // 20000 is beyond four digits, so the field shows the largest value it can hold.
    EXPECT_EQ(rig.fields.threshold1.text, QStringLiteral("+9999"));
    // For 75 mV the lower extension shows at most 99, so 500 appears as "099".
    EXPECT_EQ(rig.fields.extLowBias.text, QStringLiteral("099"));
    // A brightness step of 21 would be 105 percent at five percent per step, so the page shows
    // 100.
    EXPECT_EQ(rig.pages.jasnosc, 100);

    // Fields the user has not touched store their original out-of-range numbers rather than the
    // clamped ones shown.
    rig.editor.ApplyEditor(1);
    EXPECT_EQ(int{first.threshold1}, 20000);
    EXPECT_EQ(int{first.extLowBias}, 500);
    EXPECT_EQ(int{first.filter}, 9);
    EXPECT_EQ(int{l.brightnessStep}, 21);
    EXPECT_EQ(int{l.output1CloseDelay}, 10000);

    // What the user types is stored; once a field was changed, also the
    // number it first showed.
    rig.fields.threshold1.text = QStringLiteral("+1234");
    // NumberChange marks the field as edited, so from then on its text is what gets stored.
    rig.editor.NumberChange(NumberField::Threshold1);
    rig.fields.extLowBias.text = QStringLiteral("050");
    rig.editor.NumberChange(NumberField::ExtLowBias);
    rig.fields.filtr = 4;
    rig.pages.jasnosc = 50;
    rig.pages.output1CloseDelay.text = QStringLiteral("0042");
    // fieldEdited marks the fields on the other pages in the same way.
    rig.editor.fieldEdited();
    rig.editor.ApplyEditor(1);
    EXPECT_EQ(int{first.threshold1}, 1234);
    EXPECT_EQ(int{first.extLowBias}, 50);
    EXPECT_EQ(int{first.filter}, 4);
    // Brightness is stored at five percent per step: 50 becomes step 10.
    EXPECT_EQ(int{l.brightnessStep}, 10);
    EXPECT_EQ(int{l.output1CloseDelay}, 42);

    // Typing back the very number first shown now stores 9999 and not 20000, because the field
    // counts as edited.
    rig.fields.threshold1.text = QStringLiteral("+9999");
    rig.editor.NumberChange(NumberField::Threshold1);
    rig.fields.filtr = 5;
    rig.pages.jasnosc = 100;
    rig.pages.output1CloseDelay.text = QStringLiteral("9999");
    rig.editor.fieldEdited();
    rig.editor.ApplyEditor(1);
    EXPECT_EQ(int{first.threshold1}, 9999);
    EXPECT_EQ(int{first.filter}, 5);
    // 100 percent gives step 20, not the 21 loaded earlier.
    EXPECT_EQ(int{l.brightnessStep}, 20);
    EXPECT_EQ(int{l.output1CloseDelay}, 9999);
}

TEST(ChannelEditor, SelectedChannelsStoreIntoTheCheckedOnesOnly)
{
    EditorRig rig(0);
    // Entering selected mode unchecks every box, enables all of them and sets the current channel
    // to the code 10.
    rig.editor.setMode(ModeSelected);
    for (const CheckField& box : rig.fields.kan) {
        EXPECT_FALSE(box.checked);
        EXPECT_TRUE(box.enabled);
    }
    EXPECT_EQ(rig.image.currentChannel(), 10);
    EXPECT_EQ(rig.fields.konfiguracja, QStringLiteral("selected"));
    // The channel number spinner is hidden, since no single channel is shown.
    EXPECT_FALSE(rig.fields.nrKanalu.visible);

    rig.fields.kan[1].checked = true;
    rig.fields.kan[4].checked = true;
    rig.fields.kanalHigh.text = QStringLiteral("+0500");
    // Leaving the page compares the fields and asks before storing into the checked channels.
    rig.editor.SposobKonfClick();  // leaving the page

    EXPECT_EQ(rig.asked, QStringList{QStringLiteral("Save settings for selected channels ?")});
    // Only slots 1 and 4, which are channels 2 and 5, receive the Hi value.
    for (int n = 0; n < MaxChannels; ++n)
        EXPECT_EQ(int{rig.image.slot(n).highValue}, n == 1 || n == 4 ? 500 : 1000) << n;
    for (const CheckField& box : rig.fields.kan)
        EXPECT_FALSE(box.checked);  // the selection starts again
}

TEST(ChannelEditor, AllChannelsCoverTheChannelCountOnly)
{
    EditorRig rig(0);
    rig.image.setChannelCount(5);
    // The boxes follow the channel count only after RefreshChannelBoxes, so it has to be called
    // after setChannelCount.
    rig.editor.RefreshChannelBoxes();
    rig.editor.setMode(ModeAll);
    // All-channels mode uses the code 9, checks the first five boxes and disables every box so the
    // set cannot be changed.
    EXPECT_EQ(rig.image.currentChannel(), 9);
    for (int n = 0; n < MaxChannels; ++n) {
        EXPECT_EQ(rig.fields.kan[static_cast<std::size_t>(n)].checked, n < 5) << n;
        EXPECT_FALSE(rig.fields.kan[static_cast<std::size_t>(n)].enabled) << n;
    }

    rig.fields.nazwaKanalu.text = QStringLiteral("Tank");
    rig.editor.SposobKonfClick();

    EXPECT_EQ(rig.asked, QStringList{QStringLiteral("Save settings for all channels ?")});
    for (int n = 0; n < MaxChannels; ++n)
        EXPECT_EQ(rig.image.slot(n).nameText(), n < 5 ? "Tank     " : "") << n;
    // The raw name bytes are blank-padded, as in the single-channel case.
    EXPECT_EQ(rig.nameBytes(0), "Tank      ");
}

TEST(ChannelEditor, BackToSingleChannelShowsChannelOneSetUpForItsInput)
{
    // Kind 16 with a millivolt channel 1 and the all-channels record on a
    // thermocouple: the fields must return to the millivolt arrangement.
    EditorRig rig(16);
    // Channel 1 is set to 80 mV, whose lower extension uses the millivolt mask.
    rig.image.slot(0).inputType = 1;  // 80 mV
    rig.image.slot(0).extLowBias = 12;
    rig.loaded();
    rig.editor.setMode(ModeAll);
    // Choosing the thermocouple in all-channels mode switches the extension field to the
    // thermocouple mask.
    rig.fields.typWejscia.index = 3;  // tc - K
    rig.editor.TypWejsciaChange();
    EXPECT_EQ(rig.fields.extLowBias.mask, QStringLiteral("#000;0;_"));

    // Answering No keeps the all-channels record from being stored, so channel 1 keeps its
    // millivolt type.
    rig.answer = false;
    rig.editor.setMode(ModeSingle);
    EXPECT_EQ(rig.image.currentChannel(), 1);
    EXPECT_EQ(rig.fields.nrKanalu.value, 1);
    EXPECT_TRUE(rig.fields.nrKanalu.visible);
    EXPECT_EQ(rig.fields.typWejscia.index, 1);
    // The mask and the text come back to the millivolt arrangement, with 12 shown as "012".
    EXPECT_EQ(rig.fields.extLowBias.mask, QStringLiteral("00,0;0;_"));
    EXPECT_EQ(rig.fields.extLowBias.text, QStringLiteral("012"));
    EXPECT_LE(rig.asked.size(), 1);  // asked once at most
}

TEST(ChannelEditor, ChannelNumberStaysWithinTheChannels)
{
    EditorRig rig(0);
    rig.image.setChannelCount(5);
    rig.editor.RefreshChannelBoxes();
    // The spinner's maximum follows the count, and a step of 1 lets it move between channels.
    EXPECT_EQ(rig.fields.nrKanalu.maximum, 5);
    EXPECT_EQ(rig.fields.nrKanalu.step, 1);

    // A number above the count is clamped to the last channel.
    rig.editor.setChannelNumber(7);  // typed beyond the channels
    EXPECT_EQ(rig.image.currentChannel(), 5);
    EXPECT_EQ(rig.fields.nrKanalu.value, 5);

    // Zero is raised to channel 1.
    rig.fields.nrKanalu.value = 0;
    rig.editor.NrKanaluChange();
    EXPECT_EQ(rig.image.currentChannel(), 1);

    // A number beyond the count goes back to 1; a count of one has no steps.
    rig.editor.setChannelNumber(4);
    // Shrinking the count under the channel shown resets it to 1, not to the new last channel.
    rig.image.setChannelCount(3);
    rig.editor.RefreshChannelBoxes();
    EXPECT_EQ(rig.fields.nrKanalu.value, 1);
    EXPECT_EQ(rig.image.currentChannel(), 1);
    rig.image.setChannelCount(1);
    rig.editor.RefreshChannelBoxes();
    // With one channel the step is 0, and the boxes of channel 2 are disabled.
    EXPECT_EQ(rig.fields.nrKanalu.maximum, 1);
    EXPECT_EQ(rig.fields.nrKanalu.step, 0);
    EXPECT_FALSE(rig.fields.aktKan[1].enabled);
    EXPECT_FALSE(rig.fields.cbal2src[1].enabled);

    // The device reports fewer channels while the editor stands for one of
    // those that are gone: it shows channel 1 instead.
    EditorRig shrunk(0);
    shrunk.image.slot(0).setName("One");
    shrunk.image.slot(5).setName("Six");
    // Loading first makes "One" and "Six" the snapshot, so the later moves have nothing to ask
    // about.
    shrunk.loaded();
    shrunk.editor.setChannelNumber(6);
    EXPECT_EQ(shrunk.fields.nazwaKanalu.text, QStringLiteral("Six"));
    shrunk.image.setChannelCount(4);
    // The asked-for channel is beyond the new count of 4, so channel 1 is shown instead, without a
    // question.
    shrunk.editor.ShowChannel(5);
    EXPECT_EQ(shrunk.image.currentChannel(), 1);
    EXPECT_EQ(shrunk.fields.nazwaKanalu.text, QStringLiteral("One"));
    EXPECT_TRUE(shrunk.asked.isEmpty());
}

TEST(ChannelEditor, OnlyMeasuredChannelsCanBeRecorded)
{
    const struct {
        DeviceKind kind;
        std::uint8_t recordable;  // bit n: channel n+1 with every input type 0
    } cases[] = {{0, 0x00}, {2, 0x1F}, {3, 0x10}, {16, 0x00}};
    for (const auto& c : cases) {
        EditorRig rig(c.kind);
        for (CheckField& box : rig.fields.aktKan)
            box.checked = true;
        rig.editor.RefreshChannelBoxes();
        for (int n = 0; n < MaxChannels; ++n) {
            // Bit n of the expected mask decides whether box n must be enabled and stay checked.
            const bool recordable = (c.recordable >> n & 1) != 0;
            EXPECT_EQ(rig.fields.aktKan[static_cast<std::size_t>(n)].enabled, recordable)
                << int{c.kind} << ' ' << n;
            EXPECT_EQ(rig.fields.aktKan[static_cast<std::size_t>(n)].checked, recordable)
                << int{c.kind} << ' ' << n;
        }
        // The stored activeMask must equal the expected mask, so checks on boxes that cannot
        // record are dropped.
        rig.editor.ApplyEditor(1);
        EXPECT_EQ(rig.image.logger().activeMask, c.recordable) << int{c.kind};
    }

    // A measured channel can.
    EditorRig rig(0);
    // Slot 5 is channel 6, so recording it sets bit 5, giving 0x20.
    rig.image.slot(5).inputType = 2;
    rig.editor.RefreshChannelBoxes();
    rig.editor.setRecorded(5, true);
    rig.editor.ApplyEditor(1);
    EXPECT_EQ(rig.image.logger().activeMask, 0x20);
}

TEST(ChannelEditor, AveragingNeedsTheFeatureAndARecordedChannel)
{
    for (const bool feature : {false, true}) {
        EditorRig rig(0);
        // Without FeatUserChannels the averaging boxes must be disabled and unchecked.
        rig.image.setFeatures(feature ? AllFeatures : AllFeatures & ~FeatUserChannels);
        for (int n = 0; n < MaxChannels; ++n) {
            rig.image.slot(n).inputType = 1;
            rig.fields.aktKan[static_cast<std::size_t>(n)].checked = true;
            rig.fields.usrKan[static_cast<std::size_t>(n)].checked = true;
        }
        rig.editor.RefreshChannelBoxes();
        for (const CheckField& box : rig.fields.usrKan) {
            EXPECT_EQ(box.enabled, feature);
            EXPECT_EQ(box.checked, feature);
        }

        // Unrecording channel 3 also disables and unchecks its averaging box.
        rig.editor.setRecorded(2, false);
        EXPECT_FALSE(rig.fields.usrKan[2].enabled);
        EXPECT_FALSE(rig.fields.usrKan[2].checked);
        EXPECT_EQ(rig.fields.usrKan[3].checked, feature);
        rig.editor.ApplyEditor(1);
        // Every channel but the third is recorded: 0xFF without bit 2 is 0xFB.
        EXPECT_EQ(rig.image.logger().activeMask, 0xFB);
        EXPECT_EQ(rig.image.logger().averagingMask, feature ? 0xFB : 0x00);
    }
}

TEST(ChannelEditor, StoringGathersTheOtherPagesIntoLoggerSettings)
{
    EditorRig rig(6);
    rig.image.setChannelCount(6);
    // The count of 6 leaves cbal1src[7] beyond the channels.
    rig.editor.RefreshChannelBoxes();
    LoggerFields& p = rig.pages;
    p.trybRej.index = 1;
    p.zezwolenie.index = 2;
    // Index 7 with unit index 0 is stored as period code 7.
    p.okresCzas.index = 7;  // 60 seconds ...
    p.okresJednostka.index = 0;
    p.podswietl.index = 1;
    p.jezykYXP.index = 2;
    p.jasnosc = 73;
    p.kontrast = 100;
    p.output1Mode.index = 2;
    p.output1Funct.index = 1;
    p.output2Mode.index = 1;
    p.output1CloseDelay.text = QStringLiteral("0042");
    p.output1OpenHoldTime.text = QStringLiteral("9999");
    p.output2OpenDelay.text = QStringLiteral("007");
    // An empty time field is stored as 0.
    p.output2CloseHoldTime.text = QStringLiteral("");  // not a number
    rig.fields.cbal1src[2].index = 3;
    rig.fields.cbal2src[5].index = 4;
    rig.fields.cbal1src[7].index = 2;  // beyond the channel count

    rig.editor.ApplyEditor(1);

    const LoggerSettings& l = rig.image.logger();
    EXPECT_EQ(l.deviceKind, 6);
    EXPECT_EQ(l.recordingMode, 1);
    EXPECT_EQ(l.trigger, 2);
    EXPECT_EQ(l.periodCode, 7);  // ... is the code of 1 minute
    // The language index 2 goes in the high nibble and backlight 1 in the low one: 0x21.
    EXPECT_EQ(l.backlightLanguage, 0x21);
    // 73 percent divided by five rounds down to step 14, and 100 percent gives contrast step 20.
    EXPECT_EQ(l.brightnessStep, 14);
    EXPECT_EQ(l.contrastStep, 20);
    EXPECT_EQ(l.output1Mode, 2);
    EXPECT_EQ(l.output1Function, 1);
    EXPECT_EQ(l.output2Mode, 1);
    EXPECT_EQ(int{l.output1CloseDelay}, 42);
    EXPECT_EQ(int{l.output1OpenHoldTime}, 9999);
    EXPECT_EQ(int{l.output2OpenDelay}, 7);
    EXPECT_EQ(int{l.output2ClosedHoldTime}, 0);
    EXPECT_EQ(rig.image.slot(2).output1Source, 3);
    EXPECT_EQ(rig.image.slot(5).output2Source, 4);
    // A source chosen beyond the channel count is not stored; its combo is reset to 0 and
    // disabled.
    EXPECT_EQ(rig.image.slot(7).output1Source, 0);
    EXPECT_EQ(rig.fields.cbal1src[7].index, 0);
    EXPECT_FALSE(rig.fields.cbal1src[7].enabled);

    p.jasnosc = 75;
    rig.editor.ApplyEditor(1);
    // 75 percent is exactly step 15.
    EXPECT_EQ(l.brightnessStep, 15);
}

TEST(ChannelEditor, SelectingAKindStartsOnItsFirstChannel)
{
    EditorRig rig(0);
    rig.editor.setChannelNumber(3);
    rig.pages.zezwolenie.index = 2;

    rig.image.SelectKind(3);
    // kindSelected must follow SelectKind so the editor takes on the new kind's count, input list
    // and trigger.
    rig.editor.kindSelected();

    EXPECT_EQ(rig.image.channelCount(), 5);
    EXPECT_EQ(rig.image.currentChannel(), 1);
    EXPECT_EQ(rig.fields.nrKanalu.value, 1);
    EXPECT_EQ(rig.fields.nrKanalu.maximum, 5);
    EXPECT_FALSE(rig.fields.sposobKonf.enabled);
    EXPECT_EQ(rig.fields.typWejsciaItems.size(), 3u);  // inact., 0-20 mA, 4-20 mA
    EXPECT_EQ(rig.fields.typWejscia.index, 0);
    EXPECT_TRUE(rig.fields.typWejscia.enabled);
    // Kind 3 forces the trigger to the high-level entry and disables it.
    EXPECT_EQ(rig.pages.zezwolenie.index, 1);  // high level
    EXPECT_FALSE(rig.pages.zezwolenie.enabled);
    EXPECT_EQ(rig.fields.kanalHigh.label, QStringLiteral("Hi graph:"));
    EXPECT_TRUE(rig.fields.kan[0].checked);
    EXPECT_FALSE(rig.fields.kan[2].checked);

    // And back to a kind with a free choice: the trigger is free again.
    rig.image.SelectKind(16);
    // Kind 16 frees the trigger again and resets it to index 0.
    rig.editor.kindSelected();
    EXPECT_TRUE(rig.fields.sposobKonf.enabled);
    EXPECT_EQ(rig.pages.zezwolenie.index, 0);
    EXPECT_TRUE(rig.pages.zezwolenie.enabled);
    EXPECT_EQ(rig.fields.typWejsciaItems.size(), 11u);
    EXPECT_EQ(rig.fields.kanalHigh.label, QStringLiteral("Hi value:"));
    // The input options are off because channel 1 of kind 16 starts inactive.
    EXPECT_FALSE(rig.fields.grpInputOptionsEnabled);  // channel 1 inactive
}

TEST(ChannelEditor, ChangingTheTypeKeepsTheTriggerExceptOnFixedLayouts)
{
    EditorRig rig(18);
    rig.pages.zezwolenie.index = 2;
    rig.fields.typWejscia.index = 3;
    // On kind 18 changing the type keeps the trigger chosen on the page, and moving to channel 2
    // stores type 3 in slot 0.
    rig.editor.TypWejsciaChange();
    rig.editor.setChannelNumber(2);
    EXPECT_EQ(rig.pages.zezwolenie.index, 2);
    EXPECT_TRUE(rig.pages.zezwolenie.enabled);
    EXPECT_EQ(rig.image.slot(0).inputType, 3);

    EditorRig fixed(2);
    fixed.pages.zezwolenie.index = 2;
    fixed.editor.setChannelNumber(2);
    // Kind 2 has a fixed layout, so showing another channel resets the trigger to 0 and disables
    // it.
    EXPECT_EQ(fixed.pages.zezwolenie.index, 0);
    EXPECT_FALSE(fixed.pages.zezwolenie.enabled);
}

TEST(ChannelEditor, ALoadShowsTheSettingsAndTakesThemAsTheSnapshot)
{
    EditorRig rig(1);
    // FeatOutputs alone leaves averaging out, so the averaging boxes stay unchecked.
    rig.image.setFeatures(FeatOutputs);
    rig.editor.setChannelNumber(2);
    for (int n = 0; n < MaxChannels; ++n) {
        // Channel 4 is left inactive, which keeps it from being recorded even though activeMask
        // sets every bit.
        rig.image.slot(n).inputType = n == 3 ? 0 : 2;
        rig.image.slot(n).extLowBias = -7;
        rig.image.slot(n).output1Source = static_cast<std::uint8_t>(n % 5);
    }
    rig.image.slot(1).setName("Boiler");
    LoggerSettings& l = rig.image.logger();
    l.activeMask = 0xFF;
    l.averagingMask = 0x0F;
    l.trigger = 1;
    l.periodCode = 14;
    l.brightnessStep = 14;
    l.output2OpenDelay = 123;

    // configurationRead fills every page from the image and takes it as the snapshot.
    rig.editor.configurationRead();

    EXPECT_EQ(rig.fields.nazwaKanalu.text, QStringLiteral("Boiler"));
    EXPECT_EQ(rig.fields.extLowBias.text, QStringLiteral("-07"));
    EXPECT_FALSE(rig.fields.aktKan[3].checked);  // inactive: not recorded
    EXPECT_TRUE(rig.fields.aktKan[4].checked);
    EXPECT_FALSE(rig.fields.usrKan[0].checked);  // no averaging without the feature
    // Slot 4's source is 4 % 5 = 4.
    EXPECT_EQ(rig.fields.cbal1src[4].index, 4);
    EXPECT_EQ(rig.pages.zezwolenie.index, 1);
    // Period code 14 is shown as index 7 with unit index 1, whereas code 7 used unit 0.
    EXPECT_EQ(rig.pages.okresCzas.index, 7);
    EXPECT_EQ(rig.pages.okresJednostka.index, 1);
    // Step 14 shows as 70 percent, and the delay of 123 is padded to four digits.
    EXPECT_EQ(rig.pages.jasnosc, 70);
    EXPECT_EQ(rig.pages.output2OpenDelay.text, QStringLiteral("0123"));

    // Straight after the read nothing differs from the snapshot, so moving to channel 3 asks
    // nothing.
    EXPECT_FALSE(rig.editor.EditorChanged());
    rig.editor.setChannelNumber(3);
    EXPECT_TRUE(rig.asked.isEmpty());

    // Older firmware: three-digit times without the hint.
    rig.editor.outputTimesRead(false);
    EXPECT_EQ(rig.pages.output2OpenDelay.mask, QStringLiteral("000;0;_"));
    EXPECT_EQ(rig.pages.output2OpenDelay.text, QStringLiteral("123"));
    EXPECT_FALSE(rig.pages.outputTimeHints);
}

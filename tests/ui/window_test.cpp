// The window without a device: what each kind shows, the caption, the
// device list, the page rules, the progress dialog, the port list, values
// the controls cannot show, and names for screen readers.
#include "tests/ui/window_under_test.h"

#include "ui/com_port_combo_box.h"
#include "ui/device_list.h"
#include "ui/editor_binding.h"
#include "ui/markup_combo_box.h"
#include "ui/markup_text.h"
#include "ui/progress_dialog.h"

#include "tests/support/wire_peer.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace pravik;
using namespace pravik::testing;

namespace {

// isTabVisible lets a page count only while its tab shows, wherever it sits; names come out in tab
// order, which the expectations compare exactly.
QStringList VisibleTabs(WindowUnderTest& w)
{
    QStringList tabs;
    auto* pages = w.find<QTabWidget>("ustawienia");
    for (int i = 0; i < pages->count(); ++i)
        if (pages->isTabVisible(i))
            tabs << pages->widget(i)->objectName();
    return tabs;
}

// One device kind's expected look: tabs lists the visible pages in order, and channels is both the
// exact text of the Kanalow label and, through toInt, the image's channel count.
struct KindCase {
    int kind;
    QStringList tabs;
    bool logger;   // memory group, import and export
    bool outputs;  // alarm group, tall input options
    bool modesEnabled;
    QString channels;
};

TEST(Window, EachKindShowsItsPagesAndGroups)
{
    const QStringList all{"KonfWe", "KonfWyj", "UstawieniaRej", "OpcjeInter", "Informacje"};
    // Kind 4 shows three pages and neither group set; kind 6 shows all five pages; kind 2 hides
    // only KonfWyj, disables SposobKonf and has five channels.
    const KindCase cases[] = {
        {4, {"KonfWe", "OpcjeInter", "Informacje"}, false, false, true, QStringLiteral("8")},
        {6, all, true, true, true, QStringLiteral("8")},
        {2, {"KonfWe", "UstawieniaRej", "OpcjeInter", "Informacje"}, true, false, false, QStringLiteral("5")},
    };
    // One window goes through the three kinds in turn, so each case also checks what switching
    // away from the previous kind hides or shows again.
    WindowUnderTest w;
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // pick emits activated, so the kind handler runs and fills the image as for a user choice.
        w.pick("cbTypUrzadzenia", c.kind);
        EXPECT_EQ(w.panel().image().kind(), c.kind);
        EXPECT_EQ(VisibleTabs(w), c.tabs);
        for (const char* name : {"GroupBox6", "Importuj", "Eksportuj"})
            EXPECT_EQ(!w.find<QWidget>(name)->isHidden(), c.logger) << name;
        EXPECT_EQ(!w.find<QWidget>("AlarmsOptions")->isHidden(), c.outputs);
        // Exact heights: the input options group grows from 190 to 340 when the alarm group is
        // shown.
        EXPECT_EQ(w.find<QWidget>("grpInputOptions")->height(), c.outputs ? 340 : 190);
        EXPECT_EQ(w.find<QWidget>("SposobKonf")->isEnabled(), c.modesEnabled);
        EXPECT_EQ(w.find<QLabel>("Kanalow")->text(), c.channels);
        // For kind 2, "5".toInt() gives 5, which must equal the image's channel count.
        EXPECT_EQ(w.panel().image().channelCount(), c.channels.toInt());
    }
}

TEST(Window, BacklightReadsOffForTheFiveChannelKindsOnceTheTextsAreSet)
{
    WindowUnderTest w;
    w.pick("cbTypUrzadzenia", 2);
    // Index 1 is "en" in LanguageCodes, which is why the expected texts are English. The language
    // is picked after the kind because the list texts are compared only once they have been set
    // again.
    w.pick("JezykPravik", 1);
    EXPECT_EQ(w.find<QComboBox>("Podswietl")->itemText(0), QStringLiteral("off"));
    w.pick("cbTypUrzadzenia", 6);
    w.pick("JezykPravik", 1);
    EXPECT_EQ(w.find<QComboBox>("Podswietl")->itemText(0), QStringLiteral("permanent"));
}

TEST(Window, ClosingDuringATaskClosesOnceTheTaskIsOver)
{
    WindowUnderTest w;
    // Starts true, so a false result proves that close() was called inside the box and refused.
    bool closedAtOnce = true;
    // The window is closed while the clock question is up; the task goes on
    // to its end (here: the answer No), then the window closes.
    w.prompter().onBox = [&](const ScriptedPrompter::Box&) { closedAtOnce = w.panel().close(); };
    // Clicking Synchro starts the task that raises the clock question; close() is tried while that
    // question is up.
    w.click("Synchro");
    EXPECT_FALSE(closedAtOnce);
    EXPECT_FALSE(w.panel().isVisible());
    // The window is hidden only after the task ends, and its settings have been written with their
    // section header by then.
    EXPECT_TRUE(w.settingsText().contains(QStringLiteral("[Ustawienia]")));
}

TEST(Window, CaptionShowsTheEntryWithBlanksFolded)
{
    WindowUnderTest w;
    // baseTitle is the caption without the entry; every expectation adds three blanks and the
    // bracketed plain entry.
    const QString base = w.panel().baseTitle();
    w.pick("cbTypUrzadzenia", 0);
    EXPECT_EQ(w.panel().windowTitle(), base + QStringLiteral("   [Data Logger I]"));
    // "Indicator" is two characters shorter than "Data Logger": three blanks
    // follow it in the entry, two in the caption.
    w.pick("cbTypUrzadzenia", 4);
    // Entry 4 is "Indicator" with three blanks, then "I" and a blank. The trailing blank is
    // trimmed and the run of three becomes two, giving "Indicator  I".
    EXPECT_EQ(w.panel().windowTitle(), base + QStringLiteral("   [Indicator  I]"));

    auto* list = w.find<MarkupComboBox>("cbTypUrzadzenia");
    // These items replace the kind list, so UpdateTitle reads this markup: tags are dropped, the
    // ends trimmed, and runs of three or four blanks become two.
    list->setMarkupItems(
        {QStringLiteral("  <B>a</B>   b  "), QStringLiteral("<FONT face=\"x\">a</FONT>    b c")});
    w.panel().UpdateTitle(0);
    EXPECT_EQ(w.panel().windowTitle(), base + QStringLiteral("   [a  b]"));
    w.panel().UpdateTitle(1);
    EXPECT_EQ(w.panel().windowTitle(), base + QStringLiteral("   [a  b c]"));
    // Index 2 is past the two items, so the caption keeps the previous entry.
    w.panel().UpdateTitle(2);  // past the list: unchanged
    EXPECT_EQ(w.panel().windowTitle(), base + QStringLiteral("   [a  b c]"));
}

TEST(DeviceList, EntriesLineUpTheRoleWordsInColour)
{
    const QStringList entries = DeviceListEntries();
    // The exact count, and the fixed order that indices 0, 2, 4 and 19 rely on.
    ASSERT_EQ(entries.size(), 22);
    // Each role word is padded to twelve characters inside a Courier New FONT with a colour name,
    // followed by the bold part and one blank; "Data Logger " and "Indicator   " are both twelve
    // characters long.
    EXPECT_EQ(entries[0],
              QStringLiteral("<FONT face=\"Courier New\" color=\"clRed\">Data Logger </FONT><B>I</B> "));
    EXPECT_EQ(entries[4],
              QStringLiteral("<FONT face=\"Courier New\" color=\"clBlack\">Indicator   </FONT><B>I</B> "));
    // PlainText drops the tags but keeps the characters between them, including the middle dot.
    EXPECT_EQ(PlainText(entries[19]), QStringLiteral("Data Logger mV,RTD,TC + 2·ER"));

    // Entry 2 parses into two runs: the role word in red (clRed), not bold, then the bold part.
    const std::vector<MarkupRun> runs = ParseMarkup(entries[2]);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].color, QColor(Qt::red));
    EXPECT_FALSE(runs[0].bold);
    EXPECT_TRUE(runs[1].bold);
    EXPECT_EQ(runs[1].text, QStringLiteral("2·RTD + 2·U + Ubat"));
    // The role word is drawn in a fixed-width font whether or not the
    // system has the face the markup names, and whatever face fontconfig
    // stands in for it (the test runs once more with a font configuration
    // that maps "Courier New" and the fixed font to a proportional face).
    for (const QFont& base : {QFont(), QFont(QStringLiteral("DejaVu Sans"), 8)}) {
        for (const int entry : {0, 4}) {
            MarkupRun role = ParseMarkup(entries[entry]).front();
            for (const bool bold : {false, true}) {
                role.bold = bold;
                // MarkupFont builds the run's font from the base and the run's own bold flag,
                // which is why the flag is set in both states here.
                const QFont font = MarkupFont(base, role);
                EXPECT_TRUE(QFontInfo(font).fixedPitch()) << QFontInfo(font).family().toStdString();
                EXPECT_EQ(font.bold(), bold);
                const QFontMetrics metrics(font);
                // Equal advances for the two padded twelve-character words are what line up the
                // second column of the list.
                EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("Data Logger ")),
                          metrics.horizontalAdvance(QStringLiteral("Indicator   ")));
            }
        }
    }
}

// Pixels of a strong red, as the role word "Data Logger" is drawn.
int RedPixels(const QImage& image)
{
    // A pixel counts when red is above 150 while green and blue are both below 90, so grey and
    // black text do not count.
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
        }
    return red;
}

TEST(DeviceList, ReadableWhenSelectedOrDisabledAndRowsWithRoom)
{
    WindowUnderTest w;
    // Kind 0 makes the closed list show entry 0, whose role word is red.
    w.pick("cbTypUrzadzenia", 0);  // a logger: the role word in red
    auto* list = w.find<MarkupComboBox>("cbTypUrzadzenia");
    QAbstractItemView* rows = list->view();
    // Row 0 is entry 0, the red logger row, painted below in each state.
    const QModelIndex logger = list->model()->index(0, 0);

    // A row of the open list, drawn as unselected, selected, and in a
    // disabled list: the red stays only where it reads well.
    const auto row = [&](QStyle::State state) {
        QStyleOptionViewItem option;
        option.initFrom(rows);
        option.state = state;
        option.font = list->font();
        option.widget = rows;
        option.rect = QRect(QPoint(0, 0), rows->itemDelegate()->sizeHint(option, logger));
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        const bool selected = (state & QStyle::State_Selected) != 0;
        // A new ARGB32 image is uninitialised, so it is filled first; selected rows get the
        // highlight colour under them.
        image.fill(option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        QPainter painter(&image);
        rows->itemDelegate()->paint(&painter, option, logger);
        return image;
    };
    // More than 10 red pixels tolerates small glyphs; State_None lacks State_Enabled and so stands
    // for the disabled list.
    EXPECT_GT(RedPixels(row(QStyle::State_Enabled)), 10);
    EXPECT_EQ(RedPixels(row(QStyle::State_Enabled | QStyle::State_Selected)), 0);
    EXPECT_EQ(RedPixels(row(QStyle::State_None)), 0);

    // Rows have room above and below their text.
    QStyleOptionViewItem option;
    option.initFrom(rows);
    option.font = list->font();
    // The hint must leave MarkupRowPadding above and below the font's line height.
    EXPECT_GE(rows->itemDelegate()->sizeHint(option, logger).height(),
              QFontMetrics(list->font()).height() + 2 * MarkupRowPadding);

    // The closed list: the role word in red while it can be used, all grey
    // when the kind is fixed.
    EXPECT_GT(RedPixels(list->grab().toImage()), 10);
    list->setEnabled(false);
    EXPECT_EQ(RedPixels(list->grab().toImage()), 0);
}

TEST(DeviceList, MarkupOddities)
{
    // A '<' that starts no known tag is text; closing tags without opening
    // ones are ignored; unknown colours keep the text colour.
    const std::vector<MarkupRun> runs =
        ParseMarkup(QStringLiteral("a<b</B></FONT><FONT color=\"clNoSuch\">c<I>d"));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, QStringLiteral("a<bc<I>d"));
    // An invalid colour means the run is drawn in the text colour.
    EXPECT_FALSE(runs[0].color.isValid());
    EXPECT_EQ(MarkupColor(QStringLiteral("clBlack")), QColor(Qt::black));
    // Colour names match without regard to case.
    EXPECT_EQ(MarkupColor(QStringLiteral("CLRED")), QColor(Qt::red));
}

TEST(Window, PageShowRulesFillEmptyLists)
{
    // No arguments and no settings file, as on a fresh installation.
    WindowUnderTest w({}, nullptr);
    w.pick("cbTypUrzadzenia", 6);
    for (const char* name : {"TypWejscia", "Przecinek", "Alarm1Mode", "Output1Mode", "cbal2src7",
                             "Zezwolenie", "OkresJednostka", "Podswietl", "JezykYXP"})
        w.find<QComboBox>(name)->setCurrentIndex(-1);
    // KonfWe comes last, after other pages, so switching to it is a real page change even if it
    // was the starting page; each change runs that page's show rules.
    for (const char* page : {"KonfWyj", "UstawieniaRej", "OpcjeInter", "KonfWe"})
        w.showPage(page);
    EXPECT_EQ(w.find<QComboBox>("TypWejscia")->currentIndex(), 0);
    // Przecinek is filled with index 1; every other emptied list gets 0.
    EXPECT_EQ(w.find<QComboBox>("Przecinek")->currentIndex(), 1);
    for (const char* name :
         {"Alarm1Mode", "Output1Mode", "cbal2src7", "Zezwolenie", "OkresJednostka", "Podswietl", "JezykYXP"})
        EXPECT_EQ(w.find<QComboBox>(name)->currentIndex(), 0) << name;
}

TEST(Window, UntrustedValuesLeaveListsEmptyOrClamped)
{
    WindowUnderTest w;
    w.pick("cbTypUrzadzenia", 6);
    // The image is edited directly, bypassing the controls, as if values had been read from a
    // device.
    ConfigImage& image = w.panel().image();
    ChannelSettings& c = image.slot(0);
    c.inputType = 99;
    c.decimalPoint = 32;
    c.filter = 200;
    c.alarm1Mode = 7;
    c.output1Source = 9;
    LoggerSettings& s = image.logger();
    s.recordingMode = 5;
    s.trigger = 9;
    s.periodCode = 200;
    s.backlightLanguage = 0xFF;
    s.brightnessStep = 99;
    s.output1Mode = 7;
    s.output2Function = 250;
    s.output1CloseDelay = 65535;
    // A copy of the logger settings, so that later checks compare against the stored values rather
    // than repeating the literals.
    const LoggerSettings before = s;

    // Loading the image into the controls leaves -1 in each list that has no item for its value.
    w.panel().editor().configurationRead();
    for (const char* name : {"TypWejscia", "Przecinek", "Alarm1Mode", "cbal1src0", "TrybRej", "Zezwolenie",
                             "OkresCzas", "Podswietl", "JezykYXP", "Output1Mode", "Output2Funct"})
        EXPECT_EQ(w.find<QComboBox>(name)->currentIndex(), -1) << name;
    // Filtr runs 0 to 5, so 200 shows 5. Jasnosc shows five times the step, so 99 steps (495)
    // clamps to 100; the delay is clamped to 9999.
    EXPECT_EQ(w.find<QSpinBox>("Filtr")->value(), 5);
    EXPECT_EQ(w.find<QSpinBox>("Jasnosc")->value(), 100);
    EXPECT_EQ(w.find<QLineEdit>("Output1CloseDelay")->text(), QStringLiteral("9999"));

    // Storing the pages keeps what a list could not show.
    w.panel().op().applyEditor();
    EXPECT_EQ(c.inputType, 99);
    EXPECT_EQ(c.decimalPoint, 32);
    EXPECT_EQ(c.output1Source, 9);
    EXPECT_EQ(s.recordingMode, before.recordingMode);
    EXPECT_EQ(s.trigger, before.trigger);
    EXPECT_EQ(s.periodCode, before.periodCode);
    EXPECT_EQ(s.backlightLanguage, before.backlightLanguage);
    EXPECT_EQ(s.output1Mode, before.output1Mode);
    EXPECT_EQ(s.output2Function, before.output2Function);
    // And so do the spin boxes and the time field, while they show the
    // nearest value they can.
    EXPECT_EQ(c.filter, 200);
    EXPECT_EQ(s.brightnessStep, before.brightnessStep);
    EXPECT_EQ(s.output1CloseDelay, before.output1CloseDelay);

    // Once changed, a field stands for what it shows, the same number too.
    auto* filter = w.find<QSpinBox>("Filtr");
    // Moving away and back marks the field as changed, so the shown value is stored even though it
    // matches what the field showed after loading.
    filter->setValue(4);
    filter->setValue(5);
    auto* brightness = w.find<QSpinBox>("Jasnosc");
    brightness->setValue(50);
    brightness->setValue(100);
    auto* delay = w.find<QLineEdit>("Output1CloseDelay");
    delay->setText(QStringLiteral("0042"));
    delay->setText(QStringLiteral("9999"));
    w.panel().op().applyEditor();
    EXPECT_EQ(c.filter, 5);
    // Brightness 100 at 5 per step is stored as 20.
    EXPECT_EQ(s.brightnessStep, 20);
    EXPECT_EQ(s.output1CloseDelay, 9999);
}

TEST(Window, EveryControlHasANameForScreenReaders)
{
    WindowUnderTest w;
    // Kind 19 is the "Data Logger mV,RTD,TC + 2·ER" entry, and the scan below covers the controls
    // the window holds for it.
    w.pick("cbTypUrzadzenia", 19);
    QStringList nameless;
    // findChildren searches all descendants, including the controls of hidden pages.
    const QList<QWidget*> controls = w.panel().findChildren<QWidget*>();
    for (QWidget* control : controls) {
        const bool interactive = qobject_cast<QAbstractButton*>(control) ||
                                 qobject_cast<QComboBox*>(control) || qobject_cast<QLineEdit*>(control) ||
                                 qobject_cast<QAbstractSpinBox*>(control) ||
                                 qobject_cast<QProgressBar*>(control);
        // The line edit inside a spin box speaks for the spin box.
        if (!interactive || qobject_cast<QAbstractSpinBox*>(control->parentWidget()) ||
            qobject_cast<QComboBox*>(control->parentWidget()))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        // A missing interface and a name that is blank after trimming both count; the object names
        // go into the failure message.
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            nameless << control->objectName();
    }
    EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QLatin1Char(' ')).toStdString();
    // The button is named by its text, and the spin box by its label's text, colon included.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.find<QWidget>("OdczytYXP"))->text(QAccessible::Name),
              QStringLiteral("Read from device"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.find<QWidget>("adresMB"))->text(QAccessible::Name),
              QStringLiteral("Address:"));
}

TEST(Window, TabOrderRunsFromThePagesDownTheCommandColumn)
{
    WindowUnderTest w;
    QWidget* pages = w.find<QWidget>("ustawienia");
    QStringList order;
    // Walks the focus chain from the tab widget until it comes back; the cap of 400 ends the loop
    // if it never does.
    for (QWidget* next = pages->nextInFocusChain(); next != pages && order.size() < 400;
         next = next->nextInFocusChain())
        if (qobject_cast<QPushButton*>(next) &&
            next->parentWidget()->objectName() == QLatin1String("commandColumn"))
            order << next->objectName();
    EXPECT_EQ(order, (QStringList{"OdczytYXP", "odczytPliku", "Importuj", "ZapisYXP", "zapisPliku",
                                  "Eksportuj", "Zamknij"}));
    // The page's own controls come between the page control and the commands.
    EXPECT_EQ(pages->nextInFocusChain()->parentWidget()->objectName().isEmpty(), false);
    EXPECT_NE(pages->nextInFocusChain()->objectName(), QStringLiteral("OdczytYXP"));
}

TEST(Window, FormsCarryTheMasksLimitsAndStartValues)
{
    WindowUnderTest w;
    struct Field {
        const char* name;
        const char* mask;
        const char* text;
    };
    // Qt input masks: '#' is a digit or sign, '9' a required digit, and ",", being no mask
    // character, is a fixed comma; "_" is the blank character. text is the starting value.
    for (const Field& f :
         {Field{"KanalHigh", "#999,9;_", "+100,0"}, Field{"KanalLow", "#999,9;_", "+000,0"},
          Field{"Threshold1", "#999,9;_", "+100,0"}, Field{"Hysteresis2", "#999,9;_", "+000,0"},
          Field{"ExtLowBias", "9,99;_", "0,00"}, Field{"Output2OpenHoldTime", "9999;_", "0000"}}) {
        const auto* edit = w.find<QLineEdit>(f.name);
        EXPECT_EQ(edit->inputMask(), QLatin1String(f.mask)) << f.name;
        EXPECT_EQ(edit->text(), QLatin1String(f.text)) << f.name;
    }
    struct Spin {
        const char* name;
        int low, high, step, value;
    };
    for (const Spin& s :
         {Spin{"NrKanalu", 1, 8, 1, 1}, Spin{"Filtr", 0, 5, 1, 0}, Spin{"adresMB", 0, 199, 1, 0},
          Spin{"Jasnosc", 0, 100, 5, 70}, Spin{"Kontrast", 0, 100, 5, 50}}) {
        const auto* spin = w.find<QSpinBox>(s.name);
        EXPECT_EQ(spin->minimum(), s.low) << s.name;
        EXPECT_EQ(spin->maximum(), s.high) << s.name;
        EXPECT_EQ(spin->singleStep(), s.step) << s.name;
        EXPECT_EQ(spin->value(), s.value) << s.name;
    }
    EXPECT_EQ(w.find<QLineEdit>("NazwaKanalu")->maxLength(), 9);
    EXPECT_EQ(w.find<QLineEdit>("Jednostka")->maxLength(), 4);
    // Decimal-point items are right-aligned to eight characters: seven blanks, then 0.
    EXPECT_EQ(w.find<QComboBox>("Przecinek")->itemText(0), QStringLiteral("       0"));
    EXPECT_EQ(w.find<QComboBox>("OkresCzas")->count(), 8);
    EXPECT_EQ(w.find<QComboBox>("cbal1src3")->itemText(4), QStringLiteral("AL1 and AL2"));
    // With the minimum equal to the maximum, the 642 by 403 window cannot be resized, and it has
    // no maximize button.
    EXPECT_EQ(w.panel().size(), QSize(642, 403));
    EXPECT_EQ(w.panel().minimumSize(), w.panel().maximumSize());
    EXPECT_FALSE(w.panel().windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST(ProgressDialog, HeightsFlagsAndPlace)
{
    WindowUnderTest w;
    // The progress dialog is a child of the window, created at start-up and hidden until a task
    // shows it.
    auto* dialog = w.panel().findChild<TDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);

    // At WithBar the label and the bar fit, but the cancel button does not.
    w.panel().op().setProgressHeight(TDialog::WithBar);
    w.panel().op().setProgressVisible(true);
    EXPECT_TRUE(w.panel().op().dialogShown());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Performing task..."));
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("Anuluj"))->text(), QStringLiteral("Cancel"));
    const auto fits = [dialog](const char* name) {
        // geometry().bottom() is y + height − 1, so "< height" means the widget lies wholly inside
        // the dialog.
        return dialog->findChild<QWidget*>(QLatin1String(name))->geometry().bottom() < dialog->height();
    };
    EXPECT_TRUE(fits("akcja"));
    EXPECT_TRUE(fits("Postep"));
    EXPECT_FALSE(fits("Anuluj"));
    w.panel().op().setProgressHeight(TDialog::WithButton);
    EXPECT_TRUE(fits("Anuluj"));
    w.panel().op().setProgressHeight(TDialog::LabelOnly);
    EXPECT_FALSE(fits("Postep"));
    // What the height cuts is not shown at all: no edge of the bar or the
    // button along the bottom.
    for (const int height : {TDialog::LabelOnly, TDialog::WithBar, TDialog::WithButton, TDialog::LabelOnly}) {
        w.panel().op().setProgressHeight(height);
        for (const char* name : {"akcja", "Postep", "Anuluj"})
            EXPECT_EQ(dialog->findChild<QWidget*>(QLatin1String(name))->isVisible(), fits(name))
                << name << " at height " << height;
    }

    const QRect main = w.panel().frameGeometry();
    const QRect own = dialog->frameGeometry();
    // The dialog is centred on the window's frame, with integer division; e.g. 642 − 300 = 342
    // puts its left edge 171 pixels in.
    EXPECT_EQ(own.left(), main.left() + (main.width() - own.width()) / 2);
    EXPECT_EQ(own.top(), main.top() + (main.height() - own.height()) / 2);
    // The window moved by the window manager: the dialog follows.
    w.panel().move(w.panel().pos() + QPoint(37, 21));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->frameGeometry().left(),
              w.panel().frameGeometry().left() + (w.panel().frameGeometry().width() - own.width()) / 2);

    EXPECT_FALSE(w.panel().op().cancelRequested());
    // Closing the dialog itself counts as cancelling the task and clears the shown state.
    dialog->close();
    EXPECT_TRUE(w.panel().op().cancelRequested());
    EXPECT_FALSE(w.panel().op().dialogShown());
}

TEST(PortList, OpeningTheListFindsNewPortsAndKeepsTheSelection)
{
    PortsFolder ports;
    // The link made at ports.link(3) points at /dev/null, which is the device the selected entry
    // reports.
    QFile::link(QStringLiteral("/dev/null"), ports.link(3));
    WindowUnderTest w;
    auto* list = w.find<TComPortComboBox>("portRS");
    ASSERT_TRUE(list->SelectPort(3));
    EXPECT_EQ(list->itemData(list->currentIndex(), TComPortComboBox::DeviceRole).toString(),
              QStringLiteral("/dev/null"));

    // The list was filled at start-up, so a port added now is missing until the list is opened.
    QFile::link(QStringLiteral("/dev/null"), ports.link(5));  // plugged in after start
    EXPECT_EQ(list->findText(QStringLiteral("COM5")), -1);
    // Opening the popup scans the ports again; the current selection must stay on port 3.
    list->showPopup();
    list->hidePopup();
    EXPECT_NE(list->findText(QStringLiteral("COM5")), -1);
    EXPECT_EQ(list->SelectedPort(), 3);
    // Port 7 has no link, so selecting it fails and the selection is kept.
    EXPECT_FALSE(list->SelectPort(7));
    EXPECT_EQ(list->SelectedPort(), 3);
}

TEST(PortList, AUsbAdapterShowsItsByIdName)
{
    PortsFolder ports;
    QDir(ports.path()).mkpath(QStringLiteral("serial/by-id"));
    const QString adapter = ports.path() + QStringLiteral("/serial/by-id/usb-Acme_RS485-if00-port0");
    QFile::link(QStringLiteral("/dev/null"), adapter);
    // Port 4 links to the by-id name, which links to /dev/null; the by-id file name is shown,
    // while port 5, with no link, shows the device path as given.
    QFile::link(adapter, ports.link(4));
    EXPECT_EQ(PortDeviceText(4, "/dev/null"), QStringLiteral("usb-Acme_RS485-if00-port0"));
    EXPECT_EQ(PortDeviceText(5, "/dev/ttyS4"), QStringLiteral("/dev/ttyS4"));
}

}  // namespace

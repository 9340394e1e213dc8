// The window's arrangement in each of the five languages, on Qt's offscreen
// platform: fields that stand in one column at one height whatever the
// input type, groups that are as tall as what they hold, titles and frames
// alike on a page, values lined up.
#include "tests/ui/window_under_test.h"

#include "ui/informacje_page.h"
#include "ui/konf_we_page.h"

#include "device/device_info.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <map>

using namespace pravik;
using namespace pravik::testing;

namespace {

// A control's place in another widget's coordinates.
QRect RectIn(const QWidget* w, const QWidget* in)
{
    return QRect(w->mapTo(in, QPoint(0, 0)), w->size());
}

const char* const EditorFields[] = {"NazwaKanalu", "Jednostka",        "cbJednostka", "Przecinek",
                                    "Filtr",       "KanalHigh",        "KanalLow",    "ExtLowBias",
                                    "ExtHigh",     "cbPodlaczenieRTD", "Alarm1Mode",  "Threshold1",
                                    "Hysteresis1", "Alarm2Mode",       "Threshold2",  "Hysteresis2"};
const char* const EditorLists[] = {"cbJednostka", "Przecinek", "cbPodlaczenieRTD", "Alarm1Mode",
                                   "Alarm2Mode"};

TEST(Layout, EditorFieldsStandInOneColumnAtOneHeightWhateverTheType)
{
    const struct {
        int kind;
        std::vector<const char*> types;
    } kinds[] = {
        {19, {"60 mV", "tc - K", "PT 100", "150 mV", "tc - B"}},  // outputs: the alarm group shows
        {0, {"4-20 mA", "0-20 mA"}},
        {5, {"PT 100", "PT 1000"}},
    };
    for (const auto& k : kinds) {
        WindowUnderTest w;
        w.pick("cbTypUrzadzenia", k.kind);
        auto* options = w.find<QWidget>("grpInputOptions");
        for (int language = 0; language < 5; ++language) {
            w.pick("JezykPravik", language);
            std::optional<int> column;  // of the fields, for every type
            std::optional<int> labelColumn;
            for (const char* type : k.types) {
                SCOPED_TRACE(QStringLiteral("kind %1, %2, %3")
                                 .arg(k.kind)
                                 .arg(QLatin1String(LanguageCodes[language]), QLatin1String(type))
                                 .toStdString());
                PickType(w, type);
                SettleLayouts();
                std::map<std::string, QRect> shown;
                for (const char* name : EditorFields)
                    if (auto* field = w.find<QWidget>(name); field->isVisible())
                        shown[name] = RectIn(field, options);
                ASSERT_GE(shown.size(), 7u);
                if (!column)
                    column = shown.at("NazwaKanalu").left();
                const int height = shown.at("NazwaKanalu").height();
                EXPECT_GE(height, w.find<QLineEdit>("NazwaKanalu")->minimumSizeHint().height());
                for (const auto& [name, rect] : shown) {
                    EXPECT_EQ(rect.left(), *column) << name;
                    EXPECT_EQ(rect.height(), height) << name;
                    EXPECT_LE(rect.bottom(), options->height()) << name;
                }
                // Every list of the editor as wide as the others.
                std::optional<int> listWidth;
                for (const char* name : EditorLists) {
                    const QWidget* list = w.find<QWidget>(name);
                    if (!list->isVisible())
                        continue;
                    if (!listWidth)
                        listWidth = list->width();
                    EXPECT_EQ(list->width(), *listWidth) << name;
                }
                // The labels start together, in the alarm group as above it.
                for (QLabel* label : options->findChildren<QLabel*>()) {
                    if (!label->isVisible())
                        continue;
                    const int start = RectIn(label, options).left() + std::max(label->indent(), 0);
                    if (!labelColumn)
                        labelColumn = start;
                    EXPECT_EQ(start, *labelColumn) << label->objectName().toStdString();
                }
            }
        }
    }
}

// The lowest edge of the named controls, in the page's coordinates.
int LowestEdge(WindowUnderTest& w, const QWidget* page, std::initializer_list<const char*> names)
{
    int bottom = 0;
    for (const char* name : names)
        bottom = std::max(bottom, RectIn(w.find<QWidget>(name), page).bottom());
    return bottom;
}

TEST(Layout, DevicePageGroupsAlikeValuesLinedUpNoEmptyFrames)
{
    WindowUnderTest w;
    w.pick("cbTypUrzadzenia", 19);  // a logger: the memory group shows
    w.showPage("Informacje");
    auto* page = w.find<QWidget>("Informacje");
    auto* memory = w.find<QGroupBox>("GroupBox6");
    for (int language = 0; language < 5; ++language) {
        SCOPED_TRACE(LanguageCodes[language]);
        w.pick("JezykPravik", language);
        w.panel().op().clearDeviceInfo();
        SettleLayouts();
        // Before a read: no unit without a size. The erase button is
        // enabled from the start, as the program has always had it.
        EXPECT_TRUE(w.find<QLabel>("Pamiec")->text().isEmpty());
        EXPECT_FALSE(w.find<QLabel>("lblPamiecKB")->isVisible());
        EXPECT_TRUE(w.find<QPushButton>("Kasuj")->isEnabled());

        w.panel().informacje().showMemorySize(4096);
        MemoryFigures figures;
        figures.gaugeVisible = true;
        figures.gaugePosition = 31;
        figures.remainingSeconds = 30 * 86400;
        w.panel().informacje().showMemoryFigures(figures);
        SettleLayouts();

        // The memory group's title where the other groups have theirs, the
        // frames' tops level.
        EXPECT_EQ(memory->title(), w.find<QLabel>("StaticText2")->text());
        EXPECT_FALSE(memory->title().trimmed().isEmpty());
        EXPECT_FALSE(w.find<QLabel>("StaticText2")->isVisible());
        EXPECT_EQ(RectIn(memory, page).top(), RectIn(w.find<QWidget>("GroupBox8"), page).top());
        // As tall as what it holds: the erase button right below the rows.
        EXPECT_EQ(memory->height(), memory->sizeHint().height());
        EXPECT_LE(RectIn(w.find<QWidget>("Kasuj"), page).top() -
                      LowestEdge(w, page, {"Label29", "Pozostalo", "PozostaloJedn"}),
                  12);
        // Size, gauge and time left start in one column; the unit follows
        // the number.
        const QRect size = RectIn(w.find<QWidget>("Pamiec"), page);
        EXPECT_EQ(size.left(), RectIn(w.find<QWidget>("Zajete"), page).left());
        EXPECT_EQ(size.left(), RectIn(w.find<QWidget>("Pozostalo"), page).left());
        auto* unit = w.find<QLabel>("lblPamiecKB");
        EXPECT_TRUE(unit->isVisible());
        const int textEnd =
            size.left() + w.find<QLabel>("Pamiec")->fontMetrics().horizontalAdvance(QStringLiteral("4096"));
        EXPECT_GE(RectIn(unit, page).left(), textEnd);
        EXPECT_LE(RectIn(unit, page).left() - textEnd, 8);
    }
}

TEST(Layout, LoggingAndInterfacePagesUseTheirRoomWithoutStretchedFrames)
{
    WindowUnderTest w;
    w.pick("cbTypUrzadzenia", 19);
    for (int language = 0; language < 5; ++language) {
        SCOPED_TRACE(LanguageCodes[language]);
        w.pick("JezykPravik", language);

        w.showPage("UstawieniaRej");
        SettleLayouts();
        auto* logging = w.find<QWidget>("UstawieniaRej");
        const int top = RectIn(w.find<QWidget>("GroupBox2"), logging).top();
        for (const char* name : {"GroupBox2", "GroupBox9", "GroupBox7"}) {
            const QWidget* group = w.find<QWidget>(name);
            EXPECT_EQ(RectIn(group, logging).top(), top) << name;
            EXPECT_EQ(group->height(), group->sizeHint().height()) << name << " is stretched";
        }
        EXPECT_GE(LowestEdge(w, logging, {"GroupBox2", "GroupBox9"}), logging->height() * 6 / 10);

        w.showPage("OpcjeInter");
        SettleLayouts();
        auto* options = w.find<QWidget>("OpcjeInter");
        // Both columns start at the top; the picture sits in the corner
        // beside the language group, over nothing.
        EXPECT_EQ(RectIn(w.find<QWidget>("GroupBox10"), options).top(),
                  RectIn(w.find<QWidget>("GroupBox4"), options).top());
        const QRect picture = RectIn(w.find<QWidget>("Image1"), options);
        EXPECT_GE(picture.right(), options->width() - 16);
        EXPECT_LE(picture.top(), RectIn(w.find<QWidget>("GroupBox10"), options).top() + 4);
        for (const char* name : {"GroupBox4", "GroupBox3", "GroupBox10", "Blokada", "Synchro"})
            EXPECT_FALSE(picture.intersects(RectIn(w.find<QWidget>(name), options))) << name;
        // The fields of the port and display groups in one column.
        const int column = RectIn(w.find<QWidget>("portRS"), options).left();
        for (const char* name : {"Transmisja", "adresMB", "Podswietl", "Jasnosc", "Kontrast"})
            EXPECT_EQ(RectIn(w.find<QWidget>(name), options).left(), column) << name;
        // The two columns end together, low enough on the page.
        const int bottom = LowestEdge(w, options, {"GroupBox4", "GroupBox3"});
        EXPECT_EQ(RectIn(w.find<QWidget>("Synchro"), options).bottom(), bottom);
        EXPECT_GE(bottom, options->height() * 6 / 10);
    }
}

TEST(Layout, FindDevicesStandsBesideTheAddressAndMovesNothing)
{
    WindowUnderTest w;
    auto* options = w.find<QWidget>("OpcjeInter");
    auto* button = w.find<QWidget>("findDevices");
    const auto places = [&] {
        std::map<QString, QRect> rects;
        for (const QWidget* c : options->findChildren<QWidget*>())
            if (c != button && !c->objectName().isEmpty() &&
                !c->objectName().startsWith(QLatin1String("qt_")))
                rects[c->objectName()] = RectIn(c, options);
        return rects;
    };
    for (int language = 0; language < 5; ++language) {
        SCOPED_TRACE(LanguageCodes[language]);
        w.pick("JezykPravik", language);
        w.showPage("OpcjeInter");
        SettleLayouts();
        const std::map<QString, QRect> with = places();
        ASSERT_GE(with.size(), 20u);
        const QRect address = RectIn(w.find<QWidget>("adresMB"), options);
        const QRect find = RectIn(button, options);
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(find.top(), address.top());
        EXPECT_EQ(find.height(), address.height());
        EXPECT_GT(find.left(), address.right());
        EXPECT_TRUE(RectIn(w.find<QWidget>("GroupBox4"), options).contains(find));
        // The page as it is without the button.
        button->hide();
        SettleLayouts();
        EXPECT_EQ(places(), with);
        button->show();
    }
}

}  // namespace

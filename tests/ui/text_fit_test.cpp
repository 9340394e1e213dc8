// Every text of the window fits its control in each of the five languages:
// labels, buttons, check boxes, radio buttons, group titles, tabs, list
// items, the status bar panels, the progress dialog and the search dialog
// (its list's columns too), measured with the
// fonts the window really uses against the room its layout gives. Texts the
// program changes while it runs (units, states, kind-dependent labels) are
// put in one after another and measured where they stand.
#include "tests/ui/window_under_test.h"

#include "ui/informacje_page.h"
#include "ui/markup_combo_box.h"
#include "ui/progress_dialog.h"
#include "ui/scan_dialog.h"

#include "device/device_info.h"
#include "device/task_report.h"
#include "localisation/translate.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <iostream>

using namespace pravik;
using namespace pravik::testing;

namespace {

// "%s" in a message filled in order.
QString Filled(QString text, std::initializer_list<const char*> values)
{
    for (const char* value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at >= 0)
            text.replace(at, 2, QString::fromLatin1(value));
    }
    return text;
}

int TextWidth(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

int MarkupWidth(const QWidget* list, const QString& markup)
{
    QImage canvas(1, 1, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    return DrawMarkup(painter, QRect(0, 0, 10000, 40), list->font(), Qt::black, markup);
}

// Collects the texts that do not fit, and counts those measured.
class FitCheck {
  public:
    explicit FitCheck(QString context) : m_context(std::move(context)) {}

    void need(const QWidget* w, const QString& text, int needed, int room)
    {
        ++m_measured;
        if (needed > room)
            m_misfits << QStringLiteral("%1: %2 \"%3\" needs %4 px, has %5")
                             .arg(m_context, w->objectName(), text)
                             .arg(needed)
                             .arg(room);
    }

    // A control and everything inside it: each text against its room, and
    // each named control inside its parent.
    void control(QWidget* w)
    {
        if (!w->isVisible())
            return;
        if (const QWidget* parent = w->parentWidget();
            parent && !w->isWindow() && isOurs(w) && !parent->rect().contains(w->geometry()))
            m_misfits << QStringLiteral("%1: %2 reaches out of %3 (%4,%5 %6x%7 in %8x%9)")
                             .arg(m_context, w->objectName(), parent->objectName())
                             .arg(w->x())
                             .arg(w->y())
                             .arg(w->width())
                             .arg(w->height())
                             .arg(parent->width())
                             .arg(parent->height());
        measure(w);
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            control(child);
    }

    void measure(QWidget* w)
    {
        QStyle* style = w->style();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->text().isEmpty())
                need(w, label->text(), label->sizeHint().width(), label->width());
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            need(w, static_cast<QAbstractButton*>(w)->text(), w->sizeHint().width(), w->width());
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect inside = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            need(w, button->text(), TextWidth(button->font(), button->text()), inside.width());
            const int lines = int(button->text().count(QLatin1Char('\n'))) + 1;
            need(w, button->text(), lines * QFontMetrics(button->font()).height(), inside.height());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (!group->title().isEmpty()) {
                QStyleOptionGroupBox option;
                option.initFrom(group);
                option.text = group->title();
                option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
                option.textAlignment = group->alignment();
                const QRect title =
                    style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
                need(w, group->title(), title.right() + 1 + title.left(), group->width());
            }
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(list);
            option.editable = list->isEditable();
            option.frame = list->hasFrame();
            const QRect field =
                style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
            auto* markup = qobject_cast<MarkupComboBox*>(list);
            for (int i = 0; i < list->count(); ++i) {
                const int width = markup ? MarkupWidth(list, markup->markup(i))
                                         : TextWidth(list->font(), list->itemText(i));
                // The closed box draws its text one pixel in from each side.
                need(w, list->itemText(i), width + 2, field.width());
            }
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int i = 0; i < header->count(); ++i) {
                const QString text = header->model()->headerData(i, header->orientation()).toString();
                need(w, text, TextWidth(header->font(), text) + 2 * margin, header->sectionSize(i));
            }
        } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            // Every column in view at once, without scrolling sideways.
            need(w, QStringLiteral("(all columns)"), tree->header()->length(), tree->viewport()->width());
            for (int row = 0; row < tree->topLevelItemCount(); ++row)
                for (int column = 0; column < tree->columnCount(); ++column) {
                    const QString text = tree->topLevelItem(row)->text(column);
                    const int indent = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
                    need(w, text, TextWidth(tree->font(), text) + 2 * indent, tree->columnWidth(column));
                }
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            int last = -1;
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i))
                    continue;
                QStyleOptionTab option;
                option.initFrom(tabs);
                option.shape = tabs->shape();
                option.text = tabs->tabText(i);
                option.rect = tabs->tabRect(i);
                const QRect text = style->subElementRect(QStyle::SE_TabBarTabText, &option, tabs);
                need(w, tabs->tabText(i), TextWidth(tabs->font(), tabs->tabText(i)), text.width());
                last = i;
            }
            if (last >= 0)
                need(w, QStringLiteral("(all tabs)"), tabs->tabRect(last).right() + 1,
                     tabs->parentWidget()->width());
        }
    }

    // A label with each of the texts the program may put there, measured
    // where the layout puts it; the label gets its own text back.
    void texts(QLabel* label, const QStringList& texts)
    {
        const QString own = label->text();
        for (const QString& text : texts) {
            label->setText(text);
            SettleLayouts();
            control(label->window() == label ? label : label->parentWidget());
        }
        label->setText(own);
        SettleLayouts();
    }

    int measured() const { return m_measured; }
    const QStringList& misfits() const { return m_misfits; }

  private:
    // Controls of the forms: named, and not the parts Qt builds inside a
    // spin box, a list or a tab bar.
    static bool isOurs(const QWidget* w)
    {
        return !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
    }

    QString m_context;
    int m_measured = 0;
    QStringList m_misfits;
};

QStringList Translated(std::initializer_list<const char*> ids)
{
    QStringList texts;
    for (const char* id : ids)
        texts << Translate(QString::fromUtf8(id));
    return texts;
}

// One window: every page in front in turn, with the texts that change at
// run time, for each language.
void CheckEveryLanguage(WindowUnderTest& w, const QString& kind, QStringList& misfits, int& measured)
{
    TPanel& panel = w.panel();
    auto* pages = w.find<QTabWidget>("ustawienia");
    for (int language = 0; language < 5; ++language) {
        w.pick("JezykPravik", language);
        FitCheck check(QStringLiteral("%1, kind %2").arg(QLatin1String(LanguageCodes[language]), kind));
        for (int page = 0; page < pages->count(); ++page) {
            if (!pages->isTabVisible(page))
                continue;
            pages->setCurrentIndex(page);
            SettleLayouts();
            check.control(panel.centralWidget());
        }
        pages->setCurrentIndex(0);

        // Texts that depend on the kind, the channel, the input type, the
        // device and the task.
        check.texts(w.find<QLabel>("lblKanalHigh"), Translated({"Hi value:", "Hi graph:"}));
        check.texts(w.find<QLabel>("lblKanalLow"), Translated({"Lo value:", "Lo graph:"}));
        check.texts(w.find<QLabel>("lblExtLowBias"), Translated({"Lo value:", "Lower extension:", "Bias:"}));
        check.texts(w.find<QLabel>("lblExtHigh"), Translated({"Upper extension:", "Hi value:"}));
        check.texts(w.find<QLabel>("konfiguracja"), Translated({"selected", "all"}));
        pages->setCurrentWidget(w.find<QWidget>("Informacje"));
        SettleLayouts();
        check.texts(w.find<QLabel>("wersjaBoot"), Translated({" not exist"})
                                                      << QStringLiteral("A.FF  ( b.65535 )"));
        check.texts(w.find<QLabel>("wersja"), {QStringLiteral("FF.FF  ( b.65535, USB v10.F.FF )")});
        check.texts(w.find<QLabel>("Seryjny"), {QStringLiteral("FFFF P FFFF")});
        if (w.find<QWidget>("GroupBox6")->isVisible()) {
            MemoryFigures figures;
            figures.recordingStateVisible = true;
            panel.informacje().showMemoryFigures(figures);
            check.texts(w.find<QLabel>("BrakPamieci"),
                        Translated({"Logging disabled", "Logging stopped", "cyclic"}));
            check.texts(w.find<QLabel>("Pozostalo"), {QStringLiteral("136")});
            check.texts(w.find<QLabel>("PozostaloJedn"),
                        Translated({"sec.", "min.", "hour", "hours", "day", "days", "month", "months", "year",
                                    "years", "years "}));
            check.texts(w.find<QLabel>("Pamiec"), {QStringLiteral("65535")});
            panel.op().clearDeviceInfo();
        }
        pages->setCurrentIndex(0);
        SettleLayouts();

        // The status bar: the task, its state, and the labels before them.
        auto* status = w.find<QStatusBar>("Statusy");
        for (QLabel* label : status->findChildren<QLabel*>())
            check.measure(label);
        QLabel* task = w.find<QLabel>("Statusy1");
        QLabel* state = w.find<QLabel>("Statusy3");
        for (int kindOfTask = tkReadDevice; kindOfTask <= tkCopyUsbDriver; ++kindOfTask) {
            task->setText(TaskKindText(TaskKind(kindOfTask)));
            check.measure(task);
        }
        for (TaskState s : {tsDone, tsError}) {
            state->setText(TaskStateText(s));
            check.measure(state);
        }
        task->clear();
        state->clear();

        // The progress dialog with every text it shows, and its button.
        auto* dialog = panel.findChild<TDialog*>();
        dialog->setProgressHeight(TDialog::WithButton);
        dialog->show();
        SettleLayouts();
        QStringList steps =
            Translated({"Device identification...", "Device data erasing...", "FlashDisk found",
                        "Waiting for FlashDisk connection...", "Code reading...", "Reseting device...",
                        "Programming device...",
                        "If device will not reset automatically\r\nthen perform manual reset."});
        for (int kindOfTask = tkReadDevice; kindOfTask <= tkCopyUsbDriver; ++kindOfTask)
            steps << TaskKindText(TaskKind(kindOfTask)) + QStringLiteral("...");
        auto* action = dialog->findChild<QLabel*>(QStringLiteral("akcja"));
        for (const QString& step : steps) {
            action->setText(QString(step).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            check.measure(action);
        }
        check.measure(dialog->findChild<QPushButton*>(QStringLiteral("Anuluj")));
        dialog->hide();

        // The search dialog with the widest rows it can show: every kind,
        // an unknown one, one that does not identify itself, a collision;
        // and every state under its bar.
        {
            ScanDialog scan(1, 9600, &panel);
            scan.show();
            ScanDevice found;
            found.port = 1;
            found.speed = 115200;
            found.address = 199;
            found.identified = true;
            found.version = FirmwareVersion{0xFFFF, 65535};
            found.serial1 = 0xFFFF;
            found.serial2 = 0xFFFF;
            for (int k = 0; k < KindCount; ++k) {
                found.kind = DeviceKind(k);
                scan.showFound(found);
            }
            found.kind.reset();
            found.identificationByte = 0xFF;
            scan.showFound(found);
            found.identified = false;
            scan.showFound(found);
            scan.showCollision(115200, 199);
            SettleLayouts();
            check.control(&scan);
            check.texts(scan.findChild<QLabel*>(QStringLiteral("scanState")),
                        Translated({"Search stopped.", "Search ended with an error.", "No device found.",
                                    "Search finished.", "Next, search at all speeds.",
                                    "Check that the devices are switched on and wired to this port.",
                                    "The server of this network port sets its line speed: searched once."})
                            << Filled(Translate(QStringLiteral(
                                          "Tried %s at %s bit/s, addresses %s-%s, time-out %s ms.")),
                                      {"COM199", "1200-115200", "199", "199", "217-1000"})
                            << Translate(QStringLiteral("Searching: %s bit/s, address %s"))
                                   .replace(QStringLiteral("%s"), QStringLiteral("115200")));
        }

        misfits << check.misfits();
        measured += check.measured();
    }
}

TEST(TextFit, EveryTextFitsItsControlInEveryLanguage)
{
    // The kinds that show different controls: a logger of currents (range
    // extensions), a five-channel logger (bar graph limits, no alarms), an
    // indicator of thermometers (connection, bias), and a logger of every
    // input with outputs, started for an update so that the USB driver
    // group shows too.
    const struct {
        QStringList arguments;
        int kind;
    } windows[] = {
        {{}, 0},
        {{}, 2},
        {{}, 5},
        {{QStringLiteral("aktualizuj19")}, 19},
    };
    QStringList misfits;
    int measured = 0;
    // The scale and system font the run was started with (see the test
    // list): the windows really have them.
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    const int systemPoints = qEnvironmentVariableIntValue("PRAVIK_TEST_FONT_SIZE");
    if (systemPoints > 0) {
        EXPECT_EQ(QApplication::font().pointSize(), systemPoints);
    }
    for (const auto& c : windows) {
        WindowUnderTest w(c.arguments);
        EXPECT_DOUBLE_EQ(w.panel().devicePixelRatioF(), scale);
        if (c.arguments.isEmpty())
            w.pick("cbTypUrzadzenia", c.kind);
        ASSERT_EQ(w.panel().image().kind(), c.kind);
        CheckEveryLanguage(w, QString::number(c.kind), misfits, measured);
    }
    for (const QString& misfit : misfits)
        ADD_FAILURE() << misfit.toStdString();
    std::cout << "[ measured ] " << measured << " texts\n";
    // Every page of every language was really measured.
    EXPECT_GT(measured, 4 * 5 * 250);
}

TEST(TextFit, TheMeasureIsTheOneThePictureShows)
{
    // The window's font is a real face of the system at the size the window
    // asks for, the same family the screenshots under a virtual X server
    // get; the measure catches a text that is too long.
    WindowUnderTest w;
    const QFontInfo font(w.panel().font());
    EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"))
        << "the fit test measures with another face than the screenshots show";
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_TRUE(QFontDatabase::families().contains(font.family()));

    w.showPage("KonfWyj");
    SettleLayouts();
    auto* label = w.find<QLabel>("lblout2");
    FitCheck tooLong(QStringLiteral("canary"));
    tooLong.texts(label, {QStringLiteral("A logic function with a very long name indeed:")});
    EXPECT_FALSE(tooLong.misfits().isEmpty());
    auto* button = w.find<QPushButton>("Zamknij");
    button->setText(QStringLiteral("Close the program now"));
    FitCheck tooWide(QStringLiteral("canary"));
    tooWide.measure(button);
    EXPECT_EQ(tooWide.misfits().size(), 1);
}

}  // namespace

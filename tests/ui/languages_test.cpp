// The window in its five languages, with the catalogues this test program
// carries as the real program does: the start in Polish, every text set
// again on a change of language, lists keeping their items, the device
// list's lined-up role words, and messages that keep their English or their
// line breaks.
#include "tests/support/wire_peer.h"
#include "tests/ui/window_under_test.h"

#include "ui/informacje_page.h"
#include "ui/markup_combo_box.h"
#include "ui/scan_dialog.h"

#include "device/device_info.h"
#include "device/task_report.h"
#include "localisation/message_ids.h"
#include "localisation/translate.h"
#include "model/device_catalogue.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <set>

using namespace pravik;
using namespace pravik::testing;

namespace {

enum Language { Polish = 0, English = 1, French = 2, Spanish = 3, German = 4 };

QString Q(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Every text a person can meet in the window, except the progress dialog
// (translated each time it is shown): captions, titles, list items, hints,
// names for screen readers, tabs; each with where it was found.
std::vector<std::pair<QString, QString>> WindowTexts(TPanel& panel)
{
    std::vector<std::pair<QString, QString>> texts;
    const auto add = [&](const QWidget* w, const char* what, const QString& text) {
        if (!text.isEmpty())
            texts.emplace_back(w->objectName() + QLatin1Char('.') + QLatin1String(what),
                               QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    };
    QList<QWidget*> widgets = panel.findChildren<QWidget*>();
    widgets.prepend(&panel);
    for (const QWidget* w : widgets) {
        if (w->window() != &panel)
            continue;  // the progress dialog and the lists' pop-ups
        if (const auto* label = qobject_cast<const QLabel*>(w))
            add(w, "text", label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            add(w, "text", button->text());
        if (const auto* group = qobject_cast<const QGroupBox*>(w))
            add(w, "title", group->title());
        if (const auto* list = qobject_cast<const QComboBox*>(w))
            for (int i = 0; i < list->count(); ++i)
                add(w, "item", list->itemText(i));
        if (const auto* pages = qobject_cast<const QTabWidget*>(w))
            for (int i = 0; i < pages->count(); ++i)
                add(w, "tab", pages->tabText(i));
        add(w, "hint", w->toolTip());
        add(w, "name", w->accessibleName());
    }
    return texts;
}

// The English forms a window left untranslated would show: the identifiers
// that the catalogue of the current language translates, and the texts the
// window joins from them.
std::set<QString> UntranslatedForms()
{
    std::set<QString> forms;
    for (std::string_view id : MessageIds) {
        const QString programForm = Q(id).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        if (Translate(programForm) != programForm)
            forms.insert(Q(id));
    }
    for (int n = 1; n <= 8; ++n) {
        forms.insert(QStringLiteral("Channel %1").arg(n));
        forms.insert(QStringLiteral("Channel %1:").arg(n));
    }
    for (const char* joined :
         {"Read from\ndevice", "Read from device", "Send to\ndevice", "Send to device", "Read from\nfile",
          "Save to\nfile", "The range is limited to 0-999 for firmware < 3.34."})
        forms.insert(QString::fromLatin1(joined));
    return forms;
}

// Texts that are never translated, where the window shows them.
struct FixedText {
    const char* control;
    int item;  // -1: the caption
    const char* text;
};
constexpr FixedText FixedTexts[] = {
    {"Output1Mode", 1, "N.O."},      {"Output1Mode", 2, "N.C."}, {"Output2Mode", 2, "N.C."},
    {"cbal1src0", 1, "AL1"},         {"cbal2src7", 2, "AL2"},    {"lblJasnoscProc", -1, "%"},
    {"lblPamiecKB", -1, "kB"},       {"Label31", -1, "Pravik:"}, {"cbJednostka", 0, "°C"},
    {"JezykPravik", 2, "Française"}, {"OkresCzas", 0, "  1"},    {"Transmisja", 7, "115200"},
};

QString Shown(WindowUnderTest& w, const FixedText& f)
{
    if (f.item >= 0)
        return w.find<QComboBox>(f.control)->itemText(f.item);
    return w.find<QLabel>(f.control)->text();
}

// Brings every page to the front once, so that its show rules ran, and
// gives the first page the front again.
void ShowEveryPage(WindowUnderTest& w)
{
    for (const char* page : {"KonfWyj", "UstawieniaRej", "OpcjeInter", "Informacje", "KonfWe"})
        w.showPage(page);
}

int CountUntranslated(WindowUnderTest& w, const std::set<QString>& forms, bool report)
{
    int found = 0;
    for (const auto& [where, text] : WindowTexts(w.panel())) {
        if (!forms.count(text))
            continue;
        ++found;
        if (report)
            ADD_FAILURE() << where.toStdString() << " shows the English \"" << text.toStdString() << '"';
    }
    return found;
}

TEST(Languages, AFreshStartShowsTheWholeWindowInPolish)
{
    WindowUnderTest w;  // no settings file
    EXPECT_EQ(w.find<QComboBox>("JezykPravik")->currentIndex(), Polish);
    EXPECT_EQ(w.panel().localisation().languageCode(), QStringLiteral("pl"));
    EXPECT_EQ(w.find<QAbstractButton>("Zamknij")->text(), QStringLiteral("Zamknij"));
    EXPECT_EQ(w.find<QAbstractButton>("OdczytYXP")->text(), QStringLiteral("Odczytaj z\nurządzenia"));
    EXPECT_EQ(w.panel().statusPanel(0), QStringLiteral("Zadanie:"));
    EXPECT_EQ(w.find<QTabWidget>("ustawienia")->tabText(0), QStringLiteral("Wejścia"));
    EXPECT_EQ(w.find<QAbstractButton>("kan7")->text(), QStringLiteral("Kanał 8"));
    EXPECT_EQ(w.find<QLabel>("al2src0")->text(), QStringLiteral("Kanał 1:"));
    EXPECT_TRUE(w.panel().windowTitle().endsWith(QStringLiteral("   [Rejestrator I]")));

    // Kinds change which texts the window shows: an indicator, a
    // five-channel logger, a logger with outputs. In none of them does an
    // English text remain that the Polish catalogue translates.
    const std::set<QString> forms = UntranslatedForms();
    ASSERT_GT(forms.size(), 180u);
    for (int kind : {0, 2, 5, 19}) {
        SCOPED_TRACE(kind);
        w.pick("cbTypUrzadzenia", kind);
        ShowEveryPage(w);
        CountUntranslated(w, forms, true);
    }
    for (const FixedText& f : FixedTexts)
        EXPECT_EQ(Shown(w, f), QString::fromUtf8(f.text)) << f.control;

    // The walk sees the texts: in English every one of them is such a form.
    w.pick("JezykPravik", English);
    ShowEveryPage(w);
    EXPECT_GT(CountUntranslated(w, forms, false), 240);
    for (const FixedText& f : FixedTexts)
        EXPECT_EQ(Shown(w, f), QString::fromUtf8(f.text)) << f.control;
}

TEST(Languages, EveryLanguageSetsTheTextsAgainAndListsKeepTheirItems)
{
    WindowUnderTest w;
    w.pick("cbTypUrzadzenia", 19);  // a logger with outputs and thermometers
    const struct {
        const char* list;
        int item;
    } selections[] = {{"cbPodlaczenieRTD", 1}, {"Output1Mode", 1}, {"Output2Funct", 1}, {"cbal1src3", 4},
                      {"Alarm2Mode", 1},       {"TrybRej", 1},     {"Zezwolenie", 2},   {"OkresJednostka", 1},
                      {"Podswietl", 1},        {"TypWejscia", 5}};
    for (const auto& s : selections)
        w.find<QComboBox>(s.list)->setCurrentIndex(s.item);

    const struct {
        Language language;
        const char* close;
        const char* inactive;
        const char* channel;
        const char* timeHint;
        const char* files;
    } rows[] = {
        {German, "Schließen", "inaktiv", "Kanal 3", "Der Bereich ist auf 0-999 begrenzt bei Firmware < 3.34.",
         "Datenlogger-Konfigurationsdatei"},
        {French, "Fermer", "inact.", "Canal 3", "La plage est limitée à 0-999 pour le micrologiciel < 3.34.",
         "Fichier de configuration d'enregistreur"},
        {Spanish, "Cerrar", "inact.", "Canal 3", "El rango está limitado a 0-999 para el firmware < 3.34.",
         "Archivo de configuración del registrador"},
        {English, "Close", "inact.", "Channel 3", "The range is limited to 0-999 for firmware < 3.34.",
         "Logger configuration file"},
        {Polish, "Zamknij", "nieakt.", "Kanał 3",
         "Zakres jest ograniczony do 0-999 dla oprogramowania < 3.34.", "Plik konfiguracji rejestratora"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        w.pick("JezykPravik", row.language);
        EXPECT_EQ(w.find<QAbstractButton>("Zamknij")->text(), QString::fromUtf8(row.close));
        EXPECT_EQ(w.find<QComboBox>("Output2Mode")->itemText(0), QString::fromUtf8(row.inactive));
        EXPECT_EQ(w.find<QComboBox>("cbal2src5")->itemText(0), QString::fromUtf8(row.inactive));
        EXPECT_EQ(w.find<QAbstractButton>("AktKan2")->text(), QString::fromUtf8(row.channel));
        EXPECT_EQ(w.find<QLineEdit>("Output2OpenHoldTime")->toolTip(), QString::fromUtf8(row.timeHint));
        for (const auto& s : selections)
            EXPECT_EQ(w.find<QComboBox>(s.list)->currentIndex(), s.item) << s.list;
        // The file dialogs name the files in the language; the patterns stay.
        w.click("odczytPliku");
        const QString files = QString::fromUtf8(row.files);
        EXPECT_EQ(w.prompter().openRequests.back().filters,
                  (QStringList{files + QStringLiteral(" (*.dlc)"), files + QStringLiteral(" (*.yxp)")}));
        EXPECT_EQ(w.prompter().openRequests.back().title, Tr("Open configuration file..."));
    }
    EXPECT_EQ(w.find<QComboBox>("Output1Mode")->currentText(), QStringLiteral("N.O."));
    EXPECT_EQ(w.find<QComboBox>("cbPodlaczenieRTD")->currentText(), QStringLiteral("2-przewodowe"));
}

TEST(Languages, TheSearchDialogSpeaksTheWindowsLanguage)
{
    WindowUnderTest w;
    const struct {
        Language language;
        const char* title;
        const char* button;
    } rows[] = {
        {Polish, "Wyszukiwanie urządzeń", "Wyszukaj..."},   {German, "Geräte suchen", "Suchen..."},
        {French, "Recherche d'appareils", "Rechercher..."}, {Spanish, "Buscar equipos", "Buscar..."},
        {English, "Find devices", "Find devices..."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        w.pick("JezykPravik", row.language);
        EXPECT_EQ(w.find<QAbstractButton>("findDevices")->text(), QString::fromUtf8(row.button));
        ScanDialog scan(1, 9600, &w.panel());
        EXPECT_EQ(scan.windowTitle(), QString::fromUtf8(row.title));
        ScanDevice silent;
        silent.address = 7;
        silent.speed = 9600;
        scan.showFound(silent);
        scan.showCollision(9600, 8);
        QStringList texts{scan.windowTitle()};
        for (const QLabel* label : scan.findChildren<QLabel*>())
            texts << label->text();
        for (const QAbstractButton* button : scan.findChildren<QAbstractButton*>())
            texts << button->text();
        for (const QComboBox* list : scan.findChildren<QComboBox*>())
            for (int i = 0; i < list->count(); ++i)
                texts << list->itemText(i);
        const QTreeWidget* found = scan.findChild<QTreeWidget*>();
        for (int c = 0; c < found->columnCount(); ++c) {
            texts << found->headerItem()->text(c);
            for (int r = 0; r < found->topLevelItemCount(); ++r)
                texts << found->topLevelItem(r)->text(c);
        }
        const std::set<QString> english = row.language == English ? std::set<QString>{} : UntranslatedForms();
        for (const QString& text : texts)
            EXPECT_FALSE(english.count(text)) << "the English \"" << text.toStdString() << '"';
        EXPECT_GE(texts.size(), 25);
    }
}

TEST(Languages, InPolishIndicatorsGetThreeFillingBlanksAndLoggersNone)
{
    WindowUnderTest w;
    auto* list = w.find<MarkupComboBox>("cbTypUrzadzenia");
    ASSERT_EQ(list->count(), 22);
    for (int k = 0; k < 22; ++k) {
        const QString prefix =
            IsLogger(static_cast<DeviceKind>(k))
                ? QStringLiteral("<FONT face=\"Courier New\" color=\"clRed\">Rejestrator </FONT>")
                : QStringLiteral("<FONT face=\"Courier New\" color=\"clBlack\">Wskaźnik    </FONT>");
        EXPECT_TRUE(list->markup(k).startsWith(prefix)) << k << ": " << list->markup(k).toStdString();
    }
    // Four blanks in the entry are two in the caption.
    w.pick("cbTypUrzadzenia", 4);
    EXPECT_TRUE(w.panel().windowTitle().endsWith(QStringLiteral("   [Wskaźnik  I]")));
    // German: "Prozessanzeige" is the longer word; the loggers are filled.
    w.pick("JezykPravik", German);
    EXPECT_EQ(list->currentIndex(), 4);
    EXPECT_TRUE(list->markup(0).contains(QStringLiteral(">Datenlogger    </FONT>")));
    EXPECT_TRUE(list->markup(4).contains(QStringLiteral(">Prozessanzeige </FONT>")));
    EXPECT_TRUE(w.panel().windowTitle().endsWith(QStringLiteral("   [Prozessanzeige I]")));
}

TEST(Languages, KindDependentTextsFollowTheKindOnlyWhenTheTextsAreSet)
{
    WindowUnderTest w;
    auto* backlight = w.find<QComboBox>("Podswietl");
    EXPECT_EQ(backlight->itemText(0), QStringLiteral("stałe"));
    w.pick("cbTypUrzadzenia", 3);
    EXPECT_EQ(backlight->itemText(0), QStringLiteral("stałe"));  // the kind alone changes nothing
    w.pick("JezykPravik", English);
    EXPECT_EQ(backlight->itemText(0), QStringLiteral("off"));
    EXPECT_EQ(backlight->itemText(1), QStringLiteral("temporary"));

    // The range labels of a five-channel kind, and kind 2's type list
    // without an inactive entry.
    w.pick("cbTypUrzadzenia", 2);
    w.pick("JezykPravik", German);
    EXPECT_EQ(backlight->itemText(0), QStringLiteral("aus"));
    EXPECT_EQ(w.find<QLabel>("lblKanalHigh")->text(), QStringLiteral("Bargraph oben:"));
    EXPECT_EQ(w.find<QLabel>("lblKanalLow")->text(), QStringLiteral("Bargraph unten:"));
    EXPECT_EQ(w.find<QComboBox>("TypWejscia")->itemText(0), QStringLiteral("PT 500"));

    // Kind 3's current inputs: the channel's own set-up labels the range as a
    // bar graph; a language change labels it by the kind and channel, and
    // that labelling has the last word over the editor's.
    w.pick("cbTypUrzadzenia", 3);
    ShowChannel(w, 2);
    EXPECT_EQ(w.find<QLabel>("lblKanalHigh")->text(), QStringLiteral("Bargraph oben:"));
    w.pick("JezykPravik", English);
    EXPECT_EQ(w.find<QLabel>("lblKanalHigh")->text(), QStringLiteral("Hi value:"));
    EXPECT_EQ(w.find<QLabel>("lblKanalLow")->text(), QStringLiteral("Lo value:"));
    EXPECT_EQ(w.find<QLabel>("lblExtLowBias")->text(), QStringLiteral("Lower extension:"));
    EXPECT_EQ(w.find<QLabel>("lblExtHigh")->text(), QStringLiteral("Upper extension:"));

    w.pick("cbTypUrzadzenia", 0);
    w.pick("JezykPravik", Spanish);
    EXPECT_EQ(backlight->itemText(0), QStringLiteral("permanente"));
    EXPECT_EQ(w.find<QLabel>("lblKanalHigh")->text(), QStringLiteral("Valor alto:"));
    EXPECT_EQ(w.find<QLabel>("lblExtLowBias")->text(), QStringLiteral("Extensión inferior:"));
    EXPECT_EQ(w.find<QComboBox>("TypWejscia")->itemText(0), QStringLiteral("inact."));
}

TEST(Languages, TheDevicePageRendersItsStoredValuesAgain)
{
    WindowUnderTest w;
    MemoryFigures figures;
    figures.recordingState = RecordingCyclic;
    figures.recordingStateVisible = true;
    figures.remainingSeconds = 2u * 365 * 86400;
    w.panel().informacje().showMemoryFigures(figures);
    EXPECT_EQ(w.find<QLabel>("Pozostalo")->text(), QStringLiteral("2"));
    EXPECT_EQ(w.find<QLabel>("PozostaloJedn")->text(), QStringLiteral("lata "));
    EXPECT_EQ(w.find<QLabel>("BrakPamieci")->text(), QStringLiteral("cykliczny"));
    w.pick("JezykPravik", German);
    EXPECT_EQ(w.find<QLabel>("Pozostalo")->text(), QStringLiteral("2"));
    EXPECT_EQ(w.find<QLabel>("PozostaloJedn")->text(), QStringLiteral("Jahre "));
    EXPECT_EQ(w.find<QLabel>("BrakPamieci")->text(), QStringLiteral("zyklisch"));
}

TEST(Languages, AnErrorWithoutATranslationStaysEnglish)
{
    const QString settings = Settings({{"jezyk", German}});
    WindowUnderTest w({}, &settings);
    // German has no text for the exception message itself; the exception
    // named after it is translated.
    ShowError(w.panel().op(), eiModbusException, ExceptionText(2));
    ASSERT_EQ(w.prompter().boxes.size(), 1u);
    EXPECT_TRUE(w.prompter().boxes[0].text.startsWith(QStringLiteral("Device error: Modbus exception")));
    EXPECT_TRUE(w.prompter().boxes[0].text.contains(QStringLiteral("Unzulässige Registeradresse")));
    EXPECT_EQ(w.prompter().boxes[0].caption, QStringLiteral("Pravik"));
}

// Below the message, in the window's language: the port with its device,
// the speed, and what to check. The port was listed (its device was there)
// and is gone when the read opens it.
TEST(Languages, APortThatCannotBeOpenedIsNamedWithWhatToCheck)
{
    PortsFolder ports;
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("ttyGone"));
    {
        QFile file(device);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(device, ports.link(7)));
    const QString settings = Settings({{"numerRS", 7}, {"predkoscRS", 7}});
    WindowUnderTest w({}, &settings);
    ASSERT_EQ(w.panel().linkTarget().port, 7);
    ASSERT_TRUE(QFile::remove(device));

    w.click("OdczytYXP");
    ASSERT_EQ(w.prompter().texts().size(), 1);
    // The ports present are the machine's, so that line is only checked for
    // its start.
    const QStringList lines = w.prompter().texts().front().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 8) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(
        lines.mid(0, 6),
        (QStringList{
            QStringLiteral("Nie można otworzyć portu COM 7 (%1: urządzenie nie istnieje)").arg(ports.link(7)),
            QString(), QStringLiteral("Port szeregowy: COM7 (%1)").arg(ports.link(7)),
            QStringLiteral("Prędkość: 115200 b/s"), QString(),
            QStringLiteral("Dowiązanie %1 wskazuje na %2, a taki plik nie istnieje.")
                .arg(ports.link(7), device)}));
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("Dostępne porty: ")) ||
                lines[6] == QStringLiteral("Nie ma żadnego portu szeregowego."))
        << lines[6].toStdString();
    EXPECT_EQ(lines[7], QStringLiteral("Sprawdź, czy adapter jest podłączony i czy to jego port."));
}

}  // namespace

/*
 * Runs a search for devices on a serial line in a ScanRun thread and shows its course in a modal
 * dialog. The thread reports through DialogListener, whose callbacks post queued calls to the show
 * functions on the dialog's thread, and reads the shared atomic m_stop to know when to stop. When
 * the thread finishes, scanEnded writes the outcome, emits scanRunning(false) and, if needed,
 * portFailed, and completes a close that done held back. Found rows are kept both as tree items
 * and in m_rows, appended and cleared together, so a tree index is an m_rows index.
 */
#include "ui/scan_dialog.h"

#include "ui/device_list.h"
#include "ui/markup_text.h"

#include "device/device_info.h"
#include "localisation/translate.h"
#include "model/line_speeds.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QThread>

#include <algorithm>
#include <array>

namespace pravik {

namespace {

// The speeds of the window's speed list.
// "%s" in a message filled in order.
QString Filled(QString text, std::initializer_list<QString> values)
{
    // Each value replaces the first remaining %s: Filled("Searching: %s bit/s, address %s",
    // {"9600", "5"}) gives "Searching: 9600 bit/s, address 5". Surplus values are dropped and
    // surplus %s left in the text.
    for (const QString& value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at < 0)
            break;
        text.replace(at, 2, value);
    }
    return text;
}

// Carries what the search tells from its thread to the dialog's; the dialog
// drops whatever is still on the way when it goes.
class DialogListener : public ScanListener {
  public:
    // stop is the dialog's m_stop; the dialog waits for the thread in endNow before it goes.
    DialogListener(ScanDialog* dialog, const std::atomic<bool>& stop) : m_dialog(dialog), m_stop(stop) {}

    void trying(int /*port*/, int speed, int address) override
    {
        // With the dialog as context the lambda runs on the dialog's thread, and Qt drops it if
        // the dialog is destroyed first.
        QMetaObject::invokeMethod(
            m_dialog, [d = m_dialog, speed, address] { d->showTrying(speed, address); },
            Qt::QueuedConnection);
    }
    // The device is captured by value, so the dialog's thread reads its own copy.
    void found(const ScanDevice& device) override
    {
        QMetaObject::invokeMethod(
            m_dialog, [d = m_dialog, device] { d->showFound(device); }, Qt::QueuedConnection);
    }
    // The port is not passed on; showCollision takes the dialog's m_port.
    void collision(int /*port*/, int speed, int address) override
    {
        QMetaObject::invokeMethod(
            m_dialog, [d = m_dialog, speed, address] { d->showCollision(speed, address); },
            Qt::QueuedConnection);
    }
    void tried(int /*port*/, int speed, int timeoutMs) override
    {
        QMetaObject::invokeMethod(
            m_dialog, [d = m_dialog, speed, timeoutMs] { d->showTried(speed, timeoutMs); },
            Qt::QueuedConnection);
    }
    void speedNotSet(int /*port*/, int /*speed*/) override
    {
        QMetaObject::invokeMethod(
            m_dialog, [d = m_dialog] { d->showSpeedNotSet(); }, Qt::QueuedConnection);
    }
    bool cancelled() const override { return m_stop; }

  private:
    ScanDialog* m_dialog;
    const std::atomic<bool>& m_stop;
};

// Column indexes, in the order of the headers set in retranslate.
enum Column { ColAddress, ColSpeed, ColKind, ColVersion, ColSerial };

}  // namespace

ScanDialog::ScanDialog(int port, int speed, QWidget* parent) : QDialog(parent), m_port(port)
{
    m_ui.setupUi(this);
    // The window's own small font, which a dialog does not take over by
    // itself.
    if (parent)
        setFont(parent->font());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_ui.scanPort->FillPortList();
    // A port not in the list falls back to port 1.
    if (!m_ui.scanPort->SelectPort(port))
        m_ui.scanPort->SelectPort(1);
    for (const int s : LineSpeeds)
        m_ui.scanSpeed->addItem(QString::number(s), s);
    // Data 0 stands for every speed; this item must stay last, as retranslate names it by count()
    // − 1.
    m_ui.scanSpeed->addItem(QString(), 0);  // every speed
    const int speedItem = m_ui.scanSpeed->findData(speed);
    // A speed not in the list selects the fourth item.
    m_ui.scanSpeed->setCurrentIndex(speedItem >= 0 ? speedItem : 3);

    QHeaderView* header = m_ui.scanFound->header();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setStretchLastSection(true);
    m_ui.scanFound->setSelectionMode(QAbstractItemView::SingleSelection);

    connect(m_ui.scanStart, &QPushButton::clicked, this, &ScanDialog::startScan);
    connect(m_ui.scanStop, &QPushButton::clicked, this, &ScanDialog::stopScan);
    connect(m_ui.scanUse, &QPushButton::clicked, this, [this] { use(m_ui.scanFound->currentItem()); });
    connect(m_ui.scanClose, &QPushButton::clicked, this, &ScanDialog::reject);
    connect(m_ui.scanFound, &QTreeWidget::itemSelectionChanged, this, &ScanDialog::showButtons);
    connect(m_ui.scanFound, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { use(item); });
    // retranslate also sets the tree's minimum width from the current texts.
    retranslate();
    showButtons();
    // A program ended while a search runs: the search ends before the
    // window and its languages go, since its link's messages are looked up
    // in them.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &ScanDialog::endNow);
}

ScanDialog::~ScanDialog()
{
    endNow();
}

// Sets the shared stop flag and blocks until the thread has ended; called from the destructor and
// on aboutToQuit.
void ScanDialog::endNow()
{
    // Tells no one: the window may be going.
    if (m_scan) {
        m_stop = true;
        m_scan->wait();
    }
}

void ScanDialog::retranslate()
{
    setWindowTitle(Tr("Find devices"));
    m_ui.scanPortLabel->setText(Tr("Serial port:"));
    m_ui.scanSpeedLabel->setText(Tr("Baud rate:"));
    m_ui.scanAddressesLabel->setText(Tr("Addresses:"));
    m_ui.scanSpeed->setItemText(m_ui.scanSpeed->count() - 1, Tr("all speeds"));
    m_ui.scanStart->setText(Tr("Search"));
    m_ui.scanStop->setText(Tr("Stop"));
    m_ui.scanUse->setText(Tr("Use"));
    m_ui.scanClose->setText(Tr("Close"));
    const QStringList headers{Tr("Address"), Tr("Baud rate"), Tr("Type"), Tr("Version"), Tr("Serial number")};
    m_ui.scanFound->setHeaderLabels(headers);

    // The list as wide as its widest rows: every column in view at once.
    QStringList kinds{Tr("does not identify itself"), Tr("several devices (collision)"),
                      Tr("unknown device") + QStringLiteral(" (0xff)")};
    // The kind samples include every entry of the device list, as plain one-line text, as
    // showFound writes them.
    for (const QString& entry : DeviceListEntries())
        kinds << PlainText(entry).simplified();
    const QList<QStringList> samples{
        {QStringLiteral("199")},
        {QStringLiteral("115200")},
        kinds,
        {QString::fromStdString(DeviceVersionText(0xFFFF, 65535, std::string()))},
        {QString::fromStdString(SerialNumberText(0xFFFF, 0xFFFF))}};
    const QFontMetrics metrics(m_ui.scanFound->font());
    const QFontMetrics headerMetrics(m_ui.scanFound->header()->font());
    QStyle* look = m_ui.scanFound->style();
    const int headerMargin =
        2 * look->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_ui.scanFound->header());
    const int cellMargin = 2 * (look->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_ui.scanFound) + 1);
    constexpr int slack = 8;
    // Each column adds the wider of its header plus twice the header margin and its widest sample
    // plus the cell margin, then 8: a header of 45 px with a margin of 4 needs 53, a sample of 20
    // px with a focus margin of 2 needs 20 + 2 × (2 + 1) = 26, so the column adds 53 + 8 = 61.
    // Twice the frame and one scroll bar are added once.
    int width = 2 * m_ui.scanFound->frameWidth() +
                look->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_ui.scanFound);
    for (qsizetype column = 0; column < headers.size(); ++column) {
        int widest = headerMetrics.horizontalAdvance(headers[column]) + headerMargin;
        for (const QString& text : samples[column])
            widest = std::max(widest, metrics.horizontalAdvance(text) + cellMargin);
        width += widest + slack;
    }
    m_ui.scanFound->setMinimumWidth(width);
}

void ScanDialog::startScan()
{
    // A second Search while one runs does nothing.
    if (m_scan)
        return;
    const int speed = m_ui.scanSpeed->currentData().toInt();
    m_speeds = speed > 0 ? std::vector<int>{speed} : std::vector<int>(LineSpeeds.begin(), LineSpeeds.end());
    // A reversed range is taken in order: from 20 to 5 searches 5 to 20, sixteen addresses.
    const int from = std::min(m_ui.scanFrom->value(), m_ui.scanTo->value());
    const int to = std::max(m_ui.scanFrom->value(), m_ui.scanTo->value());
    ScanSettings settings;
    settings.speeds = m_speeds;
    for (int a = from; a <= to; ++a)
        settings.addresses.push_back(a);
    m_firstAddress = from;
    m_addressCount = to - from + 1;
    m_port = m_ui.scanPort->SelectedPort();

    m_ui.scanFound->clear();
    m_rows.clear();
    m_triedSpeeds.clear();
    m_shortestTimeout = 0;
    m_longestTimeout = 0;
    m_speedNotSet = false;
    m_failure.clear();
    m_stop = false;
    // Each speed gets m_addressCount + 1 steps: two speeds over addresses 1 to 10 make a range of
    // 0 to 22.
    m_ui.scanProgress->setRange(0, int(m_speeds.size()) * (m_addressCount + 1));
    m_ui.scanProgress->setValue(0);
    m_ui.scanState->clear();

    // The window lets go of the port before the search opens it.
    emit scanRunning(true);
    const int port = m_port;
    // The link's messages are translated on the search's thread; the
    // language cannot change meanwhile (the window's pages are disabled and
    // this dialog is modal), so it only reads the catalogue.
    m_scan = std::make_unique<ScanRun>(
        port, settings, std::make_unique<DialogListener>(this, m_stop), [this](const QString& text) {
            // Posted from the search's thread before that thread finishes, so m_failure is set
            // before scanEnded reads it.
            QMetaObject::invokeMethod(
                this, [this, text] { m_failure = text; }, Qt::QueuedConnection);
        });
    // Queued, so scanEnded runs on the dialog's thread after the calls posted before it.
    connect(&m_scan->thread(), &QThread::finished, this, &ScanDialog::scanEnded, Qt::QueuedConnection);
    m_scan->start();
    showButtons();
}

void ScanDialog::stopScan()
{
    // Only sets the flag; the thread ends on its own and scanEnded tidies up.
    m_stop = true;
}

void ScanDialog::showTrying(int speed, int address)
{
    // Calls that arrive after scanEnded has reset m_scan are ignored.
    if (!m_scan)
        return;
    const auto at = std::find(m_speeds.begin(), m_speeds.end(), speed);
    // Address 255 maps to the speed's first step, the others to 1 up to m_addressCount: with
    // speeds {9600, 19200} and addresses 1 to 10, 19200 at address 5 gives 1 × 11 + 5 = 16.
    const int step = address == 255 ? 0 : address - m_firstAddress + 1;
    m_ui.scanProgress->setValue(int(at - m_speeds.begin()) * (m_addressCount + 1) + step);
    m_ui.scanState->setText(
        Filled(Tr("Searching: %s bit/s, address %s"), {QString::number(speed), QString::number(address)}));
}

void ScanDialog::showFound(const ScanDevice& device)
{
    QStringList texts{QString::number(device.address), QString::number(device.speed), QString(), QString(),
                      QString()};
    if (!device.identified) {
        texts[ColKind] = Tr("does not identify itself");
    } else {
        if (device.kind)
            texts[ColKind] = PlainText(DeviceListEntries().value(int(*device.kind))).simplified();
        else
            texts[ColKind] = Tr("unknown device") + QStringLiteral(" (0x%1)").arg(device.identificationByte,
                                                                                  2, 16, QLatin1Char('0'));
        texts[ColVersion] = QString::fromStdString(
            DeviceVersionText(device.version.word, device.version.build, std::string()));
        texts[ColSerial] = QString::fromStdString(SerialNumberText(device.serial1, device.serial2));
    }
    // A row is usable only for an address from 1 to 199; the others stay in view but cannot be
    // selected or used.
    addRow(texts, {device.port, device.speed, device.address, device.address >= 1 && device.address <= 199});
}

void ScanDialog::showCollision(int speed, int address)
{
    addRow({QString::number(address), QString::number(speed), Tr("several devices (collision)"), QString(),
            QString()},
           {m_port, speed, address, false});
}

void ScanDialog::showTried(int speed, int timeoutMs)
{
    m_triedSpeeds.push_back(speed);
    // Zero means no time-out yet: time-outs 300, 150, 300 leave a shortest of 150 and a longest of
    // 300.
    m_shortestTimeout = m_shortestTimeout > 0 ? std::min(m_shortestTimeout, timeoutMs) : timeoutMs;
    m_longestTimeout = std::max(m_longestTimeout, timeoutMs);
}

void ScanDialog::showSpeedNotSet()
{
    m_speedNotSet = true;
}

QString ScanDialog::nothingFoundText() const
{
    const auto range = [](int low, int high) {
        return low == high ? QString::number(low) : QStringLiteral("%1-%2").arg(low).arg(high);
    };
    // Speeds come from those the search reported as tried; with none, the first requested speed is
    // named.
    QString speeds = m_triedSpeeds.empty() ? QString::number(m_speeds.front()) : QString();
    if (!m_triedSpeeds.empty())
        speeds = range(*std::min_element(m_triedSpeeds.begin(), m_triedSpeeds.end()),
                       *std::max_element(m_triedSpeeds.begin(), m_triedSpeeds.end()));
    // Gives text such as "Tried COM3 at 9600-19200 bit/s, addresses 1-10, time-out 150-300 ms."; a
    // range with equal ends prints one number.
    const QString tried = Filled(
        Tr("Tried %s at %s bit/s, addresses %s-%s, time-out %s ms."),
        {QStringLiteral("COM%1").arg(m_port), speeds, QString::number(m_firstAddress),
         QString::number(m_firstAddress + m_addressCount - 1), range(m_shortestTimeout, m_longestTimeout)});
    // A search of one speed goes on at every speed; one of every speed
    // leaves the line itself to check.
    const bool oneSpeed = m_speeds.size() == 1 && !m_speedNotSet;
    return Tr("No device found.") + QLatin1Char('\n') + tried + QLatin1Char('\n') +
           (oneSpeed ? Tr("Next, search at all speeds.")
                     : Tr("Check that the devices are switched on and wired to this port."));
}

void ScanDialog::addRow(const QStringList& texts, const Row& row)
{
    auto* item = new QTreeWidgetItem(m_ui.scanFound, texts);
    item->setTextAlignment(ColAddress, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(ColSpeed, Qt::AlignRight | Qt::AlignVCenter);
    if (!row.usable)
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    m_rows.push_back(row);
    if (row.usable && !m_ui.scanFound->currentItem())
        m_ui.scanFound->setCurrentItem(item);
    showButtons();
}

void ScanDialog::scanEnded()
{
    if (!m_scan)
        return;
    // The thread has finished, but end() is read only after wait returns.
    m_scan->wait();
    const BusScan::End end = m_scan->end();
    // Reset before showButtons, which reads m_scan to know the search is over.
    m_scan.reset();
    // Only a full run or one ended at the first device fills the bar; a stop or port failure
    // leaves it where it was.
    if (end == BusScan::End::Done || end == BusScan::End::FirstFound)
        m_ui.scanProgress->setValue(m_ui.scanProgress->maximum());
    if (end == BusScan::End::Cancelled)
        m_ui.scanState->setText(Tr("Search stopped."));
    else if (end == BusScan::End::PortFailed)
        m_ui.scanState->setText(Tr("Search ended with an error."));
    else if (m_rows.empty())
        m_ui.scanState->setText(nothingFoundText());
    else
        m_ui.scanState->setText(Tr("Search finished."));
    // The note is appended to whichever outcome text was set above.
    if (m_speedNotSet)
        m_ui.scanState->setText(m_ui.scanState->text() + QLatin1Char('\n') +
                                Tr("The server of this network port sets its line speed: searched once."));
    showButtons();
    emit scanRunning(false);
    if (end == BusScan::End::PortFailed && !m_failure.isEmpty())
        emit portFailed(m_failure);
    // A close asked for during the search completes now with the result it asked for.
    if (m_closePending) {
        m_closePending = false;
        QDialog::done(m_pendingResult);
    }
}

void ScanDialog::use(QTreeWidgetItem* item)
{
    const int row = m_ui.scanFound->indexOfTopLevelItem(item);
    // No item, an index past m_rows or an unusable row does nothing.
    if (row < 0 || row >= int(m_rows.size()) || !m_rows[std::size_t(row)].usable)
        return;
    const Row& r = m_rows[std::size_t(row)];
    // chosen is emitted before accept, so the receiver has the port, speed and address before the
    // dialog closes.
    emit chosen(r.port, r.speed, r.address);
    accept();
}

void ScanDialog::done(int result)
{
    // Close, Escape and Use during a search only stop it and keep the result; scanEnded passes it
    // to QDialog::done.
    if (m_scan) {
        m_stop = true;
        m_closePending = true;
        m_pendingResult = result;
        return;
    }
    QDialog::done(result);
}

void ScanDialog::showButtons()
{
    const bool running = m_scan != nullptr;
    m_ui.scanStart->setEnabled(!running);
    m_ui.scanStop->setEnabled(running);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_ui.scanPort, m_ui.scanSpeed, m_ui.scanFrom, m_ui.scanTo})
        w->setEnabled(!running);
    // Use is enabled only for a current row that is usable, also while a search runs.
    const int row = m_ui.scanFound->indexOfTopLevelItem(m_ui.scanFound->currentItem());
    m_ui.scanUse->setEnabled(row >= 0 && row < int(m_rows.size()) && m_rows[std::size_t(row)].usable);
}

}  // namespace pravik

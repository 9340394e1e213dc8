// "Find devices": searches a serial line for devices (device/bus_scan.h)
// and lets the user take the port, speed and address of one for the
// window's tasks.
//
// The port and speed come preset from the window; the user may pick
// another port, one speed or all of them, and narrow the addresses. The
// search runs on a thread of its own with a link of its own, so the window
// keeps answering; what it finds is shown in the list as it comes, with the
// address and speed being asked under the progress bar. `scanStop` ends it
// after the request under way.
//
// While the search runs the dialog tells the window (scanRunning), which
// then holds its commands as during a task and keeps its own link closed,
// so the port is opened once. "Use" or a double click on a device tells the
// window its line (chosen) and closes the dialog; a close asked for during
// the search waits for its end, which comes after the request under way.
#pragma once

#include "ui_scan_dialog.h"

#include "bench/scan_run.h"
#include "device/bus_scan.h"

#include <QDialog>

#include <atomic>
#include <memory>
#include <vector>

namespace pravik {

class ScanDialog : public QDialog {
    Q_OBJECT

  public:
    // port and speed: the window's line, preset in the dialog.
    ScanDialog(int port, int speed, QWidget* parent);
    ~ScanDialog() override;
    ScanDialog(const ScanDialog&) = delete;
    ScanDialog& operator=(const ScanDialog&) = delete;

    // `scanStart`: a new search with the settings shown, the list emptied.
    void startScan();
    // `scanStop`: the search ends after the request under way.
    void stopScan();
    bool scanning() const { return m_scan != nullptr; }

    // What the search tells, on the dialog's thread: the address being
    // asked, a device found, an address whose answers are always damaged.
    void showTrying(int speed, int address);
    void showFound(const ScanDevice& device);
    void showCollision(int speed, int address);
    // A speed's walk asks with this time-out; the port's line speed is its
    // server's (the bus was searched once).
    void showTried(int speed, int timeoutMs);
    void showSpeedNotSet();

    // Every text in the current language.
    void retranslate();

  signals:
    // The search starts (true) or has ended (false).
    void scanRunning(bool running);
    // The user took this device's line.
    void chosen(int port, int speed, int address);
    // The port could not be opened or failed during the search: the link's
    // message, shown once the search has ended.
    void portFailed(const QString& message);

  public slots:
    // Closing waits for the end of a search that runs.
    void done(int result) override;

  private:
    struct Row {
        int port = 0;
        int speed = 0;
        int address = 0;
        bool usable = false;
    };

    void scanEnded();
    // Ends a search that runs and waits for it, telling no one.
    void endNow();
    // "Use" or a double click on a row: its line to the window, the dialog
    // closed; nothing for a row that is not a device.
    void use(QTreeWidgetItem* item);
    void showButtons();
    void addRow(const QStringList& texts, const Row& row);
    // What was tried and what to try next, below "No device found.".
    QString nothingFoundText() const;

    Ui::ScanDialog m_ui;
    std::unique_ptr<ScanRun> m_scan;
    std::atomic<bool> m_stop{false};
    QString m_failure;
    int m_port = 0;
    std::vector<int> m_speeds;
    int m_firstAddress = 1;
    int m_addressCount = 0;
    std::vector<int> m_triedSpeeds;
    int m_shortestTimeout = 0;
    int m_longestTimeout = 0;
    bool m_speedNotSet = false;
    std::vector<Row> m_rows;  // by the list's row
    bool m_closePending = false;
    int m_pendingResult = 0;
};

}  // namespace pravik

// The virtual device's serial line: a pseudo-terminal whose slave side the
// program opens as if it were a real port, published as COMn in the ports
// folder.
//
// Bytes from the master go to the current personality; with pacing on, each
// byte reaches it only after its time on the wire (10 bits per byte at the
// current speed), and the answer leaves byte by byte at the same rate, so the
// timing the program sees is the timing of a real line. The personality is
// told when the line has been silent for 3.5 character times (1.75 ms above
// 19200 bit/s), the end-of-frame rule of Modbus RTU.
#pragma once

#include "sim/precise_timer.h"
#include "sim/sim_line.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>

class QSocketNotifier;

namespace sim {

class PtyLine : public QObject, public SimLine {
  public:
    PtyLine(int baud, bool pace, QObject* parent = nullptr);
    ~PtyLine() override;

    // Creates the pseudo-terminal; false with a message in *error on failure.
    bool open(QString* error);
    // Path of the slave side, the device the program opens.
    QString slavePath() const { return m_slavePath; }

    // Publishes the slave as a symbolic link (replacing an older link of that
    // name, never a regular file); unpublish removes it again if it still
    // points at this line.
    bool publish(const QString& linkPath, QString* error);
    void unpublish();
    QString linkPath() const { return m_linkPath; }

    void setPersonality(SimPersonality* personality) { m_personality = personality; }

    void send(const QByteArray& bytes) override;
    void setSpeed(int baud) override;
    int speed() const override { return m_baud; }
    bool paced() const { return m_pace; }

    // Time of one character and the silent interval at the current speed.
    std::int64_t charNs() const;
    std::int64_t silentNs() const;

  private:
    void onReadable();
    void deliverDue();
    void writeDue();
    void flushPending();

    int m_baud;
    bool m_pace;
    int m_masterFd = -1;
    int m_slaveFd = -1;  // held open so the line survives the program closing the port
    QString m_slavePath;
    QString m_linkPath;
    SimPersonality* m_personality = nullptr;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;

    struct Arrival {
        std::int64_t atNs;
        QByteArray bytes;
    };
    std::deque<Arrival> m_arrivals;  // paced input not yet on the far end of the wire
    std::int64_t m_inEndNs = 0;      // when the last byte received so far finishes arriving
    PreciseTimer m_deliverTimer;
    PreciseTimer m_idleTimer;

    QByteArray m_outQueue;        // paced output not yet sent
    std::int64_t m_outEndNs = 0;  // when the byte at the head of m_outQueue has left
    PreciseTimer m_writeTimer;
    QByteArray m_pending;  // output the pseudo-terminal could not take yet
};

}  // namespace sim

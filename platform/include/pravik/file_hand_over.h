// A file given to a second start goes to the running copy instead of being
// lost. The running copy listens on a local socket "Pravik.socket" in the
// user's private instance folder (beside the single-instance lock: mode
// 0700, owned by the user); the socket itself is for its owner only, and a
// connection from any other user is refused by its peer credentials. The
// second start sends the file's absolute path ended by a NUL byte (a path
// may hold any other byte, a line break too), waits for "ok", and ends.
// A path is at most PATH_MAX bytes with its NUL, as the system opens them.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <string>

namespace pravik {

// The socket's path; empty when there is no private folder.
std::string HandOverSocketPath();

// The second start's side: hands path (absolute) to the running copy,
// waiting up to timeoutMs for it to be listening and to take the path.
// False when no copy took it, with why (when given) saying what failed.
bool HandOverFile(const QString& path, int timeoutMs = 10000, QString* why = nullptr);

// The running copy's side. Each path received is reported once.
class FileHandOverListener : public QObject {
    Q_OBJECT

  public:
    explicit FileHandOverListener(QObject* parent = nullptr);
    ~FileHandOverListener() override;

    // Starts listening; false when the socket cannot be made (the program
    // then simply runs without taking files over).
    bool listen();

  signals:
    void fileReceived(const QString& path);

  private:
    struct Connection;
    void accept();
    // Stops taking connections for a moment (no descriptor left, or as many
    // connections open as are served at once).
    void pauseAccepting(int ms);
    void readFrom(Connection* connection);
    void drop(Connection* connection);

    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace pravik

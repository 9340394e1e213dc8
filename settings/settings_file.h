// The settings file: a few integers in section "Ustawienia" of an INI text,
// read at start-up and written at exit. Values of the program's own beyond
// those live in a section of their own, so the section "Ustawienia" keeps
// exactly its keys.
#pragma once

#include "model/device_catalogue.h"

#include <QString>

namespace pravik {

// What window creation takes from the file: "jezyk" and "domyslnyTyp", of
// which only the low 8 bits count; a language above 4 or a kind above 21
// reads as 0.
struct StartSettings {
    int language = 0;
    DeviceKind kind = 0;
};

// What restoring the port settings takes from the file, as written there:
// "numerRS" (port number), "predkoscRS" (speed index; outside 0..7 leaves the
// speed list without a selection) and "adresMB" (the address field clamps it).
struct PortSettings {
    int port = 1;
    int speedIndex = 3;
    int address = 0;
};

// What the program writes at exit.
struct SavedSettings {
    int port = -1;
    int speedIndex = 3;
    int address = 0;
    int language = 0;
    int kind = 0;
    // The folder a file dialog was last answered in; empty: the file keeps
    // what it holds.
    QString lastFolder;
};

// Every read opens, reads and closes the file. A key that is missing or holds
// no decimal integer that fits an int takes its default; so does every key
// when the file is missing or cannot be read.
class SettingsFile {
  public:
    // oldPath: where an earlier version kept the file; read (and taken over
    // by the first write) while there is no file at path.
    explicit SettingsFile(QString path, QString oldPath = {});

    // "Pravik.ini" beside the program when it runs from its build folder
    // (CMake's cache in the folder above) and that folder is writable, else
    // Pravik/Pravik.ini in the user's configuration folder ($XDG_CONFIG_HOME,
    // else ~/.config), the folder of the ports too.
    static QString defaultPath();
    // The program's settings at defaultPath(), reading a file that earlier
    // versions left beside an installed program until the first write.
    static SettingsFile forProgram();

    QString path() const { return m_path; }
    StartSettings readStart() const;
    PortSettings readPorts() const;
    // The folder a file dialog was last answered in ("lastFolder" in section
    // "Files"); empty when none is kept.
    QString readLastFolder() const;

    // Sets the five keys (and the last folder, when given) and keeps
    // everything else in the file. The new text
    // goes to a temporary file that replaces the old one only once it is
    // complete, so a failed write leaves the file as it was. A file that
    // exists but cannot be read is not replaced. On failure *error (when
    // given) is "Unable to write to <path>".
    bool write(const SavedSettings& settings, QString* error) const;

  private:
    QString readPath() const;

    QString m_path;
    QString m_oldPath;
};

}  // namespace pravik

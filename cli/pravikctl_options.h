// pravikctl's options, declared once for every command, the parsed command
// line a command runs on, and what several commands make of the options: the
// traffic trace and the port taken when --port is not given.
#pragma once

#include "device/traffic_trace.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <memory>

namespace pravik::cli {

// pravikctl's options, each declared once; the table of commands says which
// go with which command.
struct Options {
    QCommandLineOption port{
        QStringLiteral("port"),
        QStringLiteral("Serial port, as COMn or its device path such as /dev/ttyUSB0 (default: the first "
                       "listed, named on standard error), or a network port: tcp://HOST:PORT, "
                       "rfc2217://HOST:PORT or modbus-tcp://HOST[:PORT]."),
        QStringLiteral("COMn|PATH|URL")};
    QCommandLineOption address{
        QStringLiteral("address"),
        QStringLiteral("Slave address 0-199; 0 = whatever device is connected (default 0)."),
        QStringLiteral("A"), QStringLiteral("0")};
    QCommandLineOption speed{QStringLiteral("speed"), QStringLiteral("Line speed in bit/s (default 9600)."),
                             QStringLiteral("B"), QStringLiteral("9600")};
    QCommandLineOption kind{QStringLiteral("kind"),
                            QStringLiteral("Device kind 0-21 the device must be (clock, lock, erase; "
                                           "write when given); the selected kind of the other file "
                                           "commands (default 0); the firmware to write with update "
                                           "--recover."),
                            QStringLiteral("K")};
    QCommandLineOption yes{QStringLiteral("yes"),
                           QStringLiteral("Answer Yes/OK to the questions; with write, also write a "
                                          "file that lacks parameters.")};
    QCommandLineOption outFile{QStringLiteral("out"),
                               QStringLiteral("With read: save the configuration to this register file."),
                               QStringLiteral("FILE.dlc")};
    QCommandLineOption slow{QStringLiteral("slow"),
                            QStringLiteral("With update: talk to the bootloader at 38400 bit/s instead "
                                           "of 115200.")};
    QCommandLineOption recover{
        QStringLiteral("recover"),
        QStringLiteral("With update and --kind: write that kind's firmware without asking the device first, "
                       "for a device that answers only in its bootloader.")};
    QCommandLineOption speeds{QStringLiteral("speeds"),
                              QStringLiteral("With scan: line speeds to try, a list or \"all\" "
                                             "(default: --speed)."),
                              QStringLiteral("L")};
    QCommandLineOption addresses{
        QStringLiteral("addresses"),
        QStringLiteral("With scan: addresses to try, numbers and ranges such as 1-10,20 (default 1-199)."),
        QStringLiteral("L"), QStringLiteral("1-199")};
    QCommandLineOption timeout{QStringLiteral("timeout"),
                               QStringLiteral("With scan: time-out of one request in ms, 10-10000 "
                                              "(default: from the line speed, see README)."),
                               QStringLiteral("MS")};
    QCommandLineOption first{QStringLiteral("first"),
                             QStringLiteral("With scan: stop at the first device found.")};
    QCommandLineOption noBackup{QStringLiteral("no-backup"),
                                QStringLiteral("Keep no backup of the configurations read; write, "
                                               "update and erase then do not read one first.")};
    QCommandLineOption noVerify{QStringLiteral("no-verify"),
                                QStringLiteral("With write: do not read the configuration back.")};
    QCommandLineOption json{
        QStringLiteral("json"),
        QStringLiteral("With identify, read, check, diff, backups, kinds, scan and fleet: one JSON "
                       "document on standard output (docs/pravikctl-json.schema.json).")};
    QCommandLineOption serial{
        QStringLiteral("serial"),
        QStringLiteral("With backups: only those of this device (1234 P 5601, also 1234-5601)."),
        QStringLiteral("S")};
    QCommandLineOption traceFile{
        QStringLiteral("trace"),
        QStringLiteral("Write every frame on the line to FILE: time, direction, port, bytes, decoded."),
        QStringLiteral("FILE")};
    QCommandLineOption report{
        QStringLiteral("report"),
        QStringLiteral(
            "With fleet: write the report to FILE too (JSON when FILE ends in .json, CSV when it ends in "
            ".csv, else the table)."),
        QStringLiteral("FILE")};
    QCommandLineOption inventoryOut{
        QStringLiteral("inventory-out"),
        QStringLiteral("With scan: write the devices found to FILE as an inventory for fleet."),
        QStringLiteral("FILE")};

    // In the order the help lists them.
    QList<QCommandLineOption> all() const
    {
        return {port,    address, speed,     kind,    yes,         outFile,  slow,
                recover, speeds,  addresses, timeout, first,       noBackup, noVerify,
                json,    serial,  traceFile, report,  inventoryOut};
    }
};

// The parsed command line a command runs on.
struct Invocation {
    const QCommandLineParser& cli;
    const Options& o;
};

// Opens and installs the traffic trace when --trace asks for one, once the
// command line is known to be good; a file that cannot take it stops the
// command before any port is opened.
std::unique_ptr<TrafficTrace> StartTrace(const QCommandLineParser& cli, const QCommandLineOption& option);

// The port taken when --port is not given, named before anything is asked
// of it, so that a wrong guess is seen at once.
void NameDefaultPort(int port);

}  // namespace pravik::cli

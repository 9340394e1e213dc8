// How tasks report: the task and its state in the status bar, one message
// box per failure, and the single place where a register transfer's result
// becomes success or a reported failure.
#pragma once

#include "device/operator.h"
#include "device/task_error.h"

#include "model/register_transfers.h"

#include <QString>

#include <functional>

namespace pravik {

// Numbers as the callers use them. A value outside the tables (a cast
// number) is still a value of the type: it empties the panel or the message.
enum TaskKind : int {
    tkReadDevice = 0,
    tkWriteDevice = 1,
    tkClockSync = 2,
    tkIdentify = 3,
    tkReadFile = 4,
    tkSaveFile = 5,
    tkLockWrite = 6,
    tkUpdateFirmware = 7,
    tkEraseMemory = 8,
    tkCopyUsbDriver = 9,
};

enum TaskState : int {
    tsError = 0,
    tsDone = 1,
    tsRunning = 2,
};

// Translated text of a task kind or state for the status bar; empty for
// values outside the tables.
QString TaskKindText(TaskKind kind);
QString TaskStateText(TaskState state);

// Panel 1 = the kind's text, panel 3 = the state's text. DONE and ERROR end
// the task (Operator::taskEnded, with the configuration file of a save or
// load).
void ReportTask(Operator& op, TaskKind kind, TaskState state, const QString& file = {});

// The message of an error as shown: translated, with the detail appended or
// put in place where the error takes one. Empty for unlisted values.
QString ErrorText(ErrorId id, const QString& detail = {});
// Shows ErrorText in an error box and returns once it was acknowledged.
void ShowError(Operator& op, ErrorId id, const QString& detail = {});
// The same for an error value: the operator keeps it as the task's last
// failure (Operator::lastFailure), then shows its message.
void ShowError(Operator& op, const TaskError& error);

// "02h - Illegal register address": the code in at least two upper-case
// hexadecimal digits, then the translated text for it.
QString ExceptionText(int code);

// True for LinkOk. Any other result shows "ERROR" in the status bar at once,
// then the result's message (none for results without one), and returns
// false. exceptionCode is asked only for LinkException. noResponseDetail
// follows the no-answer message: why the port failed, when it did, and the
// lines about the port, speed and address below it; transmissionDetail
// follows the transmission-error message. note, when given, goes on lines
// of its own below any of the messages.
bool CheckLinkResult(Operator& op, LinkResult result, const std::function<int()>& exceptionCode,
                     const QString& noResponseDetail = {}, const QString& transmissionDetail = {},
                     const QString& note = {});

}  // namespace pravik

// What became of one device of a run over several: done, failed with the
// error that ended its task, refused, different from its file or skipped,
// with what the run learnt of it on the way.
#pragma once

#include "device/task_error.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pravik {

struct DeviceOutcome {
    enum class Result { Done, Failed, Refused, Different, Skipped };
    Result result = Result::Skipped;
    QString message;  // one line for the table: what was done, or the first line of what went wrong
    // The error that ended a failed device task, as the core reported it
    // (none when the failure was the action's own: a refusal, a backup).
    std::optional<TaskError> error;
    QStringList messages;     // every message of the device's tasks, in order, whole
    double seconds = 0;       // wall time of the device's action
    QString serial;           // as the device page shows it, when identified
    int kind = -1;            // the device's kind, when identified
    QString backup;           // the backup file a read kept, if any
    QStringList differences;  // check: the fields that differ, "section / field: file -> device"
};

const char* ResultName(DeviceOutcome::Result result);

}  // namespace pravik

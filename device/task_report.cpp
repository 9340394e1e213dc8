/*
 * Turns task kinds, states and error ids into the translated texts of the status bar and the error
 * box by looking each value up in constant tables. ErrorText builds an error's message from its
 * row's text and the way that row takes the detail. TaskError::message adds the note below it.
 * ShowError records the error on the operator before showing that message. CheckLinkResult turns a
 * register transfer's LinkResult into either true or a TaskError reported the same way. A value
 * missing from a table gives empty text rather than failing.
 */
#include "device/task_report.h"

#include "localisation/translate.h"

namespace pravik {

namespace {

// A row of a lookup table: the value Find compares, and the untranslated text for it.
template <typename Value> struct NumberedText {
    Value value;
    const char* text;
};

// Untranslated status-bar texts read by TaskKindText; a text passes through Translate only when it
// is read.
constexpr NumberedText<TaskKind> TaskKinds[] = {
    {tkReadDevice, "Device registers reading"},
    {tkWriteDevice, "Device registers writing"},
    {tkClockSync, "Clock synchronization"},
    {tkIdentify, "Device identification"},
    {tkReadFile, "Reading configuration from file"},
    {tkSaveFile, "Saving configuration to file"},
    {tkLockWrite, "Locking write to device registers"},
    {tkUpdateFirmware, "Updating software"},
    {tkEraseMemory, "Logger memory erasing"},
    {tkCopyUsbDriver, "Copying USB driver to FlashDisk"},
};

// How an error's detail joins its message.
enum class Detail { Ignored, Appended, NewLineAppended, InPlace };

// One error's untranslated text and how ErrorText joins a detail to it; an id with no row gives an
// empty message.
struct ErrorMessage {
    ErrorId id;
    const char* text;
    Detail detail;
};

constexpr ErrorMessage Errors[] = {
    // The detail names the device found and the one expected, below.
    {eiUnknownDevice, "Unknown device", Detail::Appended},
    // The detail says why, when the port itself failed, and on the lines
    // below which port, speed and address were used and what to check.
    {eiNoResponse, "Communication error: Device not responding", Detail::Appended},
    {eiUnknownQuery, "Device error: Unknown query", Detail::Ignored},
    // The detail, for address 0 only, says why several devices garble it.
    {eiTransmissionError, "Device error: Transmission error", Detail::Appended},
    {eiModbusException, "Device error: Modbus exception", Detail::Appended},
    {eiWriteLocked,
     "Write to registers is locked !\r\nTo enable writing you must change \"Config change\"\r\nsettings in "
     "\"RS485 port options\" menu of device.",
     Detail::Ignored},
    {eiFileNotFound, "File %s not exists", Detail::InPlace},
    {eiPortOpenFailed, "Cannot open COM port", Detail::Appended},
    {eiFileReadError, "An error occur when reading file:", Detail::NewLineAppended},
    {eiFileSaveError, "An error occur when saving file:", Detail::NewLineAppended},
    {eiBootloaderError, "Bootloader - error no: ", Detail::Appended},
    {eiEraseTimeout, "An error occur when erasing memory!\r\nTimeout", Detail::Ignored},
    {eiEraseNotReady, "An error occur when erasing memory!\r\nDevice not ready", Detail::Ignored},
    {eiUnknownFileFormat, "Unknown configuration file format", Detail::Ignored},
    {eiFileNewer, "Read file format is newer than current configuration", Detail::Ignored},
    {eiParameterMissing, "Expected parameter not found", Detail::Appended},
};

// Texts for Modbus exception codes, read by ExceptionText; a code without a row, such as 4, gets
// UnknownException.
constexpr NumberedText<int> Exceptions[] = {
    {1, "Illegal Modbus function"},
    {2, "Illegal register address"},
    {3, "Illegal data value"},
    {8, "No write permission - check 23h register"},
    {0x60, "Possible exceed of lower border range, see manual"},
    {0xA0, "Possible exceed of upper border range, see manual"},
};
constexpr const char* UnknownException = "Unknown exception, see manual";

// The words automations read for the errors; a word once given never
// changes.
constexpr NumberedText<ErrorId> ErrorWords[] = {
    {eiUnknownDevice, "unknownDevice"},     {eiNoResponse, "noResponse"},
    {eiUnknownQuery, "unknownQuery"},       {eiTransmissionError, "transmissionError"},
    {eiModbusException, "modbusException"}, {eiWriteLocked, "writeLocked"},
    {eiFileNotFound, "fileNotFound"},       {eiPortOpenFailed, "portNotOpen"},
    {eiFileReadError, "fileReadError"},     {eiFileSaveError, "fileSaveError"},
    {eiBootloaderError, "bootloaderError"}, {eiEraseTimeout, "eraseTimeout"},
    {eiEraseNotReady, "eraseNotReady"},     {eiUnknownFileFormat, "unknownFileFormat"},
    {eiFileNewer, "fileFormatNewer"},       {eiParameterMissing, "missingParameters"},
};

// Linear search for the first row whose value equals value, or null when none does. The null is
// cast to the row pointer type so that both returns give auto the same type.
template <typename Table, typename Value> const auto* Find(const Table& table, Value value)
{
    for (const auto& row : table)
        if (row.value == value)
            return &row;
    return static_cast<decltype(&table[0])>(nullptr);
}

}  // namespace

QString TaskKindText(TaskKind kind)
{
    const auto* row = Find(TaskKinds, kind);
    return row ? Translate(QString::fromUtf8(row->text)) : QString();
}

QString TaskStateText(TaskState state)
{
    // A cast number outside the three states falls to default and gives empty text, so ReportTask
    // then shows an empty state panel.
    switch (state) {
    case tsError:
        return Translate(QStringLiteral("ERROR"));
    case tsDone:
        return Translate(QStringLiteral("DONE"));
    case tsRunning:
        return QStringLiteral("...");  // a symbol, not a word
    default:
        return {};
    }
}

void ReportTask(Operator& op, TaskKind kind, TaskState state, const QString& file)
{
    op.setTaskPanel(TaskKindText(kind));
    op.setStatePanel(TaskStateText(state));
    // Only the two final states end the task; tsRunning or an unlisted state only updates the
    // panels, and file then goes unused.
    if (state == tsDone || state == tsError)
        op.taskEnded(file);
}

QString ErrorText(ErrorId id, const QString& detail)
{
    // Only the first row with the id is used; an id with no row falls through to the empty result
    // below.
    for (const ErrorMessage& e : Errors) {
        if (e.id != id)
            continue;
        QString text = Translate(QString::fromUtf8(e.text));
        switch (e.detail) {
        case Detail::Ignored:
            return text;
        case Detail::Appended:
            return text + detail;
        case Detail::NewLineAppended:
            return text + QStringLiteral("\r\n") + detail;
        case Detail::InPlace: {
            // The translation decides where the detail goes; only its first
            // %s is a placeholder, and the detail itself is never a format.
            QString composed = text;
            // Example: "File %s not exists" with detail "a.cfg" becomes "File a.cfg not exists"; a
            // translation without %s drops the detail.
            const qsizetype at = composed.indexOf(QStringLiteral("%s"));
            if (at >= 0)
                composed.replace(at, 2, detail);
            return composed;
        }
        }
    }
    return {};
}

void ShowError(Operator& op, ErrorId id, const QString& detail)
{
    // Goes through the error-value overload, so a plain id is also recorded on the operator as the
    // last failure, with no note, port, code or register.
    ShowError(op, TaskError{id, detail, {}, {}, {}, {}, {}});
}

void ShowError(Operator& op, const TaskError& error)
{
    op.recordFailure(error);
    op.showError(error.message());
}

QString TaskError::message() const
{
    QString text = ErrorText(id, detail);
    // The note is set off by an empty line (two CR LF pairs); with no note the message is
    // ErrorText alone.
    if (!note.isEmpty())
        text += QStringLiteral("\r\n\r\n") + note;
    return text;
}

std::span<const ErrorId> AllErrorIds()
{
    // Sixteen ids in ascending numeric order; ErrorIdOfWord walks this list, so an id left out
    // here could not be found from its word.
    static constexpr ErrorId Ids[] = {
        eiUnknownDevice,   eiNoResponse,        eiUnknownQuery,    eiTransmissionError,
        eiModbusException, eiWriteLocked,       eiFileNotFound,    eiPortOpenFailed,
        eiFileReadError,   eiFileSaveError,     eiBootloaderError, eiEraseTimeout,
        eiEraseNotReady,   eiUnknownFileFormat, eiFileNewer,       eiParameterMissing,
    };
    return Ids;
}

QString ErrorIdWord(ErrorId id)
{
    const auto* row = Find(ErrorWords, id);
    return row ? QString::fromLatin1(row->text) : QString();
}

std::optional<ErrorId> ErrorIdOfWord(const QString& word)
{
    // Each id's word is compared in turn, so the result is the first id whose word equals the text
    // exactly, case included.
    for (const ErrorId id : AllErrorIds())
        if (ErrorIdWord(id) == word)
            return id;
    return std::nullopt;
}

QString ExceptionText(int code)
{
    const auto* row = Find(Exceptions, code);
    // The code in upper-case hex, padded to two digits but never cut: 2 gives "02h - ", 0xA0 gives
    // "A0h - ", 0x123 gives "123h - ".
    const QString prefix =
        QString::number(code, 16).toUpper().rightJustified(2, QLatin1Char('0')) + QStringLiteral("h - ");
    return prefix + Translate(QString::fromUtf8(row ? row->text : UnknownException));
}

bool CheckLinkResult(Operator& op, LinkResult result, const std::function<int()>& exceptionCode,
                     const QString& noResponseDetail, const QString& transmissionDetail, const QString& note)
{
    if (result == LinkOk)
        return true;
    // ERROR goes to the state panel before any message, and also for results in the default branch
    // that show none.
    op.setStatePanel(TaskStateText(tsError));
    TaskError error;
    error.note = note;
    switch (result) {
    case LinkNoResponse:
        error.id = eiNoResponse;
        error.detail = noResponseDetail;
        break;
    case LinkUnknownQuery:
        error.id = eiUnknownQuery;
        break;
    case LinkTransmissionError:
        error.id = eiTransmissionError;
        error.detail = transmissionDetail;
        break;
    case LinkException:
        error.id = eiModbusException;
        // The code is asked for only here; with no function given it is 0, so the detail reads "
        // (00h - Unknown exception, see manual)".
        error.exceptionCode = exceptionCode ? exceptionCode() : 0;
        error.detail = QStringLiteral(" (") + ExceptionText(*error.exceptionCode) + QStringLiteral(")");
        break;
    default:
        return false;  // a failure without a message of its own
    }
    ShowError(op, error);
    return false;
}

}  // namespace pravik

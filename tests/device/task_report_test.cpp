// Task reporting: message texts, status panels and the transfer-result check.
#include "device/task_report.h"
#include "localisation/translate.h"
#include "tests/support/scripted_operator.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace pravik;
using pravik::testing::ScriptedOperator;

namespace {

// This is one row of the message table. The detail goes in as UTF-8, and the expected text is the
// whole message as the user sees it.
struct ErrorCase {
    ErrorId id;
    const char* detail;
    // An empty value means the id has no message: ShowError still shows exactly one error, but its
    // text is empty.
    const char* shown;
};

// Every ErrorId as the user reads it, with a detail where one is taken and a
// stray detail where it must be ignored.
const ErrorCase ErrorCases[] = {
    // The device found and the kind expected, below the message.
    {eiUnknownDevice, "\r\n\r\nCOM7, address 1: Indicator I (4); expected Data Logger I (0).",
     "Unknown device\r\n\r\nCOM7, address 1: Indicator I (4); expected Data Logger I (0)."},
    // Only a port that failed while open gives this one a detail.
    {eiNoResponse, " (COM7: /dev/pts/5: the port failed: Input/output error)",
     "Communication error: Device not responding (COM7: /dev/pts/5: the port failed: Input/output error)"},
    {eiUnknownQuery, "x", "Device error: Unknown query"},
    // Only address 0 gives this one a detail: why several devices garble it.
    {eiTransmissionError, "\r\n\r\nAddress: 0", "Device error: Transmission error\r\n\r\nAddress: 0"},
    {eiModbusException, " (02h - Illegal register address)",
     "Device error: Modbus exception (02h - Illegal register address)"},
    {eiWriteLocked, "x",
     "Write to registers is locked !\r\nTo enable writing you must change \"Config change\"\r\n"
     "settings in \"RS485 port options\" menu of device."},
    {eiFileNotFound, "a%sb.dlc", "File a%sb.dlc not exists"},
    {eiPortOpenFailed, "-1", "Cannot open COM port-1"},
    {eiFileReadError, "conf.dlc", "An error occur when reading file:\r\nconf.dlc"},
    {eiFileSaveError, "conf.dlc", "An error occur when saving file:\r\nconf.dlc"},
    {eiBootloaderError, "3", "Bootloader - error no: 3"},
    {eiEraseTimeout, "x", "An error occur when erasing memory!\r\nTimeout"},
    {eiEraseNotReady, "x", "An error occur when erasing memory!\r\nDevice not ready"},
    {eiUnknownFileFormat, "x", "Unknown configuration file format"},
    {eiFileNewer, "x", "Read file format is newer than current configuration"},
    {eiParameterMissing, " (0x0030,1)", "Expected parameter not found (0x0030,1)"},
    {static_cast<ErrorId>(11), "x", ""},
    {static_cast<ErrorId>(36), "x", ""},
};

TEST(ErrorText, EveryErrorIdComposesItsMessage)
{
    // Each case gets a fresh operator, so every case must produce exactly one error, even an id
    // outside the table.
    for (const ErrorCase& c : ErrorCases) {
        ScriptedOperator op;
        ShowError(op, c.id, QString::fromUtf8(c.detail));
        ASSERT_EQ(op.errors.size(), 1) << c.id;
        EXPECT_EQ(op.errors[0].toStdString(), c.shown) << c.id;
    }
}

// Automations read these words: each is given once and never changes, so
// the table is spelled out here in full.
TEST(ErrorIdWord, EveryErrorIdHasItsOwnStableCamelCaseWord)
{
    const std::map<ErrorId, const char*> words{
        {eiUnknownDevice, "unknownDevice"},     {eiNoResponse, "noResponse"},
        {eiUnknownQuery, "unknownQuery"},       {eiTransmissionError, "transmissionError"},
        {eiModbusException, "modbusException"}, {eiWriteLocked, "writeLocked"},
        {eiFileNotFound, "fileNotFound"},       {eiPortOpenFailed, "portNotOpen"},
        {eiFileReadError, "fileReadError"},     {eiFileSaveError, "fileSaveError"},
        {eiBootloaderError, "bootloaderError"}, {eiEraseTimeout, "eraseTimeout"},
        {eiEraseNotReady, "eraseNotReady"},     {eiUnknownFileFormat, "unknownFileFormat"},
        {eiFileNewer, "fileFormatNewer"},       {eiParameterMissing, "missingParameters"},
    };
    std::set<QString> seen;
    // A word starts with lowercase letters, and each later part is one capital followed by
    // lowercase. Digits, a leading capital or two capitals in a row do not match, so "NoResponse"
    // fails.
    const QRegularExpression camelCase(QStringLiteral("^[a-z]+([A-Z][a-z]+)*$"));
    // Equal sizes, together with each listed id having a map entry and unique words, make the list
    // and the map hold the same set of ids.
    ASSERT_EQ(AllErrorIds().size(), words.size());
    for (const ErrorId id : AllErrorIds()) {
        SCOPED_TRACE(int(id));
        // Every id the messages know is in the list, with its word.
        EXPECT_FALSE(ErrorText(id).isEmpty());
        ASSERT_TRUE(words.count(id));
        const QString word = ErrorIdWord(id);
        EXPECT_EQ(word, QLatin1String(words.at(id)));
        EXPECT_TRUE(camelCase.match(word).hasMatch()) << word.toStdString();
        // insert returns false for a word already seen, so two ids sharing a word are caught here.
        EXPECT_TRUE(seen.insert(word).second) << word.toStdString() << " twice";
        EXPECT_EQ(ErrorIdOfWord(word), id);  // a document read back names the same error
    }
    // Matching is exact: an empty word and a capitalised form both find no id.
    EXPECT_FALSE(ErrorIdOfWord(QString()));
    EXPECT_FALSE(ErrorIdOfWord(QStringLiteral("NoResponse")));
    // Values outside the table have no word, as they have no message.
    for (const ErrorCase& c : ErrorCases)
        EXPECT_EQ(ErrorIdWord(c.id).isEmpty(), ErrorText(c.id).isEmpty()) << c.id;
}

TEST(ErrorText, ExceptionTextsByCode)
{
    // Known codes get their own text; any other code gets the unknown-exception text. The code is
    // printed as uppercase hex with at least two digits, so 4 shows as "04h" and 0x1AB as "1ABh".
    const std::pair<int, const char*> cases[] = {
        {1, "01h - Illegal Modbus function"},
        {2, "02h - Illegal register address"},
        {3, "03h - Illegal data value"},
        {8, "08h - No write permission - check 23h register"},
        {0x60, "60h - Possible exceed of lower border range, see manual"},
        {0xA0, "A0h - Possible exceed of upper border range, see manual"},
        {0x83, "83h - Unknown exception, see manual"},
        {4, "04h - Unknown exception, see manual"},
        {0x1AB, "1ABh - Unknown exception, see manual"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(ExceptionText(code).toStdString(), text);
}

TEST(ErrorText, TranslationDecidesWhereTheFileNameGoes)
{
    // The translator returns its own text only for these two ids and hands every other id back
    // unchanged.
    SetTranslator([](const QString& id) {
        if (id == QLatin1String("File %s not exists"))
            return QStringLiteral("Plik %s nie istnieje (%s)");
        if (id == QLatin1String("Cannot open COM port"))
            return QStringLiteral("Nie można otworzyć portu COM");
        return id;
    });
    // Only the first %s in the translated text receives the file name; the second stays as it is.
    // So where the name lands follows the translation, not the English text.
    EXPECT_EQ(ErrorText(eiFileNotFound, QStringLiteral("conf.dlc")),
              QStringLiteral("Plik conf.dlc nie istnieje (%s)"));
    // The port number is appended straight after the text with no space, in the translation and in
    // English alike ("port3").
    EXPECT_EQ(ErrorText(eiPortOpenFailed, QStringLiteral("3")),
              QStringLiteral("Nie można otworzyć portu COM3"));
    // This puts back the untranslated texts, which later tests in the same process depend on.
    SetTranslator({});
    EXPECT_EQ(ErrorText(eiPortOpenFailed, QStringLiteral("3")), QStringLiteral("Cannot open COM port3"));
}

TEST(ReportTask, PanelsFollowTheTablesAndEmptyOutsideThem)
{
    ScriptedOperator op;
    ReportTask(op, tkEraseMemory, tsRunning);
    EXPECT_EQ(op.taskPanel, QStringLiteral("Logger memory erasing"));
    EXPECT_EQ(op.statePanel, QStringLiteral("..."));
    ReportTask(op, tkCopyUsbDriver, tsDone);
    EXPECT_EQ(op.taskPanel, QStringLiteral("Copying USB driver to FlashDisk"));
    EXPECT_EQ(op.statePanel, QStringLiteral("DONE"));
    // An unknown kind and an unknown state each give an empty panel. The two lookups are
    // independent: kind -1 with tsError still shows ERROR.
    ReportTask(op, static_cast<TaskKind>(10), static_cast<TaskState>(3));
    EXPECT_EQ(op.taskPanel, QString());
    EXPECT_EQ(op.statePanel, QString());
    ReportTask(op, static_cast<TaskKind>(-1), tsError);
    EXPECT_EQ(op.taskPanel, QString());
    EXPECT_EQ(op.statePanel, QStringLiteral("ERROR"));

    // "..." is a symbol and is not translated; the words are.
    SetTranslator([](const QString& id) { return QStringLiteral("<") + id + QStringLiteral(">"); });
    ReportTask(op, tkReadDevice, tsRunning);
    EXPECT_EQ(op.taskPanel, QStringLiteral("<Device registers reading>"));
    EXPECT_EQ(op.statePanel, QStringLiteral("..."));
    ReportTask(op, tkReadDevice, tsError);
    EXPECT_EQ(op.statePanel, QStringLiteral("<ERROR>"));
    // This resets the translator so the tests that follow see plain English.
    SetTranslator({});
}

TEST(CheckLinkResult, EachResultGivesItsMessageOnceAfterTheErrorState)
{
    struct Case {
        LinkResult result;
        int exceptionCode;
        bool ok;
        QStringList events;
    };
    // The last two results are not ones that get a message: they still set the ERROR state but add
    // no error line.
    const Case cases[] = {
        {LinkOk, 0, true, {}},
        {LinkNoResponse,
         0,
         false,
         {QStringLiteral("state: ERROR"),
          QStringLiteral("error: Communication error: Device not responding")}},
        {LinkUnknownQuery,
         0,
         false,
         {QStringLiteral("state: ERROR"), QStringLiteral("error: Device error: Unknown query")}},
        {LinkTransmissionError,
         0,
         false,
         {QStringLiteral("state: ERROR"), QStringLiteral("error: Device error: Transmission error")}},
        {LinkException,
         2,
         false,
         {QStringLiteral("state: ERROR"),
          QStringLiteral("error: Device error: Modbus exception (02h - Illegal register address)")}},
        {LinkException,
         0x83,
         false,
         {QStringLiteral("state: ERROR"),
          QStringLiteral("error: Device error: Modbus exception (83h - Unknown exception, see manual)")}},
        {LinkResult{8}, 0, false, {QStringLiteral("state: ERROR")}},
        {LinkResult{1}, 0, false, {QStringLiteral("state: ERROR")}},
    };
    for (const Case& c : cases) {
        ScriptedOperator op;
        int asked = 0;
        // The counter shows that the exception code is fetched exactly once, and only for
        // LinkException; for other results the lambda is never called.
        const bool ok = CheckLinkResult(op, c.result, [&] {
            ++asked;
            return c.exceptionCode;
        });
        EXPECT_EQ(ok, c.ok) << int(c.result);
        EXPECT_EQ(op.events, c.events) << int(c.result);
        EXPECT_EQ(asked, c.result == LinkException ? 1 : 0) << int(c.result);
    }
}

TEST(CheckLinkResult, FailedTaskShowsErrorThenMessageThenItsOwnState)
{
    ScriptedOperator op;
    ReportTask(op, tkReadDevice, tsRunning);
    if (!CheckLinkResult(op, LinkException, [] { return 2; }))
        ReportTask(op, tkReadDevice, tsError);
    // The ERROR state from CheckLinkResult comes before its message. The task's own error report
    // then writes both panels again.
    const QStringList expected{
        QStringLiteral("task: Device registers reading"),
        QStringLiteral("state: ..."),
        QStringLiteral("state: ERROR"),
        QStringLiteral("error: Device error: Modbus exception (02h - Illegal register address)"),
        QStringLiteral("task: Device registers reading"),
        QStringLiteral("state: ERROR"),
    };
    EXPECT_EQ(op.events, expected);
}

TEST(ScriptedOperator, AnswersFromTheScriptThenTheDefault)
{
    ScriptedOperator op;
    // Scripted answers are used in order. Once the list is empty, each question gets the default
    // it passes, so the second question gets No.
    op.answers = {Operator::Answer::Yes};
    EXPECT_EQ(
        op.ask(QStringLiteral("q1"), Operator::Buttons::YesNo, Operator::Icon::Warning, Operator::Answer::No),
        Operator::Answer::Yes);
    EXPECT_EQ(
        op.ask(QStringLiteral("q2"), Operator::Buttons::YesNo, Operator::Icon::Warning, Operator::Answer::No),
        Operator::Answer::No);
    // The count runs over processEvents calls: the first leaves cancel unset, and the second sets
    // it.
    op.cancelAtEvents = 2;
    op.processEvents();
    EXPECT_FALSE(op.cancelRequested());
    op.processEvents();
    EXPECT_TRUE(op.cancelRequested());
    // The dialog flag follows setProgressVisible both ways.
    op.setProgressVisible(true);
    EXPECT_TRUE(op.dialogShown());
    op.setProgressVisible(false);
    EXPECT_FALSE(op.dialogShown());
}

}  // namespace

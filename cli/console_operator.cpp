/*
 * Implements Operator for the console without reading any input. Messages and questions go to
 * standard error, and a question is answered from the --yes choice. Progress is one line that is
 * rewritten in place; showError and ask clear it before writing and draw it again after, so a
 * message does not land in the middle of it. The signal handler only records an interrupt, and
 * processEvents turns that flag into a cancel request, so a cancel takes effect where the caller
 * processes events. showIdentification keeps the details of a whole identification in m_page.
 */
#include "cli/console_operator.h"
#include "cli/printable_text.h"

#include <csignal>
#include <cstdio>

namespace pravik::cli {

namespace {

// The flag is set from the signal handler and read by processEvents, which is why it is a volatile
// std::sig_atomic_t.
volatile std::sig_atomic_t interrupted = 0;

void Interrupted(int)
{
    interrupted = 1;
}

void WriteErr(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

const char* AnswerName(Operator::Answer answer)
{
    switch (answer) {
    case Operator::Answer::Ok:
        return "OK";
    case Operator::Answer::Cancel:
        return "Cancel";
    case Operator::Answer::Yes:
        return "Yes";
    case Operator::Answer::No:
        return "No";
    }
    return "";
}

}  // namespace

QString ConsoleText(const QString& text)
{
    QString out = text;
    // CR LF pairs become plain line breaks before the text is made printable.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return PrintableMessage(out);
}

ConsoleOperator::ConsoleOperator(bool answerYes, bool showProgress)
    : m_answerYes(answerYes), m_showProgress(showProgress)
{
}

void ConsoleOperator::showError(const QString& text)
{
    clearProgress();
    WriteErr(ConsoleText(text) + QLatin1Char('\n'));
    drawProgress();
}

Operator::Answer ConsoleOperator::ask(const QString& text, Buttons buttons, Icon, Answer)
{
    clearProgress();
    // A notice needs no answer; a question goes ahead only with --yes.
    Answer answer = Answer::Ok;
    // YesNo and OkCancel get their positive answer only with --yes. Any other set of buttons is a
    // notice and gets Ok.
    if (buttons == Buttons::YesNo)
        answer = m_answerYes ? Answer::Yes : Answer::No;
    else if (buttons == Buttons::OkCancel)
        answer = m_answerYes ? Answer::Ok : Answer::Cancel;
    WriteErr(ConsoleText(text) + QLatin1Char('\n'));
    if (buttons != Buttons::Ok) {
        const bool declined = answer == Answer::No || answer == Answer::Cancel;
        // Once any question has been declined, m_declined stays set for the rest of the run.
        m_declined = m_declined || declined;
        WriteErr(QStringLiteral("-> %1%2\n")
                     .arg(QLatin1String(AnswerName(answer)), declined
                                                                 ? QStringLiteral(" (give --yes to go ahead)")
                                                                 : QStringLiteral(" (--yes)")));
    }
    drawProgress();
    return answer;
}

void ConsoleOperator::setProgressLabel(const QString& text)
{
    m_label = text;
    // A new label drops the old value, so no percentage is shown until setProgressValue gives a
    // new one.
    m_value = -1;
    drawProgress();
}

void ConsoleOperator::setProgressVisible(bool visible)
{
    // The line is cleared before hiding, and drawProgress then returns at once because
    // m_progressShown is false.
    if (!visible)
        clearProgress();
    m_progressShown = visible;
    drawProgress();
}

void ConsoleOperator::catchInterrupts()
{
    struct sigaction action {};
    action.sa_handler = Interrupted;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, a system call interrupted by these signals is resumed instead of failing,
    // and the interrupt is noticed only through the flag.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void ConsoleOperator::processEvents()
{
    if (interrupted)
        setCancelRequested(true);
}

void ConsoleOperator::setProgressValue(int value)
{
    m_value = value;
    drawProgress();
}

void ConsoleOperator::drawProgress()
{
    if (!m_showProgress || !m_progressShown)
        return;
    // One line: a label with a line break reads on as one sentence.
    QString label = m_label;
    label.replace(QLatin1String("\r\n"), QLatin1String(" "));
    QString line = PrintableMessage(label);
    // Integer division rounds down: 30 of 120 gives 25 %. Without a positive maximum, no
    // percentage is shown.
    if (m_value >= 0 && m_maximum > 0)
        line += QStringLiteral(" %1 %").arg(m_value * 100 / m_maximum);
    // The carriage return and the ANSI erase-to-end-of-line wipe the earlier line. No line break
    // follows, so the next draw rewrites this line in place.
    WriteErr(QStringLiteral("\r\x1b[K") + line);
    m_lineDrawn = true;
}

void ConsoleOperator::clearProgress()
{
    // Nothing is written when no line was drawn, so messages get no stray escape sequence before
    // them.
    if (!m_lineDrawn)
        return;
    WriteErr(QStringLiteral("\r\x1b[K"));
    m_lineDrawn = false;
}

void ConsoleOperator::showIdentification(const Identification& identification)
{
    // The console shows a device page only for a whole identification.
    if (identification.known != Identification::Known::Whole)
        return;
    m_page.offeredVersion = OfferedVersionTextOf(identification);
    m_page.deviceVersion = DeviceVersionTextOf(identification);
    m_page.serialNumber = SerialNumberTextOf(identification);
    m_page.channelCount = identification.channelCount;
    m_page.memorySize = identification.memorySize;
    m_page.memory = identification.memory;
    m_page.firmware = identification.version;
    m_page.eraseEnabled = identification.memoryErase;
    m_page.updateEnabled = identification.firmwareUpdate;
}

}  // namespace pravik::cli

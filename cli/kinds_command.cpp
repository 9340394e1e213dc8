/*
 * Lists every device kind from the catalogue, numbers 0 up to KindCount, either as a JSON document
 * with one object per kind or as a text table on standard output. Each entry takes its role and
 * its channel and output counts from KindInfo. The input names and the relay type are pulled out
 * of the kind's inputsText with regular expressions, and the ranges come from the summary of the
 * kind's input list. Both forms return ExitOk.
 */
#include "cli/kinds_command.h"

#include "cli/command_line.h"
#include "cli/configuration_text.h"
#include "cli/json_output.h"
#include "cli/printable_text.h"

#include "model/device_catalogue.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>

namespace pravik::cli {

namespace {

// Decodes the view as UTF-8 using its explicit length, because a string_view need not end in a
// null. The middle dot that the pattern below looks for is not ASCII.
QString Latin(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The kind of output relays as the device list names them ("ER", "REL"),
// empty for a kind without outputs.
QString OutputType(const KindRow& row)
{
    // A kind without outputs gets an empty string, and its JSON entry leaves outputType out.
    if (row.outputs == 0)
        return {};
    // Takes the word after the last digit and middle dot at the end of inputsText, so text ending
    // in "2·REL" gives "REL". When nothing matches, the result is an empty string.
    static const QRegularExpression Outputs(QStringLiteral("\\d·(\\w+)\\s*$"));
    return Outputs.match(Latin(row.inputsText)).captured(1);
}

// The inputs a kind measures as its device list entry names them (the
// bold part: "RTD", "mV,RTD,TC", "2·RTD + 2·U + Ubat").
QString InputsName(const KindRow& row)
{
    // The match is greedy, so it runs from the first <B> to the last </B>. When nothing matches,
    // the result is an empty string.
    static const QRegularExpression Bold(QStringLiteral("<B>(.*)</B>"));
    return Bold.match(Latin(row.inputsText)).captured(1).trimmed();
}

// Their ranges, as shown beside the input-type selector, with the runs of
// spaces that lay them out there closed up.
QString InputRanges(DeviceKind kind)
{
    // Runs of two or more spaces become one, so "0..100    °C" becomes "0..100 °C". Single spaces
    // stay as they are.
    static const QRegularExpression Spaces(QStringLiteral(" {2,}"));
    return Latin(InputListOf(kind).summary).replace(Spaces, QStringLiteral(" "));
}

QString RoleName(const KindRow& row)
{
    // Every role other than Logger is reported as indicator.
    return row.role == Role::Logger ? QStringLiteral("logger") : QStringLiteral("indicator");
}

}  // namespace

int ListKinds(bool json)
{
    if (json) {
        QJsonArray kinds;
        for (int k = 0; k < KindCount; ++k) {
            const auto kind = DeviceKind(k);
            const KindRow& row = KindInfo(kind);
            // "kind" is the number that --kind takes. outputType is added below only for kinds
            // with outputs, so a reader of the document must treat it as optional.
            QJsonObject entry{{QStringLiteral("kind"), k},
                              {QStringLiteral("kindText"), KindText(kind)},
                              {QStringLiteral("role"), RoleName(row)},
                              {QStringLiteral("channels"), int(row.channels)},
                              {QStringLiteral("outputs"), int(row.outputs)},
                              {QStringLiteral("inputs"), InputsName(row)},
                              {QStringLiteral("ranges"), InputRanges(kind)}};
            if (row.outputs != 0)
                entry.insert(QStringLiteral("outputType"), OutputType(row));
            kinds.append(entry);
        }
        QJsonObject document = JsonDocument(QStringLiteral("kinds"), ExitOk);
        document.insert(QStringLiteral("kinds"), kinds);
        PrintJson(document);
        return ExitOk;
    }
    // The kind is right-aligned in 4 columns. Role, channels and outputs are left-aligned in 11, 8
    // and 7, since a negative width in QString::arg pads on the right. RowWithLastCell then wraps
    // the inputs cell under its own column.
    const auto row = [](const QString& kind, const QString& role, const QString& channels,
                        const QString& outputs, const QString& inputs) {
        return RowWithLastCell(
            QStringLiteral("%1  %2 %3 %4 ").arg(kind, 4).arg(role, -11).arg(channels, -8).arg(outputs, -7),
            inputs);
    };
    QString text = row(QStringLiteral("Kind"), QStringLiteral("Role"), QStringLiteral("Channels"),
                       QStringLiteral("Outputs"), QStringLiteral("Inputs"));
    for (int k = 0; k < KindCount; ++k) {
        const KindRow& info = KindInfo(DeviceKind(k));
        // Outputs read "none", or the count and relay type such as "4 REL". The last cell joins
        // the input name and its ranges with a colon.
        text += row(QString::number(k), RoleName(info), QString::number(info.channels),
                    info.outputs == 0 ? QStringLiteral("none")
                                      : QStringLiteral("%1 %2").arg(info.outputs).arg(OutputType(info)),
                    QStringLiteral("%1: %2").arg(InputsName(info), InputRanges(DeviceKind(k))));
    }
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return ExitOk;
}

}  // namespace pravik::cli

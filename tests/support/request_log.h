// Lines of the virtual device's request log, as pravik-sim writes them with
// --request-log and the in-process FakeDevice records them: what a test
// expects to have gone on the wire.
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace pravik::testing {

inline QString Hex4(unsigned value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

// "<slave> 3 <start> <count>"
inline QString Read(int slave, unsigned start, int count)
{
    return QStringLiteral("%1 3 %2 %3").arg(slave).arg(Hex4(start)).arg(count);
}
// "<slave> 6 <register> 1 = <value>"
inline QString WriteOne(int slave, unsigned reg, unsigned value)
{
    return QStringLiteral("%1 6 %2 1 = %3").arg(slave).arg(Hex4(reg), Hex4(value));
}
// "<slave> 16 <start> <count> = <words>"
inline QString WriteMany(int slave, unsigned start, std::initializer_list<unsigned> words)
{
    QString line = QStringLiteral("%1 16 %2 %3 =").arg(slave).arg(Hex4(start)).arg(words.size());
    for (unsigned w : words)
        line += QLatin1Char(' ') + Hex4(w);
    return line;
}
// Only the start and count of a multiple write.
inline QString WriteBlock(int slave, unsigned start, int count)
{
    return QStringLiteral("%1 16 %2 %3 =").arg(slave).arg(Hex4(start)).arg(count);
}
// Multiple writes of a request list cut down to their start and count.
inline QStringList WriteBlocks(const QStringList& requests)
{
    QStringList blocks;
    for (const QString& line : requests)
        if (line.contains(QLatin1String(" 16 ")))
            blocks << line.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
    return blocks;
}

// The reads of an identification that gets through, in order.
inline QStringList IdentificationReads(int slave, bool usbController)
{
    QStringList r{Read(slave, 0x21, 1), Read(slave, 0x28, 2), Read(slave, 0x33, 1), Read(slave, 0x28, 2)};
    if (usbController)
        r << Read(slave, 0xFFF8, 1);
    r << Read(slave, 0x28, 6) << Read(slave, 0x30, 1) << Read(slave, 0x38, 3);
    return r;
}

}  // namespace pravik::testing

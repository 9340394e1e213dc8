// Files the firmware update tests read back: the virtual device's logs and
// the image the loader's store was packed from. The including test target
// defines OBJCOPY and FWLINK_PLACEHOLDERS.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace pravik::testing {

// The lines of a text file, none when it cannot be read.
inline QStringList Lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The placeholder image the loader's store was packed from, made binary by
// an independent tool (in folder); empty when that fails.
inline QByteArray ImageBytes(const QString& identifier, const QString& folder)
{
    const QString bin = folder + QStringLiteral("/expected-") + identifier + QStringLiteral(".bin");
    const int rc = QProcess::execute(
        QStringLiteral(OBJCOPY),
        {QStringLiteral("-I"), QStringLiteral("ihex"), QStringLiteral("-O"), QStringLiteral("binary"),
         QStringLiteral("--gap-fill"), QStringLiteral("0xFF"),
         QStringLiteral(FWLINK_PLACEHOLDERS "/") + identifier + QStringLiteral(".hex"), bin});
    QFile file(bin);
    return rc == 0 && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace pravik::testing

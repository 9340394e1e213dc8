/*
 * Turns the four build-time version numbers into text, either in the fixed four-part form or as
 * only the leading parts.
 */
#include "shell/version_text.h"

#ifndef PRAVIK_VERSION_MAJOR
#error "the build sets PRAVIK_VERSION_MAJOR, _MINOR, _RELEASE and _BUILD"
#endif

namespace pravik {

VersionNumbers ProgramVersion()
{
    return {PRAVIK_VERSION_MAJOR, PRAVIK_VERSION_MINOR, PRAVIK_VERSION_RELEASE, PRAVIK_VERSION_BUILD};
}

QString VersionText(int parts, const VersionNumbers& version)
{
    if (parts <= 0)
        return QString::asprintf("%d.%d.%d.%d", version.major, version.minor, version.release, version.build);
    const int numbers[] = {version.major, version.minor, version.release, version.build};
    QString text = QString::number(numbers[0]);
    // For parts 2 the loop adds only the minor number, giving "2.1"; the i < 4 test caps larger
    // counts at all four numbers.
    for (int i = 1; i < parts && i < 4; ++i)
        text += QLatin1Char('.') + QString::number(numbers[i]);
    return text;
}

QString VersionText(int parts)
{
    return VersionText(parts, ProgramVersion());
}

}  // namespace pravik

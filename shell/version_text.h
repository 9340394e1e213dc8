// The program's version as text, for the window caption and the version label.
#pragma once

#include <QString>

namespace pravik {

// The four numbers of a version: major.minor.release.build.
struct VersionNumbers {
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
};

// The version this program was built as (the build system's project version).
VersionNumbers ProgramVersion();

// parts 1..4: that many numbers joined by "." ("2.1.3" for 3); more than 4
// gives all four; 0 or less gives all four as "%d.%d.%d.%d".
QString VersionText(int parts, const VersionNumbers& version);
// VersionText of ProgramVersion().
QString VersionText(int parts);

}  // namespace pravik

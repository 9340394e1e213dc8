// The version text: leading numbers joined by dots, or all four.
#include "shell/version_text.h"

#include <gtest/gtest.h>

using namespace pravik;

namespace {

TEST(VersionText, GivesTheLeadingPartsOrAllFour)
{
    const VersionNumbers version{2, 1, 3, 148};
    const struct {
        int parts;
        const char* text;
    } cases[] = {{-1, "2.1.3.148"}, {0, "2.1.3.148"}, {1, "2"},         {2, "2.1"},
                 {3, "2.1.3"},      {4, "2.1.3.148"}, {5, "2.1.3.148"}, {1000, "2.1.3.148"}};
    for (const auto& c : cases)
        EXPECT_EQ(VersionText(c.parts, version), QLatin1String(c.text)) << c.parts;

    EXPECT_EQ(VersionText(0, {}), QLatin1String("0.0.0.0"));
    EXPECT_EQ(VersionText(3, {}), QLatin1String("0.0.0"));
}

// The program's own version is the one the build system was given.
TEST(VersionText, ProgramVersionIsTheProjectVersion)
{
    const QString project = QStringLiteral(PRAVIK_PROJECT_VERSION);
    ASSERT_EQ(project.count(QLatin1Char('.')), 3) << "the project version has four numbers";
    EXPECT_EQ(VersionText(0), project);
    EXPECT_EQ(VersionText(3), project.section(QLatin1Char('.'), 0, 2));
}

}  // namespace

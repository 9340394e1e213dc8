// The channel editor's messages through the catalogues the program carries:
// the Hi/Lo warning is found although the catalogue keys it with a line
// feed only, and reaches the box with its carriage return.
#include "localisation/localisation.h"
#include "tests/localisation/l10n_test_support.h"
#include "tests/ui/editor_rig.h"

#include <gtest/gtest.h>

namespace pravik::test {
namespace {

TEST(EditorMessages, TheHiLoWarningKeepsItsLineBreakInEveryLanguage)
{
    Boxes boxes;
    Localisation l10n(boxes.report());
    l10n.install();
    const char* const expected[] = {
        "Parametry \"Górna wartość\" i \"Dolna wartość\"\r\nmuszą być różne.",
        "\"Hi value\" and \"Lo value\" parameters\r\nshould be different.",
        "Les paramètres \"Valeur haute\" et \"Valeur basse\"\r\ndoivent être différents.",
        "Los parámetros \"Valor alto\" y \"Valor bajo\"\r\ndeben ser distintos.",
        "Die Parameter \"Oberer Wert\" und \"Unterer Wert\"\r\nmüssen verschieden sein.",
    };
    for (int language = 0; language < 5; ++language) {
        l10n.SelectLanguage(language);
        EditorRig rig(6);
        rig.fields.kanalLow.text = QStringLiteral("+1000");  // equal to the high value
        rig.editor.ConfirmApply(1);
        ASSERT_EQ(rig.warned.size(), 1);
        EXPECT_EQ(rig.warned[0], QString::fromUtf8(expected[language]));
    }
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace pravik::test

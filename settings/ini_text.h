// A Windows INI text that a user may have edited by hand: "[section]" lines,
// "key=value" lines, comments and anything else. Sections and keys compare
// without regard to ASCII case, as on Windows. Changing a value rewrites only
// that line; every other line, comments and unknown keys included, is kept
// byte for byte.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

namespace pravik {

class IniText {
  public:
    // Splits the text into lines; LF and CRLF line ends are both accepted.
    explicit IniText(const QByteArray& text = {});

    // The first value of key in any section of that name, without the blanks
    // around it; nothing when the key is absent.
    std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;
    // Replaces the line of that first value, or adds the key at the end of the
    // first section of that name, or adds the section at the end of the text.
    void setValue(QByteArrayView section, QByteArrayView key, const QByteArray& value);

    // The text with CRLF line ends when the original used them, else LF.
    QByteArray toBytes() const;

  private:
    // Index of the line holding key in section, or -1.
    int findKey(QByteArrayView section, QByteArrayView key) const;
    // Index of the first header of section, or -1.
    int findSection(QByteArrayView section) const;

    QByteArray m_bom;  // a UTF-8 byte order mark some editors put first
    std::vector<QByteArray> m_lines;
    QByteArray m_lineEnd = "\n";
};

// A decimal integer as an INI value holds it: an optional sign and digits,
// blanks around them allowed. Nothing for any other text or for a number
// that does not fit an int.
std::optional<int> ParseIniInteger(QByteArrayView text);

}  // namespace pravik

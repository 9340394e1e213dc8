// Every text the program shows passes through Translate at the moment it is
// shown. The core only calls it; the application installs the lookup into
// the message catalogues of the chosen language. Until then a text is its own
// translation.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string_view>

namespace pravik {

using Translator = std::function<QString(const QString& id)>;

// The text of a message identifier in the current interface language. Any
// thread may ask (a scan or a fleet run translates on threads of its own).
QString Translate(const QString& id);

// Translate for an identifier written in the code as a string literal or
// held in a table as UTF-8.
inline QString Tr(std::string_view id)
{
    return Translate(QString::fromUtf8(id.data(), qsizetype(id.size())));
}

// Each "%s" of a translated text in turn replaced by the next of values
// (the values are not looked for placeholders again).
QString Fill(QString text, const QStringList& values);

// Installs the lookup; an empty translator restores the identity.
void SetTranslator(Translator translator);

}  // namespace pravik

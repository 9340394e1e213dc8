#include "localisation/translate.h"

namespace pravik {

namespace {

// The one process-wide lookup, installed by the application at start-up and
// removed at its end; the lookup itself keeps a language switch and the
// lookups of other threads apart.
Translator& Installed()
{
    static Translator translator;
    return translator;
}

}  // namespace

QString Translate(const QString& id)
{
    const Translator& t = Installed();
    return t ? t(id) : id;
}

void SetTranslator(Translator translator)
{
    Installed() = std::move(translator);
}

QString Fill(QString text, const QStringList& values)
{
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = text.indexOf(QStringLiteral("%s"), from);
        if (at < 0)
            break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

}  // namespace pravik

/*
 * Builds one markup entry per device kind, in DeviceKind order, so entry k stands for kind k; each
 * entry joins the padded role prefix and the kind's input text.
 */
#include "ui/device_list.h"

#include "localisation/translate.h"
#include "model/device_catalogue.h"

namespace pravik {

QStringList DeviceListEntries()
{
    const QString logger = Translate(QStringLiteral("Data Logger")) + QLatin1Char(' ');
    const QString indicator = Translate(QStringLiteral("Indicator")) + QLatin1Char(' ');
    // Untranslated, "Data Logger " has 12 characters and "Indicator " has 10, so the indicator
    // prefix gets 2 spaces of padding.
    const qsizetype width = std::max(logger.size(), indicator.size());
    const QString loggerPrefix = QStringLiteral("<FONT face=\"Courier New\" color=\"clRed\">") + logger +
                                 QString(width - logger.size(), QLatin1Char(' ')) + QStringLiteral("</FONT>");
    const QString indicatorPrefix = QStringLiteral("<FONT face=\"Courier New\" color=\"clBlack\">") +
                                    indicator + QString(width - indicator.size(), QLatin1Char(' ')) +
                                    QStringLiteral("</FONT>");
    QStringList entries;
    for (int k = 0; k < KindCount; ++k) {
        const KindRow& row = KindInfo(static_cast<DeviceKind>(k));
        // The input text is copied as UTF-8 with its explicit length, so it needs no terminating
        // zero.
        entries << (row.role == Role::Logger ? loggerPrefix : indicatorPrefix) +
                       QString::fromUtf8(row.inputsText.data(), qsizetype(row.inputsText.size()));
    }
    return entries;
}

}  // namespace pravik

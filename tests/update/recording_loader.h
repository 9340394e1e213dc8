// Fwlink with every call of the update procedure written down, so a test can
// check the calls it made as well as what reached the device.
#pragma once

#include "update/firmware_loader.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace pravik::testing {

class RecordingLoader : public FirmwareLoader {
  public:
    // "load 017A = 0", "connect 23 2 = 7", "page 5 = 0", "close".
    QStringList calls;

    int load(const QString& imageIdentifier) override
    {
        return note(QStringLiteral("load ") + imageIdentifier, m_fwlink.load(imageIdentifier));
    }
    int connect(int port, std::uint8_t speedChoice) override
    {
        return note(QStringLiteral("connect %1 %2").arg(port).arg(speedChoice),
                    m_fwlink.connect(port, speedChoice));
    }
    int updatePage(int page) override
    {
        return note(QStringLiteral("page %1").arg(page), m_fwlink.updatePage(page));
    }
    void close() override
    {
        calls << QStringLiteral("close");
        m_fwlink.close();
    }

    // The calls that start with prefix.
    QStringList callsOf(const QString& prefix) const
    {
        return calls.filter(QRegularExpression(QLatin1Char('^') + prefix + QLatin1Char(' ')));
    }

  private:
    int note(const QString& call, int result)
    {
        calls << QStringLiteral("%1 = %2").arg(call).arg(result);
        return result;
    }

    FwlinkLoader m_fwlink;
};

}  // namespace pravik::testing

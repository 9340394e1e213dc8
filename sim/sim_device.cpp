/*
 * Keeps named personality factories and swaps the one the line talks to. switchTo() detaches the
 * old personality, builds the new one and attaches it. requestSwitch() defers this to the Qt event
 * loop, so a personality can ask to be replaced from inside its own call.
 */
#include "sim/sim_device.h"

#include <QMetaObject>

#include <cstdio>

namespace sim {

SimDevice::SimDevice(PtyLine& line, QObject* parent) : QObject(parent), m_line(line) {}

SimDevice::~SimDevice()
{
    // The line must not keep a pointer to the personality destroyed with m_current.
    m_line.setPersonality(nullptr);
}

void SimDevice::addPersonality(const QString& name, Factory factory)
{
    // Registering a name again replaces its factory.
    m_factories[name] = std::move(factory);
}

bool SimDevice::switchTo(const QString& name)
{
    const auto it = m_factories.find(name);
    if (it == m_factories.end())
        return false;
    // Detached before the assignment destroys the old personality, so the line never calls into it
    // while the factory runs.
    m_line.setPersonality(nullptr);
    m_current = it->second(*this);
    m_currentName = name;
    m_line.setPersonality(m_current.get());
    return true;
}

void SimDevice::requestSwitch(const QString& name)
{
    QMetaObject::invokeMethod(
        this,
        [this, name] {
            if (switchTo(name))
                std::printf("pravik-sim: now %s\n", name.toUtf8().constData());
            else
                std::printf("pravik-sim: no %s personality in this build; staying %s\n",
                            name.toUtf8().constData(), m_currentName.toUtf8().constData());
            std::fflush(stdout);
        },
        Qt::QueuedConnection);
}

void SimDevice::switchToBootloader()
{
    requestSwitch(QString::fromLatin1(BootloaderPersonality));
}

}  // namespace sim

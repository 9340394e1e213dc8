#include "ui/task_status.h"

#include "localisation/translate.h"

#include <QDir>
#include <QLabel>
#include <QStatusBar>

namespace pravik {

namespace {

// Widths of the panels: task label, task, result label, result. The result
// is wide enough for the longest word it shows in any language
// ("ABGESCHLOSSEN"); the task gives up the room.
constexpr std::array<int, 4> PanelWidths{70, 290, 60, 110};

}  // namespace

TaskStatus::TaskStatus(QStatusBar* bar) : m_bar(bar)
{
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("Statusy%1").arg(i));
        panel->setFixedWidth(PanelWidths[i]);
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        panel->setIndent(3);
        bar->addWidget(panel);
        m_panels[i] = panel;
    }
}

void TaskStatus::setTaskPanel(const QString& text)
{
    m_panels[1]->setText(text);
    m_panels[1]->repaint();
}

void TaskStatus::setStatePanel(const QString& text)
{
    m_panels[3]->setText(text);
    m_panels[3]->repaint();
}

void TaskStatus::taskEnded(const QString& file)
{
    // The panels keep their texts; the bar's hint tells when the task ended,
    // and which file a save or load used.
    const auto filled = [](const char* id, const QString& part) {
        QString text = Tr(id);
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        return at < 0 ? text : text.replace(at, 2, part);
    };
    const QTime now = m_clock ? m_clock() : QTime::currentTime();
    QString hint = filled("Ended at %s", now.toString(QStringLiteral("HH:mm:ss")));
    if (!file.isEmpty())
        hint += QLatin1Char('\n') + filled("File: %s", QDir::toNativeSeparators(file));
    m_bar->setToolTip(hint);
}

QString TaskStatus::text(int panel) const
{
    return panel >= 0 && panel < int(m_panels.size()) ? m_panels[std::size_t(panel)]->text() : QString();
}

void TaskStatus::retranslate()
{
    m_panels[0]->setText(Tr("Task:"));
    m_panels[1]->clear();
    m_panels[2]->setText(Tr("Result:"));
    m_panels[3]->clear();
    m_bar->setToolTip(QString());
}

}  // namespace pravik

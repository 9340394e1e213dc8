/*
 * Lays out a label, a bar and a cancel button at fixed pixel places, and showWhatFits shows as
 * much of them as the window's height reaches. setVisible, stepAside and comeBack share m_aside: a
 * task's own show or hide clears it, stepAside sets it, and the next setProgressLabel or
 * setProgressValue reads it to bring the window back. centreOnMainWindow runs on show, on a height
 * change while visible, from the filter on the main window, and from a timer after the dialog's
 * own moves.
 */
#include "ui/progress_dialog.h"

#include "localisation/translate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace pravik {

TDialog::TDialog(QWidget* mainWindow)
    : QDialog(mainWindow,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_mainWindow(mainWindow), m_akcja(new QLabel(QStringLiteral("..."), this)),
      m_postep(new QProgressBar(this)), m_anuluj(new QPushButton(this))
{
    setObjectName(QStringLiteral("Dialog"));
    setModal(false);
    setFixedSize(InnerWidth, LabelOnly);

    m_akcja->setObjectName(QStringLiteral("akcja"));
    m_akcja->setGeometry(0, 8, InnerWidth, 50);
    m_akcja->setAlignment(Qt::AlignCenter);
    QFont font = m_akcja->font();
    font.setBold(true);
    font.setPixelSize(16);
    m_akcja->setFont(font);
    QPalette palette = m_akcja->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    m_akcja->setPalette(palette);

    m_postep->setObjectName(QStringLiteral("Postep"));
    // (537 − 508) / 2 = 14 centres the 508-pixel bar, whose range stays 0 to 508 until
    // setProgressRange changes it.
    m_postep->setGeometry((InnerWidth - 508) / 2, 66, 508, 18);
    m_postep->setRange(0, 508);
    m_postep->setTextVisible(false);
    m_postep->setAccessibleName(QStringLiteral("Progress"));

    m_anuluj->setObjectName(QStringLiteral("Anuluj"));
    m_anuluj->setGeometry((InnerWidth - 90) / 2, 92, 90, 26);
    m_anuluj->setText(Translate(QStringLiteral("Cancel")));
    m_anuluj->setAutoDefault(false);
    connect(m_anuluj, &QPushButton::clicked, this, &TDialog::cancelRequested);

    showWhatFits();
    if (mainWindow)
        mainWindow->installEventFilter(this);
}

TDialog::~TDialog() = default;

void TDialog::setProgressLabel(const QString& text)
{
    comeBack();
    m_akcja->setText(text);
    m_akcja->repaint();
}

void TDialog::setProgressContent(Content content)
{
    switch (content) {
    case Content::Label:
        setProgressHeight(LabelOnly);
        break;
    case Content::LabelAndBar:
        setProgressHeight(WithBar);
        break;
    case Content::LabelBarAndCancel:
        setProgressHeight(WithButton);
        break;
    }
}

void TDialog::setProgressHeight(int height)
{
    setFixedSize(InnerWidth, height);
    showWhatFits();
    if (isVisible())
        centreOnMainWindow();
}

// The bar's bottom is 66 + 18 − 1 = 83, so it shows at WithBar (92) but not at LabelOnly (70); the
// button's bottom is 92 + 26 − 1 = 117, so it shows only at WithButton (125).
void TDialog::showWhatFits()
{
    // A part cut by the bottom edge would leave a stray line there.
    for (QWidget* part : std::initializer_list<QWidget*>{m_postep, m_anuluj})
        part->setVisible(part->geometry().bottom() < height());
}

void TDialog::stepAside()
{
    if (!isVisible())
        return;
    // The base class's setVisible, not this class's override, so m_aside is not cleared again; the
    // hide still runs hideEvent, which emits shownChanged(false).
    QDialog::setVisible(false);
    m_aside = true;
}

void TDialog::comeBack()
{
    if (!m_aside)
        return;
    m_aside = false;
    show();
    repaint();
}

void TDialog::setVisible(bool visible)
{
    // Shown or hidden by the task: no longer aside.
    m_aside = false;
    QDialog::setVisible(visible);
}

void TDialog::setProgressRange(int maximum)
{
    m_postep->setRange(0, maximum);
}

void TDialog::setProgressValue(int value)
{
    comeBack();
    // Out-of-range values are clamped: with a range of 0 to 508, 600 shows as 508 and −5 as 0.
    m_postep->setValue(qBound(m_postep->minimum(), value, m_postep->maximum()));
    m_postep->repaint();
}

void TDialog::setCancelEnabled(bool enabled)
{
    m_anuluj->setEnabled(enabled);
}

void TDialog::setProgressVisible(bool visible)
{
    setVisible(visible);
    if (visible)
        repaint();
}

void TDialog::raiseProgress()
{
    centreOnMainWindow();
    raise();
}

void TDialog::processEvents()
{
    QCoreApplication::processEvents();
}

QPoint TDialog::centredPosition() const
{
    // A main frame at (100, 50) sized 800 × 600 and a dialog frame of 537 × 125 give (100 + 131,
    // 50 + 237) = (231, 287), by integer division.
    const QRect main = m_mainWindow->frameGeometry();
    const QRect own = frameGeometry();
    return {main.left() + (main.width() - own.width()) / 2, main.top() + (main.height() - own.height()) / 2};
}

void TDialog::centreOnMainWindow()
{
    if (!m_mainWindow)
        return;
    m_centring = true;
    // The offset between pos() and the frame's top-left is added so that the frame itself lands on
    // the centred point; m_centring marks this move as the dialog's own for moveEvent.
    move(centredPosition() + (pos() - frameGeometry().topLeft()));
    m_centring = false;
}

void TDialog::showEvent(QShowEvent* event)
{
    m_recentres = 0;
    setWindowTitle(Translate(QStringLiteral("Performing task...")));
    // Title and button text are looked up again on each show, so a language changed while the
    // dialog was hidden takes effect.
    m_anuluj->setText(Translate(QStringLiteral("Cancel")));
    centreOnMainWindow();
    QDialog::showEvent(event);
    emit shownChanged(true);
}

void TDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    emit shownChanged(false);
}

void TDialog::reject()
{
    emit cancelRequested();
    QDialog::reject();
}

void TDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Dragged away (or placed by the window manager): back to the middle,
    // once the move has settled.
    // A window manager that insists on another place wins after a few tries.
    if (isVisible() && !m_centring)
        QTimer::singleShot(0, this, [this] {
            if (!isVisible())
                return;
            // Being back at the centre resets the count; otherwise up to three recentrings in a
            // row are made, and a position that still differs after that is left as it is.
            if (frameGeometry().topLeft() == centredPosition())
                m_recentres = 0;
            else if (++m_recentres <= 3)
                centreOnMainWindow();
        });
}

bool TDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mainWindow && isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        centreOnMainWindow();
    return QDialog::eventFilter(watched, event);
}

}  // namespace pravik

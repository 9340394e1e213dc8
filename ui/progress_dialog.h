// The progress dialog: a small tool window above the program's windows that
// tells what a task is doing (label `akcja`), how far it got (bar `Postep`)
// and, for the firmware update, lets the user stop it (button `Anuluj`).
// The window's height decides what shows: the label only, the bar too, or
// the button as well.
//
// It is the progress role of the window's operator: a task's progress
// calls come here.
//
// It is shown without blocking. While it is up it stays centred over the
// main window: if the main window is moved by the window manager, or the
// dialog itself is dragged, it is put back in the middle. It makes way for
// the message boxes of its task (stepAside), so that a box never covers it
// or is covered by it.
#pragma once

#include "device/operator.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pravik {

class TDialog : public QDialog, public ProgressView {
    Q_OBJECT

  public:
    static constexpr int InnerWidth = 537;
    static constexpr int LabelOnly = 70;
    static constexpr int WithBar = 92;
    static constexpr int WithButton = 125;

    // mainWindow: the window the dialog stays centred over.
    explicit TDialog(QWidget* mainWindow);
    ~TDialog() override;

    void setProgressLabel(const QString& text) override;
    void setProgressVisible(bool visible) override;
    void setProgressContent(Content content) override;
    // The window height that decides what shows: LabelOnly the label,
    // WithBar the bar below it, WithButton the cancel button too.
    void setProgressHeight(int height);
    void setProgressRange(int maximum) override;
    void setProgressValue(int value) override;
    void setCancelEnabled(bool enabled) override;
    // Centred over the main window and raised.
    void raiseProgress() override;
    void processEvents() override;
    // Puts the dialog in the middle of the main window.
    void centreOnMainWindow();
    // Out of the way of a message box: hidden while the box is up, back as
    // soon as the task shows its next step or progress, unless the task
    // hides it first.
    void stepAside();
    bool isAside() const { return m_aside; }

  signals:
    // On show and on hide (the dialog-shown flag).
    void shownChanged(bool shown);
    // `Anuluj` pressed or the dialog closed by the user (the cancel flag).
    void cancelRequested();

  public slots:
    // Closed by the user (title bar, Escape): the same as pressing `Anuluj`.
    void reject() override;
    void setVisible(bool visible) override;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPoint centredPosition() const;
    // The bar and the button show only when the height holds them whole.
    void showWhatFits();
    // Back after stepAside.
    void comeBack();

    QPointer<QWidget> m_mainWindow;
    QLabel* m_akcja;
    QProgressBar* m_postep;
    QPushButton* m_anuluj;
    bool m_centring = false;
    int m_recentres = 0;  // put back in a row without settling; bounded
    bool m_aside = false;
};

}  // namespace pravik

// An Operator assembled from the objects that hold each role's state: the
// window gives its questions to the prompter, the progress to the progress
// dialog, the task state to the status bar, the device page to the page,
// the editor hooks to the editor and the rest to itself. A role not given
// (yet) shows nothing; a question without a message role takes its default
// button.
#pragma once

#include "device/operator.h"

#include <utility>

namespace pravik {

// Each pointer names the object that plays one role; a null one means the role is not given, and
// every forwarding call checks it before calling.
struct OperatorRoles {
    MessageView* messages = nullptr;
    ProgressView* progress = nullptr;
    TaskView* tasks = nullptr;
    WindowView* window = nullptr;
    DeviceView* devicePage = nullptr;
    EditorHooks* editor = nullptr;
};

class RoleOperator : public Operator {
  public:
    // With every role null, all output is dropped and each question answers its default button
    // until roles() fills them in.
    RoleOperator() = default;
    // The pointers are copied; later changes go through roles().
    explicit RoleOperator(const OperatorRoles& roles) : m_roles(roles) {}

    // A reference, so the window can give or replace roles after construction; the next call uses
    // them.
    OperatorRoles& roles() { return m_roles; }
    // The dialog-shown flag, from the progress role (the dialog's own show
    // and hide).
    void progressShown(bool shown) { setDialogShown(shown); }

    // With no message role the error is dropped.
    void showError(const QString& text) override
    {
        if (m_roles.messages)
            m_roles.messages->showError(text);
    }
    Answer ask(const QString& text, Buttons buttons, Icon icon, Answer defaultButton) override
    {
        // E.g. a question with default button Yes and no message role returns Yes without showing
        // anything.
        return m_roles.messages ? m_roles.messages->ask(text, buttons, icon, defaultButton) : defaultButton;
    }

    // All progress calls go through progress(), which drops them while no progress role is set.
    void setProgressLabel(const QString& text) override { progress(&ProgressView::setProgressLabel, text); }
    void setProgressVisible(bool visible) override { progress(&ProgressView::setProgressVisible, visible); }
    void setProgressContent(Content content) override
    {
        progress(&ProgressView::setProgressContent, content);
    }
    void setProgressRange(int maximum) override { progress(&ProgressView::setProgressRange, maximum); }
    void setProgressValue(int value) override { progress(&ProgressView::setProgressValue, value); }
    void setCancelEnabled(bool enabled) override { progress(&ProgressView::setCancelEnabled, enabled); }
    void raiseProgress() override { progress(&ProgressView::raiseProgress); }
    // Event processing also belongs to the progress role, so with no progress role this call does
    // nothing.
    void processEvents() override { progress(&ProgressView::processEvents); }

    // Task panel calls go to the status bar role.
    void setTaskPanel(const QString& text) override { tasks(&TaskView::setTaskPanel, text); }
    void setStatePanel(const QString& text) override { tasks(&TaskView::setStatePanel, text); }
    void taskEnded(const QString& file) override { tasks(&TaskView::taskEnded, file); }

    // Window-level calls go to the window role.
    void setCommandsEnabled(bool enabled) override { window(&WindowView::setCommandsEnabled, enabled); }
    void setCapabilityEnabled(Capability capability, bool enabled) override
    {
        window(&WindowView::setCapabilityEnabled, capability, enabled);
    }
    void usbControllerRead(std::uint16_t version) override
    {
        window(&WindowView::usbControllerRead, version);
    }
    void kindSelected(DeviceKind kind) override { window(&WindowView::kindSelected, kind); }
    void setDeviceLanguageList(bool selectable, bool firstEntry) override
    {
        window(&WindowView::setDeviceLanguageList, selectable, firstEntry);
    }

    // Device page calls go to the page role, null-checked the same way.
    void clearDeviceInfo() override { page(&DeviceView::clearDeviceInfo); }
    void showOfferedVersion(const QString& text) override { page(&DeviceView::showOfferedVersion, text); }
    void showOfferedAsDeviceVersion() override { page(&DeviceView::showOfferedAsDeviceVersion); }
    void showChannelCount(int count) override { page(&DeviceView::showChannelCount, count); }
    void memoryErased() override { page(&DeviceView::memoryErased); }
    void setKindList(DeviceKind kind) override { page(&DeviceView::setKindList, kind); }
    void showIdentification(const Identification& identification) override
    {
        page(&DeviceView::showIdentification, identification);
    }

    // Editor hooks go to the editor role.
    void applyEditor() override { editor(&EditorHooks::applyEditor); }
    void inputTypeChanged() override { editor(&EditorHooks::inputTypeChanged); }

  private:
    // The one place that checks a role for null and calls the member on it; arguments are
    // forwarded, so references such as an Identification reach the role as passed.
    template <typename Role, typename Call, typename... Args>
    static void call(Role* role, Call member, Args&&... args)
    {
        if (role)
            (role->*member)(std::forward<Args>(args)...);
    }
    // Each helper reads its field of m_roles at call time, so a role given later through roles()
    // takes effect on the next call.
    template <typename Call, typename... Args> void progress(Call member, Args&&... args)
    {
        call(m_roles.progress, member, std::forward<Args>(args)...);
    }
    template <typename Call, typename... Args> void tasks(Call member, Args&&... args)
    {
        call(m_roles.tasks, member, std::forward<Args>(args)...);
    }
    template <typename Call, typename... Args> void window(Call member, Args&&... args)
    {
        call(m_roles.window, member, std::forward<Args>(args)...);
    }
    template <typename Call, typename... Args> void page(Call member, Args&&... args)
    {
        call(m_roles.devicePage, member, std::forward<Args>(args)...);
    }
    template <typename Call, typename... Args> void editor(Call member, Args&&... args)
    {
        call(m_roles.editor, member, std::forward<Args>(args)...);
    }

    OperatorRoles m_roles;
};

}  // namespace pravik

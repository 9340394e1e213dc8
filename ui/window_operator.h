// The window's operator: the roles as the window gives them, and the
// progress dialog's own height for what looks at the dialog's parts.
#pragma once

#include "device/role_operator.h"
#include "ui/progress_dialog.h"

#include <QPointer>

namespace pravik {

class WindowOperator final : public RoleOperator {
  public:
    void setDialog(TDialog* dialog) { m_dialog = dialog; }
    // The dialog at this height (TDialog::LabelOnly, WithBar, WithButton).
    void setProgressHeight(int height)
    {
        if (m_dialog)
            m_dialog->setProgressHeight(height);
    }

  private:
    QPointer<TDialog> m_dialog;
};

}  // namespace pravik

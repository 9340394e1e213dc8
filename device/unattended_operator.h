// An operator with nobody in front of it, for tools that run tasks on their
// own (benchmarks, fuzzers): nothing is shown, every question gets the same
// answer, and error messages go to a callback when one is given.
#pragma once

#include "device/operator.h"

#include <functional>
#include <optional>

namespace pravik {

class UnattendedOperator : public Operator {
  public:
    // Without an answer, every question takes its default button.
    std::optional<Answer> answer;
    std::function<void(const QString&)> onError;
    int errors = 0;

    void showError(const QString& text) override
    {
        ++errors;
        if (onError)
            onError(text);
    }
    Answer ask(const QString&, Buttons, Icon, Answer defaultButton) override
    {
        return answer.value_or(defaultButton);
    }
    void setTaskPanel(const QString&) override {}
    void setStatePanel(const QString&) override {}
    void setProgressLabel(const QString&) override {}
    void setProgressVisible(bool) override {}
    void setProgressContent(Content) override {}
    void setProgressRange(int) override {}
    void setProgressValue(int) override {}
    void setCancelEnabled(bool) override {}
    void processEvents() override {}
};

}  // namespace pravik

#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "platform/PlatformExport.h"
#include "platform/msgbox/MessageBoxService.h"

namespace platform {

// A box that was shown, with the answer it was given.
struct ShownMessageBox {
    QString text;
    int style = 0;
    QString title;
    OwnerWindowHandle owner = 0;
    int answer = 0;
    // For a Choose question: its detail and choices (the answer is the index).
    QString detail;
    std::vector<QString> choices;
};

// For tests: logs every box and answers from a queue. When the queue is
// empty a box gets its default button's answer (DefaultAnswer: OK for an OK
// box, Yes for a Yes/No box unless the style names another default button).
class JOTLET_PLATFORM_API ScriptedMessageBoxService final : public IMessageBoxService {
  public:
    int Show(const QString& text, int style, const QString& title,
             OwnerWindowHandle owner) override;
    // Answers with the next queued answer taken as a choice's index, or the
    // default choice when none is queued.
    int Choose(const QString& text, const QString& detail, const std::vector<QString>& choices,
               int defaultChoice, const QString& title, OwnerWindowHandle owner) override;

    // Called as each box is shown, before it is answered: what the user sees
    // behind the box can be looked at then.
    void SetOnShow(std::function<void(const ShownMessageBox&)> onShow) {
        m_onShow = std::move(onShow);
    }
    // Answers the next box that is shown with `answer`, whatever its buttons.
    void QueueAnswer(int answer) { m_answers.push_back(answer); }

    // Every box shown so far, oldest first.
    const std::vector<ShownMessageBox>& Shown() const noexcept { return m_shown; }
    // Answers queued and not yet used.
    std::size_t PendingAnswers() const noexcept { return m_answers.size(); }
    void Clear() {
        m_shown.clear();
        m_answers.clear();
    }

  private:
    // Logs `shown` with the next queued answer, or `fallback` when none is queued.
    int Answer(ShownMessageBox shown, int fallback);

    std::deque<int> m_answers;
    std::function<void(const ShownMessageBox&)> m_onShow;
    std::vector<ShownMessageBox> m_shown;
};

}  // namespace platform

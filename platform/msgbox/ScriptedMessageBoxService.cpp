#include "platform/msgbox/ScriptedMessageBoxService.h"

namespace platform {

int ScriptedMessageBoxService::Show(const QString& text, int style, const QString& title,
                                    OwnerWindowHandle owner) {
    int answer = DefaultAnswer(style);
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    m_shown.push_back(ShownMessageBox{text, style, title, owner, answer});
    return answer;
}

}  // namespace platform

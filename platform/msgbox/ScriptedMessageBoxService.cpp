#include "platform/msgbox/ScriptedMessageBoxService.h"

namespace platform {

int ScriptedMessageBoxService::Show(const QString& text, int style, const QString& title,
                                    OwnerWindowHandle owner) {
    int answer = DefaultAnswer(style);
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    ShownMessageBox shown;
    shown.text = text;
    shown.style = style;
    shown.title = title;
    shown.owner = owner;
    shown.answer = answer;
    if (m_onShow) {
        m_onShow(shown);
    }
    m_shown.push_back(std::move(shown));
    return answer;
}

int ScriptedMessageBoxService::Choose(const QString& text, const QString& detail,
                                      const std::vector<QString>& choices, int defaultChoice,
                                      const QString& title, OwnerWindowHandle owner) {
    int answer = defaultChoice;
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    ShownMessageBox shown;
    shown.text = text;
    shown.title = title;
    shown.owner = owner;
    shown.answer = answer;
    shown.detail = detail;
    shown.choices = choices;
    if (m_onShow) {
        m_onShow(shown);
    }
    m_shown.push_back(std::move(shown));
    return answer;
}

}  // namespace platform

/*
 * Records boxes instead of showing them: Show and Choose each fill in a ShownMessageBox and pass
 * it to Answer with their own default as the fallback, and Answer picks the result and logs the
 * box.
 */
#include "platform/msgbox/ScriptedMessageBoxService.h"

namespace platform {

int ScriptedMessageBoxService::Answer(ShownMessageBox shown, int fallback) {
    shown.answer = fallback;
    if (!m_answers.empty()) {
        shown.answer = m_answers.front();
        m_answers.pop_front();
    }
    // The callback sees the record with its answer already filled in; the box joins Shown() after
    // the callback returns.
    if (m_onShow) {
        m_onShow(shown);
    }
    m_shown.push_back(std::move(shown));
    return m_shown.back().answer;
}

int ScriptedMessageBoxService::Show(const QString& text, int style, const QString& title,
                                    OwnerWindowHandle owner) {
    ShownMessageBox shown;
    shown.text = text;
    shown.style = style;
    shown.title = title;
    shown.owner = owner;
    return Answer(std::move(shown), DefaultAnswer(style));
}

int ScriptedMessageBoxService::Choose(const QString& text, const QString& detail,
                                      const std::vector<QString>& choices, int defaultChoice,
                                      const QString& title, OwnerWindowHandle owner) {
    ShownMessageBox shown;
    shown.text = text;
    shown.title = title;
    shown.owner = owner;
    shown.detail = detail;
    shown.choices = choices;
    return Answer(std::move(shown), defaultChoice);
}

}  // namespace platform

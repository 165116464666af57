/*
 * Works out from a message box style which answers exist, which is the default and what closing
 * the box means, and hands out the service that shows the box. MessageBox() prefers the latest
 * live override to the shared Qt service. The override and the owner resolver are process-wide
 * state, kept without locking.
 */
#include "platform/msgbox/MessageBoxService.h"

#include <utility>

#include "platform/msgbox/QtMessageBoxService.h"

namespace platform {

namespace {

IMessageBoxService* g_messageBoxOverride = nullptr;

// Built on first use, so it is ready even if called during static initialisation.
OwnerWidgetResolver& Resolver() {
    static OwnerWidgetResolver resolver;
    return resolver;
}

}  // namespace

std::vector<int> AnswersOf(int style) {
    using namespace MsgBoxAnswer;
    // The low four bits select the button set; an unknown value gets OK alone.
    switch (style & 0xF) {
        case MsgBoxStyle::vbOKCancel:
            return {vbOK, vbCancel};
        case MsgBoxStyle::vbAbortRetryIgnore:
            return {vbAbort, vbRetry, vbIgnore};
        case MsgBoxStyle::vbYesNoCancel:
            return {vbYes, vbNo, vbCancel};
        case MsgBoxStyle::vbYesNo:
            return {vbYes, vbNo};
        case MsgBoxStyle::vbRetryCancel:
            return {vbRetry, vbCancel};
        default:
            return {vbOK};
    }
}

int DefaultAnswer(int style) {
    const std::vector<int> answers = AnswersOf(style);
    std::size_t index = 0;
    if ((style & MsgBoxStyle::vbDefaultButton3) != 0) {
        index = 2;
    } else if ((style & MsgBoxStyle::vbDefaultButton2) != 0) {
        index = 1;
    }
    // A default button beyond the set falls back to the first: vbYesNo with vbDefaultButton3 gives
    // vbYes.
    return index < answers.size() ? answers[index] : answers.front();
}

int CloseAnswer(int style) {
    const std::vector<int> answers = AnswersOf(style);
    for (int answer : answers) {
        if (answer == MsgBoxAnswer::vbCancel) {
            return answer;
        }
    }
    // Without Cancel, closing counts only if there is a single answer. For vbYesNo the result is
    // 0, meaning that no answer fits.
    return answers.size() == 1 ? answers.front() : 0;
}

void SetOwnerWidgetResolver(OwnerWidgetResolver resolver) {
    Resolver() = std::move(resolver);
}

QWidget* ResolveOwnerWidget(OwnerWindowHandle owner) {
    if (owner == 0) {
        return nullptr;
    }
    return Resolver() ? Resolver()(owner) : WidgetOf(owner);
}

int IMessageBoxService::Choose(const QString& /*text*/, const QString& /*detail*/,
                               const std::vector<QString>& /*choices*/, int defaultChoice,
                               const QString& /*title*/, OwnerWindowHandle /*owner*/) {
    // Services that do not override this ask nothing and take the default.
    return defaultChoice;
}

IMessageBoxService& MessageBox() {
    if (g_messageBoxOverride != nullptr) {
        return *g_messageBoxOverride;
    }
    static QtMessageBoxService qtService;
    return qtService;
}

ScopedMessageBoxOverride::ScopedMessageBoxOverride(IMessageBoxService& service)
    : m_previous(g_messageBoxOverride) {
    g_messageBoxOverride = &service;
}

ScopedMessageBoxOverride::~ScopedMessageBoxOverride() {
    g_messageBoxOverride = m_previous;
}

}  // namespace platform

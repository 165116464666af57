/*
 * Shows message boxes with QMessageBox and turns the clicked button back into a number. Show
 * builds the icon, buttons and closing behaviour from the style number, taking the answers from
 * AnswersOf, DefaultAnswer and CloseAnswer. Choose makes its buttons from captions and returns a
 * position among them. Both look for a QApplication first and, without one, write to standard
 * error and return the default; otherwise they block in exec until the box is done.
 */
#include "platform/msgbox/QtMessageBoxService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <map>

namespace platform {

namespace {

QMessageBox::Icon IconOf(int style) {
    // The icon is a number held in these three bits, not a set of flags: vbExclamation (48) is
    // vbCritical and vbQuestion added together. Style 292 (256 + 32 + 4) leaves 32, the question
    // icon.
    switch (style & 0x70) {
        case MsgBoxStyle::vbCritical:
            return QMessageBox::Critical;
        case MsgBoxStyle::vbQuestion:
            return QMessageBox::Question;
        case MsgBoxStyle::vbExclamation:
            return QMessageBox::Warning;
        case MsgBoxStyle::vbInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButton ButtonOf(int answer) {
    switch (answer) {
        case MsgBoxAnswer::vbCancel:
            return QMessageBox::Cancel;
        case MsgBoxAnswer::vbAbort:
            return QMessageBox::Abort;
        case MsgBoxAnswer::vbRetry:
            return QMessageBox::Retry;
        case MsgBoxAnswer::vbIgnore:
            return QMessageBox::Ignore;
        case MsgBoxAnswer::vbYes:
            return QMessageBox::Yes;
        case MsgBoxAnswer::vbNo:
            return QMessageBox::No;
        default:
            return QMessageBox::Ok;
    }
}

// A box that only a button closes when it must be answered: Escape and the
// window's close request do nothing.
class AnsweredBox final : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;
    bool mustAnswer = false;

    void reject() override {
        if (!mustAnswer) {
            QMessageBox::reject();
        }
    }

  protected:
    // QMessageBox picks an escape button by itself when a single button has the No role, as in a
    // Yes/No box, and Escape would then answer No. Swallowing the key here prevents that.
    void keyPressEvent(QKeyEvent* event) override {
        if (mustAnswer && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    // A close request is refused while no button has been clicked; after a click it passes
    // through.
    void closeEvent(QCloseEvent* event) override {
        if (mustAnswer && clickedButton() == nullptr) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

}  // namespace

int QtMessageBoxService::Show(const QString& text, int style, const QString& title,
                              OwnerWindowHandle owner) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(title), qUtf8Printable(text));
        return DefaultAnswer(style);
    }

    // Reports join their lines with CR LF; a label breaks lines at LF alone.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    AnsweredBox box(ResolveOwnerWidget(owner));
    // CloseAnswer gives 0 for Yes/No (4), so that box must be answered; for OK/Cancel (1) it gives
    // 2 and the box may be closed.
    box.mustAnswer = CloseAnswer(style) == 0;
    if (box.mustAnswer) {
        box.setWindowFlags((box.windowFlags() | Qt::CustomizeWindowHint) &
                           ~Qt::WindowCloseButtonHint);
    }
    box.setIcon(IconOf(style));
    box.setWindowTitle(title.isEmpty() ? QCoreApplication::applicationName() : title);
    box.setText(shown);
    box.setTextFormat(Qt::PlainText);

    std::map<QAbstractButton*, int> answerOf;
    for (int answer : AnswersOf(style)) {
        QPushButton* button = box.addButton(ButtonOf(answer));
        answerOf[button] = answer;
        if (answer == DefaultAnswer(style)) {
            box.setDefaultButton(button);
        }
        if (answer == CloseAnswer(style)) {
            box.setEscapeButton(button);
        }
    }
    if (box.mustAnswer) {
        // Not even the one button QMessageBox would take for Escape itself.
        box.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
    }
    box.exec();
    // clickedButton() is null when the box ended without a click; the lookup then finds nothing
    // and the fallback below decides.
    const auto found = answerOf.find(box.clickedButton());
    if (found != answerOf.end()) {
        return found->second;
    }
    return box.mustAnswer ? DefaultAnswer(style) : CloseAnswer(style);
}

int QtMessageBoxService::Choose(const QString& text, const QString& detail,
                                const std::vector<QString>& choices, int defaultChoice,
                                const QString& title, OwnerWindowHandle owner) {
    const QString caption = title.isEmpty() ? QCoreApplication::applicationName() : title;
    // An empty list must also end here: the clamp below would get an upper bound of -1, and there
    // would be no button to make the default. defaultChoice is returned as it came.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr || choices.empty()) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
        return defaultChoice;
    }
    QMessageBox box(ResolveOwnerWidget(owner));
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(detail);
    std::vector<QPushButton*> buttons;
    for (const QString& choice : choices) {
        buttons.push_back(box.addButton(choice, QMessageBox::ActionRole));
    }
    // With three choices a defaultChoice of 5 becomes 2 and -1 becomes 0, so buttons[fallback]
    // exists.
    const auto fallback = static_cast<std::size_t>(
        std::clamp(defaultChoice, 0, static_cast<int>(choices.size()) - 1));
    box.setDefaultButton(buttons[fallback]);
    box.setEscapeButton(buttons[fallback]);
    box.exec();
    const auto clicked = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return clicked == buttons.end() ? static_cast<int>(fallback)
                                    : static_cast<int>(clicked - buttons.begin());
}

}  // namespace platform

/*
 * Adapts the notes editor to IFindTarget by forwarding each operation to the RichTextBox. The
 * forwarding methods reach the editor through Require, which checks on every call that it still
 * exists. The target does not own the editor and holds no search state of its own.
 */
#include "find/FindTarget.h"

#include "base/RuntimeError.h"
#include "platform/editor/RichTextBox.h"

namespace find {

RichTextBoxFindTarget::RichTextBoxFindTarget(platform::RichTextBox& editor) : m_editor(&editor) {}

platform::RichTextBox& RichTextBoxFindTarget::Require() const {
    // QPointer turns null by itself when the editor is destroyed, so a dangling pointer is never
    // dereferenced here.
    if (m_editor.isNull()) {
        throw base::RuntimeError(91, "Object variable or With block variable not set");
    }
    return *m_editor;
}

int RichTextBoxFindTarget::TextLength() const {
    return Require().TextLength();
}

int RichTextBoxFindTarget::SelStart() const {
    return Require().SelStart();
}

void RichTextBoxFindTarget::SetSelStart(int start) {
    Require().SetSelStart(start);
}

int RichTextBoxFindTarget::SelLength() const {
    return Require().SelLength();
}

void RichTextBoxFindTarget::SetSelLength(int length) {
    Require().SetSelLength(length);
}

QString RichTextBoxFindTarget::SelText() const {
    return Require().SelText();
}

void RichTextBoxFindTarget::ReplaceSelection(const QString& text) {
    Require().SetSelText(text);
}

int RichTextBoxFindTarget::Find(const QString& pattern, int start, int end, int flags) {
    return Require().Find(pattern, start, end, flags);
}

std::vector<int> RichTextBoxFindTarget::FindAll(const QString& pattern, int flags) const {
    // The 0 is the start position: the whole text is searched, wherever the caret stands.
    return Require().FindAll(pattern, 0, flags);
}

void RichTextBoxFindTarget::ReplaceAt(const std::vector<int>& starts, int length,
                                      const QString& text) {
    Require().ReplaceAt(starts, length, text);
}

}  // namespace find

/*
 * Implements a rich-text editing widget on top of QTextEdit, with RTF and plain-text input and
 * output, selection formatting, search, clipboard, files and printing. New content is built in a
 * separate QTextDocument and swapped in by ReplaceDocument, while edits go through cursors on the
 * shown document. Each contentsChange patches the cached plain and case-folded texts that search
 * reads; the textChanged that follows raises Change. m_quiet holds both notifications back while a
 * document is swapped. Pictures are named document resources, and copy and paste give them fresh
 * names.
 */
#include "RichTextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>
#include <vector>

#include "base/RuntimeError.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/editor/TextSearch.h"
#include "platform/picture/PictureLoader.h"
#include "rtf/core/RtfToText.h"
#include "rtf/qt/PictureImage.h"
#include "rtf/qt/RtfReader.h"
#include "rtf/qt/RtfWriter.h"
#include "rtf/qt/RtfWriterCodePage.h"

namespace platform {
namespace {

// Codes passed to base::RuntimeError, by which a caller can tell the failures apart.
constexpr std::int32_t kInvalidPropertyValue = 380;
constexpr std::int32_t kFileNotFound = 53;
constexpr std::int32_t kFileAccessError = 75;
constexpr std::int32_t kPrinterError = 482;
constexpr float kMaxFontPoints = 1638.0f;
// Printer pixels a line must reach into a page to be drawn on it.
constexpr double kPageEdge = 0.5;

// The order is the priority: RtfOf takes the first of these formats that the source offers.
const char* const kRtfMimeTypes[] = {"text/rtf", "application/rtf", "text/richtext"};

// Being noreturn, it may end a switch or an else branch without the code after it running with an
// unset value.
[[noreturn]] void ThrowInvalidValue(const char* property) {
    throw base::RuntimeError(kInvalidPropertyValue,
                             std::string("Invalid property value for ") + property);
}

// Plain-text form of document text, as QTextDocument::toPlainText gives it:
// paragraph and line separators and frame marks become "\n".
QString ToPlain(QString text) {
    // Replaces one character by one, so positions and lengths stay those of the document.
    // OnContentsChange uses the same mapping for its patches, and the two must stay alike.
    for (QChar& c : text) {
        switch (c.unicode()) {
            case 0x2029:
            case 0x2028:
            case 0xFDD0:
            case 0xFDD1:
                c = u'\n';
                break;
            case 0x00A0:
                c = u' ';
                break;
            default:
                break;
        }
    }
    return text;
}

QString NormalizeLineBreaks(QString text) {
    if (text.contains(u'\r')) {
        // The pairs go first; the other way round each "\r\n" would turn into two line breaks.
        // "a\r\nb\rc" becomes "a\nb\nc".
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
    }
    return text;
}

// LoadFile needs this as well: UTF-16 text is full of zero bytes, which without a mark are taken
// as a sign of binary data.
bool IsUtf16WithMark(const QByteArray& bytes) {
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

// Text files: a byte-order mark decides; otherwise UTF-8 when the bytes are
// valid UTF-8, else Windows cp1252.
QString DecodeTextFile(const QByteArray& bytes) {
    if (IsUtf16WithMark(bytes) || bytes.startsWith("\xEF\xBB\xBF")) {
        // The encoding is looked up from the data rather than assumed, as a little-endian UTF-32
        // mark begins with the same two bytes as the UTF-16 one. The decoder drops the mark from
        // the text.
        auto encoding = QStringConverter::encodingForData(bytes);
        QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
        return decoder.decode(bytes);
    }
    // Stateless makes an incomplete sequence at the end an error instead of something kept for a
    // next call. A file ending in the lone byte E9 thus falls through to cp1252 and ends in "é".
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    text.clear();
    text.reserve(bytes.size());
    for (char b : bytes) {
        // The cast to unsigned char keeps bytes above 0x7F from becoming negative where char is
        // signed.
        text.append(QChar(rtf::Cp1252ToUnicode(static_cast<unsigned char>(b))));
    }
    return text;
}

// The counter is shared by all editors of the process and is atomic, so two calls do not get the
// same name. The first name is "jotletimg:1".
QString UniqueImageName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("jotletimg:%1").arg(++counter);
}

// A stretch of text that shows a picture. One fragment can hold several equal pictures in a row,
// hence the length.
struct ImageRun {
    int position;
    int length;
    QTextImageFormat format;
};

// Collects the runs into a vector, so that a caller can change formats afterwards without
// disturbing the block iterators used here.
std::vector<ImageRun> ImageRuns(const QTextDocument& doc) {
    std::vector<ImageRun> runs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat()) {
                runs.push_back({fragment.position(), fragment.length(),
                                fragment.charFormat().toImageFormat()});
            }
        }
    }
    return runs;
}

// Gives every picture of `doc` the image it shows from `source` as a
// resource of its own, under a name no other document uses, so that the text
// can move into another document without its pictures changing.
void AdoptPictures(QTextDocument& doc, const QTextDocument& source, QTextDocument& target) {
    // Paste reads the images from the pasted document and stores them in the editor's; copy reads
    // them from the editor's and stores them in the copy. Setting a format changes no characters,
    // so the positions of the later runs stay right.
    QTextCursor cursor(&doc);
    for (ImageRun& run : ImageRuns(doc)) {
        const QImage image = rtf::DocumentImage(source, run.format.name());
        // A picture whose image cannot be found keeps its old name and format.
        if (image.isNull()) {
            continue;
        }
        const QString name = UniqueImageName();
        target.addResource(QTextDocument::ImageResource, QUrl(name), image);
        run.format.setName(name);
        cursor.setPosition(run.position);
        cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(run.format);
    }
}

}  // namespace

// The inner editor: takes RTF and images from the clipboard and gives RTF
// with the pictures' data, so pictures survive a copy between notes.
class NoteTextEdit : public QTextEdit {
  public:
    explicit NoteTextEdit(QWidget* parent) : QTextEdit(parent) {}

    bool undoKeysInMenu = true;
    // Runs after the text has been painted, with the area being repainted. An empty function means
    // that nothing is drawn on top.
    std::function<void(QPainter&, const QRect&)> overlay;

    // QTextEdit's own menu; the undo and redo entries without their keys
    // unless they are shown.
    QMenu* StandardMenu(const QPoint& viewportPos) {
        // The caller owns the returned menu.
        QMenu* menu = createStandardContextMenu(viewport()->mapTo(this, viewportPos));
        if (!undoKeysInMenu) {
            for (QAction* action : menu->actions()) {
                // The entries are recognised by object name because their texts are translated.
                // "&Undo", a tab and "Ctrl+Z" is cut at the tab and leaves "&Undo".
                const QString name = action->objectName();
                if (name == QLatin1String("edit-undo") || name == QLatin1String("edit-redo")) {
                    action->setText(action->text().section(QLatin1Char('\t'), 0, 0));
                    action->setShortcut(QKeySequence());
                }
            }
        }
        return menu;
    }

    // Opens the protected QTextEdit method to RichTextBox. The caller owns the result.
    QMimeData* SelectionMimeData() const { return createMimeDataFromSelection(); }
    void PasteFrom(const QMimeData& source) {
        // The read-only test is made here because the RTF and image branches of insertFromMimeData
        // change the document without asking.
        if (!isReadOnly() && canInsertFromMimeData(&source)) {
            insertFromMimeData(&source);
            ensureCursorVisible();
        }
    }

    void InsertImage(const QImage& image) {
        const QString name = UniqueImageName();
        // The image is stored before the text refers to it, so that the layout finds it under its
        // name when it sizes the new character.
        document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat format;
        format.setName(name);
        QTextCursor cursor = textCursor();
        // Makes removing the selection and inserting the picture one undo step.
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        cursor.insertImage(format);
        cursor.endEditBlock();
        setTextCursor(cursor);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QTextEdit::paintEvent(event);
        if (overlay) {
            // Opened after the base class has finished, as a widget can have just one active
            // painter at a time.
            QPainter painter(viewport());
            overlay(painter, event->rect());
        }
    }

    void keyPressEvent(QKeyEvent* event) override {
        // Insert alone toggles overwriting. With a modifier, as in Shift+Insert for paste, the key
        // goes on to QTextEdit.
        if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
            setOverwriteMode(!overwriteMode());
            event->accept();
            return;
        }
        QTextEdit::keyPressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = StandardMenu(event->pos());
        // popup() returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

    // Without the RTF and image tests QTextEdit would refuse a source that offers nothing else,
    // and insertFromMimeData would not be reached.
    bool canInsertFromMimeData(const QMimeData* source) const override {
        return source->hasImage() || RtfOf(source).has_value() ||
               QTextEdit::canInsertFromMimeData(source);
    }

    void insertFromMimeData(const QMimeData* source) override {
        // RTF comes before the image, so a source that offers both keeps its text. It is read into
        // a scratch document whose pictures are stored in the editor's document under new names
        // before the fragment goes in, so they cannot collide with names already used there.
        if (const std::optional<QByteArray> rtf = RtfOf(source)) {
            QTextDocument pasted;
            pasted.setDefaultFont(document()->defaultFont());
            rtf::ReadRtfIntoDocument(std::string_view(rtf->constData(), rtf->size()), pasted);
            AdoptPictures(pasted, pasted, *document());
            QTextCursor cursor = textCursor();
            cursor.insertFragment(QTextDocumentFragment(&pasted));
            setTextCursor(cursor);
            return;
        }
        if (source->hasImage()) {
            const QImage image = qvariant_cast<QImage>(source->imageData());
            // An image that cannot be converted to a QImage falls through to QTextEdit's own
            // handling.
            if (!image.isNull()) {
                InsertImage(image);
                return;
            }
        }
        QTextEdit::insertFromMimeData(source);
    }

    QMimeData* createMimeDataFromSelection() const override {
        // Offers the selection as plain text, HTML and RTF. The RTF writer takes a whole document,
        // so the selection is first put into one of its own. A fragment carries just the names of
        // its pictures, which is why their images are fetched from the editor's document.
        const QTextCursor cursor = textCursor();
        if (!cursor.hasSelection()) {
            return QTextEdit::createMimeDataFromSelection();
        }
        const QTextDocumentFragment selection = cursor.selection();
        QTextDocument copy;
        copy.setDefaultFont(document()->defaultFont());
        QTextCursor(&copy).insertFragment(selection);
        AdoptPictures(copy, *document(), copy);
        auto* mime = new QMimeData;
        mime->setText(ToPlain(cursor.selectedText()));
        mime->setHtml(selection.toHtml());
        mime->setData(QStringLiteral("text/rtf"),
                      QByteArray::fromStdString(rtf::WriteRtfFromDocument(copy)));
        return mime;
    }

  private:
    static std::optional<QByteArray> RtfOf(const QMimeData* source) {
        // An optional tells a source without RTF from one whose RTF is empty.
        for (const char* type : kRtfMimeTypes) {
            if (source->hasFormat(QLatin1String(type))) {
                return source->data(QLatin1String(type));
            }
        }
        return std::nullopt;
    }
};

RichTextBox::RichTextBox(QWidget* parent) : QWidget(parent) {
    EnableMetafilePictures();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_edit = new NoteTextEdit(this);
    m_edit->setAcceptRichText(true);
    layout->addWidget(m_edit);
    // Focus given to the outer widget lands in the inner editor.
    setFocusProxy(m_edit);

    connect(m_edit, &QTextEdit::textChanged, this, &RichTextBox::OnContentsChanged);
    connect(m_edit, &QTextEdit::cursorPositionChanged, this, &RichTextBox::OnCursorMaybeMoved);
    connect(m_edit, &QTextEdit::selectionChanged, this, &RichTextBox::OnCursorMaybeMoved);

    // The signals are already connected, and the first empty document is not a change to report.
    // ReplaceDocument puts m_quiet back to the value it found, so it stays true until the line
    // after the call.
    m_quiet = true;
    ReplaceDocument(NewDocument());
    m_quiet = false;
}

RichTextBox::~RichTextBox() = default;

// Makes an empty document that takes over the font and margin of the shown one, or the editor's
// font the first time. Undo stays off while it is filled; ReplaceDocument turns it on.
QTextDocument* RichTextBox::NewDocument() {
    auto* doc = new QTextDocument(this);
    if (m_doc != nullptr) {
        doc->setDefaultFont(m_doc->defaultFont());
        doc->setDocumentMargin(m_doc->documentMargin());
    } else {
        doc->setDefaultFont(m_edit->font());
    }
    doc->setUndoRedoEnabled(false);
    return doc;
}

// Shows a document built off screen: one layout of the finished content
// instead of one per insertion, and no undo history of the build.
void RichTextBox::ReplaceDocument(QTextDocument* doc) {
    // The old document is a child of this widget and not of the editor, so setDocument does not
    // free it and it is deleted below.
    QTextDocument* old = m_doc;
    const bool wasQuiet = m_quiet;
    m_quiet = true;
    // Turned on after the content is in place, so the first undo cannot take the loaded text away.
    doc->setUndoRedoEnabled(true);
    m_doc = doc;
    m_edit->setDocument(doc);
    connect(doc, &QTextDocument::contentsChange, this, &RichTextBox::OnContentsChange);
    // QTextEdit keeps the typing format of the caret across documents; the
    // new content starts with its own format at its start, not the old
    // note's last one.
    m_edit->setCurrentCharFormat(QTextCursor(doc).charFormat());
    // A swap sends no contentsChange for the difference between the two documents, so both caches
    // are dropped by hand.
    m_plainTextValid = false;
    m_foldedTextValid = false;
    // Sent while the old document still exists, so that a listener can let go of cursors or
    // pointers into it before the delete.
    emit DocumentReplaced();
    delete old;
    // Restored, not set to false, because the caller may itself be in a quiet stretch, as the
    // constructor is.
    m_quiet = wasQuiet;
    if (!m_quiet) {
        emit Change();
    }
    // The caret signals raised during the swap were ignored, so the selection is compared once
    // more here.
    OnCursorMaybeMoved();
}

// Patches the cached texts with what Qt reports, so that typing into a long note does not cost a
// full toPlainText. m_changeSeen tells OnContentsChanged, which runs next, that the caches have
// been dealt with.
void RichTextBox::OnContentsChange(int position, int charsRemoved, int charsAdded) {
    m_changeSeen = true;
    // Past this many characters reading the whole text again costs no more.
    constexpr int kMostPatched = 1 << 16;
    const auto size = m_plainText.size();
    // Qt may report counts that do not fit the text, for instance by including the final paragraph
    // end. The sum must match: 10 cached characters with 2 removed and 5 added need a TextLength()
    // of 13. Otherwise both caches are dropped and read again when next needed.
    if (!m_plainTextValid || position < 0 || charsRemoved < 0 || charsAdded < 0 ||
        charsAdded > kMostPatched || position + charsRemoved > size ||
        size - charsRemoved + charsAdded != TextLength()) {
        m_plainTextValid = false;
        m_foldedTextValid = false;
        return;
    }
    // The characters as toPlainText gives them: frame marks and paragraph and
    // line separators as line breaks, no-break spaces as spaces.
    QString piece(charsAdded, Qt::Uninitialized);
    for (int i = 0; i < charsAdded; ++i) {
        QChar c = m_doc->characterAt(position + i);
        // The same mapping as in ToPlain; if they differed, a patched cache would no longer equal
        // a freshly read one.
        switch (c.unicode()) {
            case 0xfdd0:
            case 0xfdd1:
            case QChar::ParagraphSeparator:
            case QChar::LineSeparator:
                c = QLatin1Char('\n');
                break;
            case QChar::Nbsp:
                c = QLatin1Char(' ');
                break;
            default:
                break;
        }
        piece[i] = c;
    }
    m_plainText.replace(position, charsRemoved, piece);
    if (m_foldedTextValid) {
        // Uses the same position and count as the plain text, so FoldCase has to give exactly one
        // character for each it gets. Search results found in the folded text are positions in the
        // document.
        m_foldedText.replace(position, charsRemoved, FoldCase(piece));
    }
}

void RichTextBox::OnContentsChanged() {
    // While m_lookOnly is set the signal is swallowed: the caches are left as they are and Change
    // is not raised.
    if (m_lookOnly) {
        m_changeSeen = false;
        return;
    }
    // A textChanged without a preceding contentsChange says nothing about what changed, so the
    // cached texts are dropped.
    if (!m_changeSeen) {
        m_plainTextValid = false;
        m_foldedTextValid = false;
    }
    m_changeSeen = false;
    if (!m_quiet) {
        emit Change();
    }
}

// One movement of the caret can raise both cursorPositionChanged and selectionChanged. Comparing
// anchor and position with the last reported pair turns them into a single SelChange.
void RichTextBox::OnCursorMaybeMoved() {
    if (m_quiet) {
        return;  // compared again once the quiet write is done
    }
    const QTextCursor cursor = m_edit->textCursor();
    if (cursor.anchor() == m_lastAnchor && cursor.position() == m_lastPosition) {
        return;
    }
    // Stored before the signal, so a handler that moves the caret itself is compared with the new
    // state.
    m_lastAnchor = cursor.anchor();
    m_lastPosition = cursor.position();
    emit SelChange();
}

// Reads the whole document just when the cache is stale; otherwise the answer is the patched copy.
QString RichTextBox::Text() const {
    if (!m_plainTextValid) {
        m_plainText = m_doc->toPlainText();
        m_plainTextValid = true;
    }
    return m_plainText;
}

int RichTextBox::TextLength() const {
    // characterCount() includes the paragraph end that closes each document, so an empty one
    // counts 1 and has length 0.
    return m_doc->characterCount() - 1;
}

void RichTextBox::SetText(const QString& text) {
    QTextDocument* doc = NewDocument();
    doc->setPlainText(NormalizeLineBreaks(text));
    // Cleared before the swap, because the signals sent by ReplaceDocument may lead a listener to
    // ask for LoadProblem.
    m_loadProblem.clear();
    ReplaceDocument(doc);
}

std::string RichTextBox::TextRTF() const {
    return rtf::WriteRtfFromDocument(*m_doc);
}

// Input that does not look like RTF is taken as UTF-8 plain text. The message of the reader is
// kept just when text was lost.
void RichTextBox::SetTextRTF(std::string_view rtfOrText) {
    QTextDocument* doc = NewDocument();
    m_loadProblem.clear();
    if (rtf::LooksLikeRtf(rtfOrText)) {
        const rtf::ReadResult read = rtf::ReadRtfIntoDocument(rtfOrText, *doc);
        if (read.lostText) {
            m_loadProblem = QString::fromStdString(read.message);
        }
    } else {
        doc->setPlainText(NormalizeLineBreaks(
            QString::fromUtf8(rtfOrText.data(), static_cast<qsizetype>(rtfOrText.size()))));
    }
    ReplaceDocument(doc);
}

// Adds a bold heading and a note at the end of the shown document as one undo step. Unlike the
// setters it edits in place, so the undo history and the existing text stay.
void RichTextBox::AppendRTF(const QString& heading, std::string_view rtfOrText) {
    QTextDocument other;
    other.setDefaultFont(m_doc->defaultFont());
    if (rtf::LooksLikeRtf(rtfOrText)) {
        rtf::ReadRtfIntoDocument(rtfOrText, other);
    } else {
        other.setPlainText(NormalizeLineBreaks(
            QString::fromUtf8(rtfOrText.data(), static_cast<qsizetype>(rtfOrText.size()))));
    }
    QTextCursor cursor(m_doc);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    // In an empty document the heading goes into the paragraph that is already there, which avoids
    // a blank first line.
    const bool empty = m_doc->isEmpty();
    if (!empty) {
        cursor.insertBlock(cursor.blockFormat(), QTextCharFormat());
    }
    const int headingAt = cursor.position();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(heading, bold);
    // The empty character format keeps the heading's bold from running on into the paragraph after
    // it.
    cursor.insertBlock(cursor.blockFormat(), QTextCharFormat());
    cursor.insertFragment(QTextDocumentFragment(&other));
    cursor.endEditBlock();
    // The caret goes after the added note, in its format, and the heading
    // is scrolled into view.
    QTextCursor atHeading(m_doc);
    atHeading.setPosition(headingAt);
    m_edit->setTextCursor(atHeading);
    m_edit->ensureCursorVisible();
    m_edit->moveCursor(QTextCursor::End);
}

const QString& RichTextBox::LoadProblem() const {
    return m_loadProblem;
}

int RichTextBox::SelStart() const {
    return m_edit->textCursor().selectionStart();
}

// Moves the caret and drops the selection, so a caller that wants a range sets the start first and
// the length second. A start past the end is moved to the end.
void RichTextBox::SetSelStart(int start) {
    if (start < 0) {
        ThrowInvalidValue("SelStart");
    }
    QTextCursor cursor = m_edit->textCursor();
    cursor.setPosition(std::min(start, TextLength()));
    m_edit->setTextCursor(cursor);
}

int RichTextBox::SelLength() const {
    const QTextCursor cursor = m_edit->textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void RichTextBox::SetSelLength(int length) {
    if (length < 0) {
        ThrowInvalidValue("SelLength");
    }
    QTextCursor cursor = m_edit->textCursor();
    const int start = cursor.selectionStart();
    // Added as long long, since start + length can exceed an int. With a start of 10, the largest
    // int as length and a text of 50 characters, the end becomes 50.
    const int end =
        static_cast<int>(std::min<long long>(static_cast<long long>(start) + length, TextLength()));
    // The anchor goes to the start and the caret to the end, whichever way the old selection ran.
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    m_edit->setTextCursor(cursor);
}

QString RichTextBox::SelText() const {
    // selectedText() marks paragraph ends with U+2029, which ToPlain turns into line breaks.
    return ToPlain(m_edit->textCursor().selectedText());
}

namespace {

// The format text typed over the character at `position` takes: that
// character's own, or for a picture (or another object) the paragraph's.
QTextCharFormat FormatForReplacing(QTextDocument* doc, int position) {
    QTextCursor probe(doc);
    // A cursor reports the format of the character before it, so the probe stands one past the
    // character asked about: for position 2 it stands at 3.
    probe.setPosition(position + 1);
    if (probe.atBlockStart()) {
        probe.setPosition(position);  // a paragraph end: the format before it
    }
    QTextCharFormat format = probe.charFormat();
    // Text that took over a picture's format would itself be treated as an object, so the
    // paragraph's character format is used, without its object type.
    if (format.isImageFormat() || format.objectType() != QTextFormat::NoObject) {
        format = probe.block().charFormat();
        format.clearProperty(QTextFormat::ObjectType);
    }
    return format;
}

}  // namespace

void RichTextBox::SetSelText(const QString& text) {
    QTextCursor cursor = m_edit->textCursor();
    if (cursor.hasSelection()) {
        // The format is read before the selection is replaced, so the new text looks like the
        // first character it replaces. Without a selection the text takes the cursor's present
        // format.
        cursor.insertText(NormalizeLineBreaks(text),
                          FormatForReplacing(m_doc, cursor.selectionStart()));
    } else {
        cursor.insertText(NormalizeLineBreaks(text));
    }
    m_edit->setTextCursor(cursor);
}

// The starts are positions in the text as it was before the call, in ascending order and without
// overlaps. With starts 2 and 10, a length of 3 and 5 new characters, each replacement adds 2, so
// the second one is made at 12.
void RichTextBox::ReplaceAt(const std::vector<int>& starts, int length, const QString& text) {
    if (starts.empty()) {
        return;
    }
    const QString inserted = NormalizeLineBreaks(text);
    const qsizetype growth = inserted.size() - length;
    QTextCursor cursor(m_doc);
    // One edit block makes all replacements a single undo step.
    cursor.beginEditBlock();
    qsizetype shift = 0;  // what the replacements before this one added
    for (int start : starts) {
        const int at = static_cast<int>(start + shift);
        // Read for each place before its text is replaced, so every match keeps the look it had.
        const QTextCharFormat format = FormatForReplacing(m_doc, at);
        cursor.setPosition(at);
        cursor.setPosition(at + length, QTextCursor::KeepAnchor);
        cursor.insertText(inserted, format);
        shift += growth;
    }
    cursor.endEditBlock();
}

// Gives the value that getter finds throughout the selection, or nullopt as soon as two fragments
// differ. Without a selection it is the value for text typed at the caret. The SelXxx readers
// below pass in the property they want.
template <typename T, typename Getter>
std::optional<T> RichTextBox::UniformCharFormat(Getter getter) const {
    const QTextCursor cursor = m_edit->textCursor();
    if (!cursor.hasSelection()) {
        return getter(cursor.charFormat());
    }
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    std::optional<T> value;
    for (QTextBlock block = m_doc->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Skips fragments that end at or before the selection. For a selection from 5 to 9, a
            // fragment of 5 characters at 0 is left out.
            if (!fragment.isValid() || fragment.position() + fragment.length() <= start) {
                continue;
            }
            if (fragment.position() >= end) {
                // Leaves just the inner loop; the outer one ends by itself, since the next
                // paragraph starts past the end.
                break;
            }
            const T current = getter(fragment.charFormat());
            if (!value) {
                value = current;
            } else if (!(*value == current)) {
                return std::nullopt;
            }
        }
    }
    if (!value) {
        return getter(cursor.charFormat());  // only paragraph ends selected
    }
    return value;
}

void RichTextBox::MergeCharFormat(const QTextCharFormat& format) {
    // Changes the properties that are set in format and keeps the rest, so each setter passes a
    // format holding one property. Without a selection it changes the format for typing.
    m_edit->mergeCurrentCharFormat(format);
}

std::optional<bool> RichTextBox::SelBold() const {
    return UniformCharFormat<bool>(
        [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::DemiBold; });
}

void RichTextBox::SetSelBold(bool bold) {
    QTextCharFormat f;
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    MergeCharFormat(f);
}

std::optional<bool> RichTextBox::SelItalic() const {
    return UniformCharFormat<bool>([](const QTextCharFormat& f) { return f.fontItalic(); });
}

void RichTextBox::SetSelItalic(bool italic) {
    QTextCharFormat f;
    f.setFontItalic(italic);
    MergeCharFormat(f);
}

std::optional<bool> RichTextBox::SelUnderline() const {
    return UniformCharFormat<bool>([](const QTextCharFormat& f) {
        // Any line style counts, also a wavy or dotted one, while the setter writes a single line.
        return f.underlineStyle() != QTextCharFormat::NoUnderline;
    });
}

void RichTextBox::SetSelUnderline(bool underline) {
    QTextCharFormat f;
    f.setFontUnderline(underline);
    MergeCharFormat(f);
}

std::optional<bool> RichTextBox::SelStrikeThru() const {
    return UniformCharFormat<bool>([](const QTextCharFormat& f) { return f.fontStrikeOut(); });
}

void RichTextBox::SetSelStrikeThru(bool strikeThru) {
    QTextCharFormat f;
    f.setFontStrikeOut(strikeThru);
    MergeCharFormat(f);
}

std::optional<QString> RichTextBox::SelFontName() const {
    // Text without a font family of its own shows in the document's default font, so that name is
    // reported for it.
    const QString fallback = m_doc->defaultFont().family();
    return UniformCharFormat<QString>([&fallback](const QTextCharFormat& f) {
        const QStringList families = f.fontFamilies().toStringList();
        return families.isEmpty() || families.front().isEmpty() ? fallback : families.front();
    });
}

void RichTextBox::SetSelFontName(const QString& name) {
    // A name of nothing but spaces is refused; any other is stored as given.
    if (name.trimmed().isEmpty()) {
        ThrowInvalidValue("SelFontName");
    }
    QTextCharFormat f;
    f.setFontFamilies({name});
    MergeCharFormat(f);
}

std::optional<float> RichTextBox::SelFontSize() const {
    const QFont font = m_doc->defaultFont();
    // A font set in pixels has no point size. At 96 pixels and 72 points to the inch the factor is
    // 0.75, so 16 pixels count as 12 points.
    const double fallback = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    return UniformCharFormat<float>([fallback](const QTextCharFormat& f) {
        return static_cast<float>(f.fontPointSize() > 0 ? f.fontPointSize() : fallback);
    });
}

void RichTextBox::SetSelFontSize(float points) {
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well. The upper limit itself is allowed.
    if (!(points > 0.0f && points <= kMaxFontPoints)) {
        ThrowInvalidValue("SelFontSize");
    }
    QTextCharFormat f;
    f.setFontPointSize(points);
    MergeCharFormat(f);
}

std::optional<QColor> RichTextBox::SelColor() const {
    const QColor fallback = m_edit->palette().color(QPalette::Text);
    // Compares colours without their transparency, since rgb() gives an opaque value. Text without
    // a foreground of its own counts as having the palette's text colour, so it can match text
    // that was given that colour.
    const auto rgb = UniformCharFormat<QRgb>([&fallback](const QTextCharFormat& f) {
        const bool own =
            f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush;
        return (own ? f.foreground().color() : fallback).rgb();
    });
    if (!rgb) {
        return std::nullopt;
    }
    return QColor::fromRgb(*rgb);
}

void RichTextBox::SetSelColor(const QColor& color) {
    if (!color.isValid()) {
        ThrowInvalidValue("SelColor");
    }
    QTextCharFormat f;
    f.setForeground(color);
    MergeCharFormat(f);
}

namespace {

// Justified text has no constant of its own and gives -1, which SelAlignment turns into nullopt.
// With no horizontal flag set the answer is left.
int AlignmentOf(const QTextBlockFormat& f) {
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignJustify) {
        return -1;
    }
    if (a & Qt::AlignHCenter) {
        return RichTextBox::AlignCenter;
    }
    if (a & (Qt::AlignRight | Qt::AlignTrailing)) {
        return RichTextBox::AlignRight;
    }
    return RichTextBox::AlignLeft;
}

// The paragraphs a selection touches: a selection that ends at the very start
// of a paragraph does not reach into it.
std::pair<QTextBlock, QTextBlock> SelectedBlocks(const QTextDocument& doc,
                                                 const QTextCursor& cursor) {
    const QTextBlock first = doc.findBlock(cursor.selectionStart());
    QTextBlock last = doc.findBlock(cursor.selectionEnd());
    // With paragraphs starting at 0 and 6, a selection from 0 to 6 covers just the first. The test
    // for a selection keeps a bare caret at 6 in the second paragraph.
    if (cursor.hasSelection() && last != first && last.position() == cursor.selectionEnd()) {
        last = last.previous();
    }
    return {first, last};
}

}  // namespace

// A nullopt stands for mixed paragraphs as well as for paragraphs that are all justified.
std::optional<int> RichTextBox::SelAlignment() const {
    const auto [first, last] = SelectedBlocks(*m_doc, m_edit->textCursor());
    const int value = AlignmentOf(first.blockFormat());
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (AlignmentOf(block.blockFormat()) != value) {
            return std::nullopt;
        }
        // Tested after the comparison, so the last paragraph is included.
        if (block == last) {
            break;
        }
    }
    if (value < 0) {
        return std::nullopt;
    }
    return value;
}

void RichTextBox::SetSelAlignment(int alignment) {
    Qt::Alignment qt;
    switch (alignment) {
        case AlignLeft:
            // AlignAbsolute keeps left and right as they are in right-to-left paragraphs, where Qt
            // would otherwise swap them.
            qt = Qt::AlignLeft | Qt::AlignAbsolute;
            break;
        case AlignRight:
            qt = Qt::AlignRight | Qt::AlignAbsolute;
            break;
        case AlignCenter:
            qt = Qt::AlignHCenter;
            break;
        default:
            // Throws before the document is touched, so a bad value changes nothing.
            ThrowInvalidValue("SelAlignment");
    }
    const auto [first, last] = SelectedBlocks(*m_doc, m_edit->textCursor());
    QTextBlockFormat format;
    format.setAlignment(qt);
    QTextCursor cursor(m_doc);
    cursor.beginEditBlock();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        cursor.setPosition(block.position());
        // Merging sets the alignment and leaves other paragraph properties such as indents alone.
        // The edit block makes all paragraphs one undo step.
        cursor.mergeBlockFormat(format);
        if (block == last) {
            break;
        }
    }
    cursor.endEditBlock();
}

// Kept between calls so that repeated searches without regard to case do not fold the whole text
// each time.
QString RichTextBox::FoldedText() const {
    if (!m_foldedTextValid) {
        m_foldedText = FoldCase(Text());
        m_foldedTextValid = true;
    }
    return m_foldedText;
}

// Selects the match and returns its position; on -1 the selection stays as it was. The folded text
// is built just for searches that ignore case. A match is as long as the pattern, which gives the
// end of the selection.
int RichTextBox::Find(const QString& pattern, int start, int end, int flags) {
    if (pattern.isEmpty()) {
        return -1;
    }
    const QString text = Text();
    const QString folded = (flags & FindMatchCase) ? QString() : FoldedText();
    const qsizetype at = FindInText(text, folded, pattern, start, end, flags);
    if (at < 0) {
        return -1;
    }
    QTextCursor cursor = m_edit->textCursor();
    cursor.setPosition(static_cast<int>(at));
    cursor.setPosition(static_cast<int>(at + pattern.size()), QTextCursor::KeepAnchor);
    m_edit->setTextCursor(cursor);
    return static_cast<int>(at);
}

// Gathers positions without moving the caret or the selection. An empty pattern finds nothing.
std::vector<int> RichTextBox::FindAll(const QString& pattern, int start, int flags) const {
    std::vector<int> found;
    if (pattern.isEmpty()) {
        return found;
    }
    const QString text = Text();
    const QString folded = (flags & FindMatchCase) ? QString() : FoldedText();
    const std::vector<qsizetype> at = FindAllInText(text, folded, pattern, start, flags);
    found.reserve(at.size());
    for (qsizetype p : at) {
        found.push_back(static_cast<int>(p));
    }
    return found;
}

// Checks the file and reads it completely before the shown note is replaced, so a file refused
// here leaves the editor's content as it was.
void RichTextBox::LoadFile(const QString& path) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        throw base::RuntimeError(kNotANoteFile, "Not a file: " + path.toStdString());
    }
    // Refuses a large file before reading it. A missing file has size 0, passes this test and is
    // reported when opening fails.
    if (info.size() > kMaxLoadFileBytes) {
        throw base::RuntimeError(kFileTooLarge,
                                 "The file is too large for a note: " + path.toStdString());
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const bool missing = !QFileInfo::exists(path);
        throw base::RuntimeError(
            missing ? kFileNotFound : kFileAccessError,
            (missing ? "File not found: " : "Cannot open the file: ") + path.toStdString() +
                (missing ? std::string() : " (" + file.errorString().toStdString() + ")"));
    }
    // Asks for one byte more than allowed. The file may have grown since its size was taken, and
    // getting that extra byte proves it too large without reading on.
    const QByteArray bytes = file.read(kMaxLoadFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        throw base::RuntimeError(kFileAccessError, "Cannot read the file: " + path.toStdString() +
                                                       " (" + file.errorString().toStdString() +
                                                       ")");
    }
    if (bytes.size() > kMaxLoadFileBytes) {
        throw base::RuntimeError(kFileTooLarge,
                                 "The file is too large for a note: " + path.toStdString());
    }
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (rtf::LooksLikeRtf(view)) {
        SetTextRTF(view);
    } else if (bytes.contains('\0') && !IsUtf16WithMark(bytes)) {
        throw base::RuntimeError(kNotANoteFile, "Neither RTF nor text: " + path.toStdString());
    } else {
        SetText(DecodeTextFile(bytes));
    }
}

// Plain text is written as UTF-8 without a mark, which DecodeTextFile recognises by its being
// valid.
void RichTextBox::SaveFile(const QString& path, int fileType) const {
    QByteArray bytes;
    if (fileType == FileRtf) {
        bytes = QByteArray::fromStdString(TextRTF());
    } else if (fileType == FileText) {
        bytes = Text().toUtf8();
    } else {
        ThrowInvalidValue("file type");
    }
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves the previous file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw base::RuntimeError(kFileAccessError, "Cannot write the file: " + path.toStdString() +
                                                       " (" + file.errorString().toStdString() +
                                                       ")");
    }
}

bool RichTextBox::Enabled() const {
    return isEnabled();
}

void RichTextBox::SetEnabled(bool enabled) {
    setEnabled(enabled);
}

// Copies through Copy(), so the cut text gets the same clipboard formats. A read-only editor is
// left alone, and its selection is not copied either.
void RichTextBox::Cut() {
    if (m_edit->isReadOnly() || !m_edit->textCursor().hasSelection()) {
        return;
    }
    Copy();
    m_edit->textCursor().removeSelectedText();
}

void RichTextBox::Copy() {
    // Without a selection the clipboard keeps what it had.
    if (m_edit->textCursor().hasSelection()) {
        Clipboard().SetData(std::unique_ptr<QMimeData>(m_edit->SelectionMimeData()));
    }
}

void RichTextBox::Paste() {
    // PasteFrom checks for a read-only editor and for a format it can take.
    if (const QMimeData* content = Clipboard().Data()) {
        m_edit->PasteFrom(*content);
    }
}

void RichTextBox::InsertImage(const QImage& image) {
    if (image.isNull()) {
        throw base::RuntimeError(kInvalidPicture, "Invalid picture");
    }
    m_edit->InsertImage(image);
}

void RichTextBox::SetFocus() {
    m_edit->setFocus(Qt::OtherFocusReason);
}

// Prints the sheets in collated order and returns the pages of one copy, not the number of sheets.
// Margins are measured from the paper's edge in twips, 1440 to the inch.
int RichTextBox::Print(QPrinter& printer, const QMarginsF& marginsTwips, int copies) const {
    // Laying the text out for the printer changes page size, margin and paint device, so it is
    // done on a clone and the shown document keeps its layout.
    std::unique_ptr<QTextDocument> copy(m_doc->clone());
    // Fetches from the shown document any picture that the clone cannot supply itself.
    for (const ImageRun& run : ImageRuns(*copy)) {
        const QUrl name(run.format.name());
        if (copy->resource(QTextDocument::ImageResource, name).isNull()) {
            copy->addResource(QTextDocument::ImageResource, name,
                              m_doc->resource(QTextDocument::ImageResource, name));
        }
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw base::RuntimeError(kPrinterError, "The printer could not start printing");
    }
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
    const double dpiX = printer.logicalDpiX();
    const double dpiY = printer.logicalDpiY();
    const double insetX = printable.left() - paper.left();
    const double insetY = printable.top() - paper.top();
    // The painter's origin is the corner of the printable area, so the printer's own inset is
    // taken off each margin. At 600 dpi a margin of 1440 twips is 600 pixels; with an inset of 100
    // the text starts at 500.
    const QRectF draw(QPointF(marginsTwips.left() * dpiX / 1440 - insetX,
                              marginsTwips.top() * dpiY / 1440 - insetY),
                      QPointF(paper.width() - marginsTwips.right() * dpiX / 1440 - insetX,
                              paper.height() - marginsTwips.bottom() * dpiY / 1440 - insetY));

    // Set before the page size and the page count, so that the text is measured at the printer's
    // resolution. The document's own margin is cleared because draw already allows for the
    // margins.
    copy->documentLayout()->setPaintDevice(&printer);
    copy->setDocumentMargin(0);
    // Margins wider than the paper would give a size of zero or less, with which the document
    // could not be split into pages.
    copy->setPageSize(QSizeF(std::max(draw.width(), 1.0), std::max(draw.height(), 1.0)));
    const int pages = std::max(copy->pageCount(), 1);
    const double pageHeight = copy->pageSize().height();
    QAbstractTextDocumentLayout::PaintContext context;
    // Text without a colour of its own would otherwise take the screen palette's, which may be a
    // light one.
    context.palette.setColor(QPalette::Text, Qt::black);
    // With 3 pages and 2 copies the sheets show pages 0, 1, 2, 0, 1, 2. A count below 1 prints one
    // copy.
    for (int sheet = 0; sheet < pages * std::max(copies, 1); ++sheet) {
        const int page = sheet % pages;
        // begin() has already opened the first sheet, so a new one is asked for just between
        // sheets.
        if (sheet > 0) {
            printer.newPage();
        }
        painter.save();
        // Moves the document up by the pages already passed, so the wanted slice lands at the top
        // margin. The save and restore around it keep shifts and clips from adding up over the
        // sheets.
        painter.translate(draw.left(), draw.top() - page * pageHeight);
        const QRectF area(0, page * pageHeight, copy->pageSize().width(), pageHeight);
        painter.setClipRect(area);
        // The layout draws every line that touches the clip, so a line that
        // starts right at a page's end, or ends right at its start, would be
        // drawn (unseen, but in the printed data) on both pages.
        context.clip = area.adjusted(0, kPageEdge, 0, -kPageEdge);
        copy->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.end();
    return pages;
}

bool RichTextBox::OverwriteMode() const {
    return m_edit->overwriteMode();
}

void RichTextBox::SetOverwriteMode(bool overwrite) {
    m_edit->setOverwriteMode(overwrite);
}

// The pointer is good until the content is next replaced; DocumentReplaced tells when to ask
// again.
QTextDocument* RichTextBox::Document() const {
    return m_doc;
}

// The caller owns the menu and has to delete it.
QMenu* RichTextBox::CreateStandardContextMenu(const QPoint& viewportPos) const {
    return m_edit->StandardMenu(viewportPos);
}

// Takes effect for menus made from now on, not for one already open.
void RichTextBox::SetUndoKeysInMenu(bool shown) {
    m_edit->undoKeysInMenu = shown;
}

void RichTextBox::SetPaintOverlay(std::function<void(QPainter&, const QRect&)> overlay) {
    m_edit->overlay = std::move(overlay);
    // Repaints at once, so that a new overlay appears, or a removed one vanishes, without waiting
    // for an edit or a scroll.
    m_edit->viewport()->update();
}

// The inner editor stays the same object when documents are swapped, unlike the result of
// Document().
QTextEdit* RichTextBox::Editor() const {
    return m_edit;
}

}  // namespace platform

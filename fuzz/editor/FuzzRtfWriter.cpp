// libFuzzer target: whatever document the reader builds from any bytes, the
// writer gives ASCII RTF whose groups balance, which the reader takes back
// without a problem and with the same plain text, tables aside.
#include <QGuiApplication>
#include <QTextDocument>
#include <QTextFrame>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rtf/qt/RtfReader.h"
#include "rtf/qt/RtfWriter.h"

namespace {

// Groups of the output balance; escaped braces and \'hh do not count.
bool Balanced(const std::string& rtf) {
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
        if (c == '\\') {
            ++i;  // the escaped character or the first letter of a word
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth < 0) {
            return false;
        }
    }
    return depth == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QTextDocument doc;
    rtf::ReadRtfIntoDocument(std::string_view(reinterpret_cast<const char*>(data), size), doc);
    const std::string written = rtf::WriteRtfFromDocument(doc);
    if (written.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033", 0) != 0 ||
        !Balanced(written)) {
        std::abort();
    }
    QTextDocument again;
    if (!rtf::ReadRtfIntoDocument(written, again).ok) {
        std::abort();
    }
    // Kept original picture groups may hold anything the input held; only
    // documents without tables and pictures must read back the same text.
    // Control characters other than tab and line break are no text RTF holds;
    // the reader takes U+FEFF for a byte-order mark.
    const auto comparable = [](QString text) {
        text.removeIf([](QChar c) {
            return (c.unicode() < 0x20 && c != u'\t' && c != u'\n') || c.unicode() == 0xFEFF;
        });
        return text;
    };
    if (!doc.toRawText().contains(QChar(0xFFFC)) && doc.rootFrame()->childFrames().isEmpty() &&
        comparable(again.toPlainText()) != comparable(doc.toPlainText())) {
        std::abort();
    }
    return 0;
}

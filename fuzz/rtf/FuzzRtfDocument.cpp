// libFuzzer target: the QTextDocument builder must take any bytes without a
// crash or a hang, pictures, tables and lists included.
#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rtf/qt/RtfReader.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QTextDocument doc;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    rtf::ReadRtfIntoDocument(input, doc);
    // Table rows take the width of the widest row: at most 63 cells for the
    // 15 bytes of "\intbl\cell\row".
    if (static_cast<std::size_t>(doc.characterCount()) > size * 8 + 16)
        std::abort();
    return 0;
}

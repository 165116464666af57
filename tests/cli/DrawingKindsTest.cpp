// The kinds of drawing the desktop entry offers the programs for: drawings
// with macros (.vsdm) and templates (.vstx, .vstm) are packages of the same
// parts as a .vsdx, told apart by the main part's content type. Each opens in
// jotlet and jotlet-host, and a save keeps its kind.

#include <gtest/gtest.h>

#include <zip.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "RunJotlet.h"
#include "TestDrawing.h"

using clitest::Jotlet;
using clitest::Quote;
using clitest::Result;

namespace {

// The content type as it stands in a plain .vsdx. SetMainType looks for this exact text, so it
// returns false for a file whose type it has already replaced.
const std::string kDrawingType = "application/vnd.ms-visio.drawing.main+xml";

// An archive that won't open, a missing part and a failed read all give an empty string, so a
// caller's find() then simply yields npos.
std::string ReadPart(const std::string& file, const char* part) {
    int error = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (z == nullptr) {
        return {};
    }
    std::string text;
    zip_stat_t st;
    if (zip_stat(z, part, 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(z, part, 0)) {
            text.resize(st.size);
            // zip_fread returns -1 on error; clamped to 0 it empties the text, where a bare cast
            // would ask for a huge size. A short read trims the text to the bytes received.
            text.resize(static_cast<std::size_t>(
                std::max<zip_int64_t>(0, zip_fread(f, text.data(), st.size))));
            zip_fclose(f);
        }
    }
    zip_discard(z);
    return text;
}

// `file` with its main part's content type replaced by `type`.
bool SetMainType(const std::string& file, const std::string& type) {
    std::string types = ReadPart(file, "[Content_Types].xml");
    const std::size_t at = types.find(kDrawingType);
    if (at == std::string::npos) {
        return false;
    }
    types.replace(at, kDrawingType.size(), type);
    int error = 0;
    zip_t* z = zip_open(file.c_str(), 0, &error);
    if (z == nullptr) {
        return false;
    }
    // The final 0 leaves the buffer owned by `types`. libzip reads it only in zip_close, so
    // `types` must stay alive and unchanged until then.
    zip_source_t* src = zip_source_buffer(z, types.data(), types.size(), 0);
    const bool ok = src != nullptr && zip_file_add(z, "[Content_Types].xml", src,
                                                   ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) >= 0;
    // A successful zip_file_add hands the source to the archive; only after a failed one is it
    // still ours to free.
    if (!ok && src != nullptr) {
        zip_source_free(src);
    }
    // The new part is written to disk here. zip_close stands first so that it runs even when `ok`
    // is false.
    return zip_close(z) == 0 && ok;
}

TEST(DrawingKinds, MacroDrawingsAndTemplatesOpenAndKeepTheirKind) {
    const struct {
        const char* extension;
        const char* type;
    } kinds[] = {
        {"vsdm", "application/vnd.ms-visio.drawing.macroEnabled.main+xml"},
        {"vstx", "application/vnd.ms-visio.template.main+xml"},
        {"vstm", "application/vnd.ms-visio.template.macroEnabled.main+xml"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.extension);
        QTemporaryDir dir;
        const std::string file =
            testcommon::CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx",
                                        std::string("drawing.") + k.extension);
        ASSERT_TRUE(SetMainType(file, k.type));
        // Setting a text makes jotlet rewrite the package, and the separate get below proves the
        // result can be read again.
        Result r = Jotlet(dir, {"set", file, "Process", "1", "--page", "Flow 1", "--text", "kept"});
        ASSERT_EQ(r.code, 0) << r.err;
        r = Jotlet(dir, {"get", file, "Process", "1", "--page", "Flow 1"});
        EXPECT_EQ(r.out, "kept\n") << r.err;
        // Checked after the save: falling back to the plain drawing type would fail here.
        EXPECT_NE(ReadPart(file, "[Content_Types].xml").find(k.type), std::string::npos);
        // The offscreen platform lets Qt paint without a display.
        const std::string host = "QT_QPA_PLATFORM=offscreen " +
                                 Quote(std::string(JOTLET_BUILD_DIR) + "/bin/jotlet-host") +
                                 " --exit-after-first-paint " + Quote(file) + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(host.c_str()), 0);
    }
}

}  // namespace

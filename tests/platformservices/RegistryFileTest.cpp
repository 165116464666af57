/*
 * Exercises a registry kept in a text file. Values are written through one FileRegistry and mostly
 * read back through another on the same path, so they have to pass through the disk and not just
 * memory. SetString and GetString wrap the open, access and close steps and hand back errors for
 * the tests to compare. Further tests read the raw text, run several writers at once as threads
 * and as processes, and check how environment variables select the default path; that last test
 * changes process-wide state and puts it back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/FileRegistry.h"

using namespace platform;
using namespace platform::reg;

namespace {

// A failed create returns at once, as there is no key to close. After that the key is closed
// whether or not the value could be set, and the result of the set is what the caller sees.
std::int32_t SetString(IRegistryService& r, const std::string& path, const std::string& name,
                       const std::string& text) {
    HKEY key = 0;
    auto rc = r.RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    // The size counts the closing NUL, so "1" is stored as 2 bytes; GetString takes that byte off
    // again.
    rc = r.RegSetValueEx(key, name, REG_SZ, text.c_str(),
                         static_cast<std::uint32_t>(text.size() + 1));
    r.RegCloseKey(key);
    return rc;
}

// The stored text, or the error code as text.
std::string GetString(IRegistryService& r, const std::string& path, const std::string& name) {
    HKEY key = 0;
    if (auto rc = r.RegOpenKeyEx(HKEY_CURRENT_USER, path, KEY_READ, &key); rc != ERROR_SUCCESS)
        return "error " + std::to_string(rc);
    std::vector<char> data(4096);
    // Goes in as the capacity of the buffer and comes back as the number of bytes in the value.
    auto size = static_cast<std::uint32_t>(data.size());
    const auto rc = r.RegQueryValueEx(key, name, nullptr, data.data(), &size);
    r.RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return "error " + std::to_string(rc);
    // For "1" the size is 2, which gives one character. The zero check keeps the unsigned size - 1
    // from wrapping round to a huge length.
    return std::string(data.data(), size > 0 ? size - 1 : 0);
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper, not the
// test that called it. The bytes are flushed when f is destroyed on return.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

TEST(RegistryFile, ChangesPersistAndReadAsText) {
    QTemporaryDir dir;
    // Neither folder exists yet, so the first write has to create them as well as the file.
    const QString path = dir.filePath("nested/folder/registry.ini");
    {
        FileRegistry first(path);
        HKEY key = 0;
        // The empty path opens the root itself, which must succeed with no file on disk.
        ASSERT_EQ(first.RegOpenKeyEx(HKEY_CURRENT_USER, "", KEY_READ, &key), ERROR_SUCCESS);
        first.RegCloseKey(key);
        EXPECT_FALSE(QFile::exists(path)) << "reading must not create the file";
        ASSERT_EQ(SetString(first, "Software\\Tarnwell\\Jotlet 2003", "TextStorageFormat", "1"),
                  ERROR_SUCCESS);
        // Only "Below" gets a value, under the empty name that the file writes as @. Its parent
        // "Empty Key" must still get a section of its own.
        ASSERT_EQ(SetString(first, "Software\\Empty Key\\Below", "", "default"), ERROR_SUCCESS);
    }
    FileRegistry second(path);
    // Path and name are in lower case here: lookup ignores case, while the file keeps the spelling
    // it was written with.
    EXPECT_EQ(GetString(second, "software\\tarnwell\\jotlet 2003", "textstorageformat"), "1");
    EXPECT_EQ(GetString(second, "Software\\Empty Key\\Below", ""), "default");
    const QByteArray text = ReadAll(path);
    // Header and value are matched as one run of text, so the value must stand directly under its
    // own key.
    EXPECT_TRUE(
        text.contains("[HKEY_CURRENT_USER\\Software\\Tarnwell\\Jotlet 2003]\n"
                      "\"TextStorageFormat\"=\"1\"\n"))
        << text.constData();
    EXPECT_TRUE(text.contains("[HKEY_CURRENT_USER\\Software\\Empty Key]\n")) << text.constData();
    EXPECT_TRUE(text.contains("@=\"default\"")) << text.constData();
    EXPECT_FALSE(QFile::exists(path + ".lock"));
}

TEST(RegistryFile, AnyNameOrTextSurvivesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.ini");
    // These names and texts hold characters that the file format uses itself or that would break a
    // line, and some that merely look like escapes, such as %41, which must not come back as A.
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
    // and the c of "control" is one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"quote\"and\\backslash", "a \"quoted\" C:\\path\\"},
        {"line\nbreaks\r\tand\x01"
         "control",
         "two\nlines\x7f"},
        {"non-ASCII \xC3\xA9\xE2\x82\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"=[brackets]; # not a comment", "%41 \\x41 @"},
    };
    // The backslash separates two keys, so the bracket ends the first key's name and the line
    // break falls inside the second's. The %25 must not turn into a plain percent sign.
    const std::string keyPath = "Key with %25 and ]\\sub\nkey";
    {
        FileRegistry registry(path);
        for (const auto& [name, text] : cases)
            ASSERT_EQ(SetString(registry, keyPath, name, text), ERROR_SUCCESS);
    }
    FileRegistry reread(path);
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetString(reread, keyPath, name), text);
    }
}

TEST(RegistryFile, HandEditedFileIsReadAndNothingInItIsLost) {
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.ini");
    // The text mixes line endings, loose spacing, a comment, two lines that do not parse and a
    // section under another root.
    WriteAll(path,
             "; my notes about these settings\r\n"
             "[HKEY_CURRENT_USER\\Software\\Hand]\r\n"
             "  \"Spaced\" = \" 1 \"  \r\n"
             "\"Count\"=dword:0000002a\n"
             "\"Bytes\"=hex:01,ff\n"
             "this line means nothing\n"
             "\"Unterminated=\"x\n"
             "[HKEY_LOCAL_MACHINE\\Elsewhere]\n"
             "\"Kept\"=\"as it was\"\n");
    FileRegistry registry(path);
    // Spaces around the equals sign and at the line's ends are dropped; those inside the quotes
    // belong to the value.
    EXPECT_EQ(GetString(registry, "Software\\Hand", "Spaced"), " 1 ");
    HKEY key = 0;
    ASSERT_EQ(registry.RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Hand", KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    std::uint32_t type = 0;
    unsigned char bytes[8] = {};
    std::uint32_t size = sizeof bytes;
    ASSERT_EQ(registry.RegQueryValueEx(key, "Count", &type, reinterpret_cast<char*>(bytes), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    // The number is stored lowest byte first, so 0x0000002a puts 0x2a in the first of its four
    // bytes.
    EXPECT_EQ(bytes[0], 0x2a);
    // The last query left 4 here, so the full capacity of 8 has to be set again before the next
    // one.
    size = sizeof bytes;
    ASSERT_EQ(registry.RegQueryValueEx(key, "Bytes", &type, reinterpret_cast<char*>(bytes), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(bytes[1], 0xff);
    // This change makes the store save the file, so the checks below show what a save does to
    // lines it did not understand. The size 2 is "v" and its NUL.
    ASSERT_EQ(registry.RegSetValueEx(key, "New", REG_SZ, "v", 2), ERROR_SUCCESS);
    registry.RegCloseKey(key);

    const QByteArray text = ReadAll(path);
    for (const char* kept :
         {"; my notes about these settings", "this line means nothing", "\"Unterminated=\"x",
          "[HKEY_LOCAL_MACHINE\\Elsewhere]", "\"Kept\"=\"as it was\"", "\"Count\"=dword:0000002a",
          "\"Bytes\"=hex:01,ff", "\"New\"=\"v\""}) {
        EXPECT_TRUE(text.contains(kept)) << kept << "\n" << text.constData();
    }
}

TEST(RegistryFile, UnreadableFileFailsEveryCallAndIsNotReplaced) {
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.ini");
    ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file should be
    FileRegistry registry(path);
    HKEY key = 0;
    EXPECT_EQ(registry.RegOpenKeyEx(HKEY_CURRENT_USER, "", KEY_READ, &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(SetString(registry, "A", "B", "C"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(RegistryFile, TwoWritersLoseNoChange) {
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.ini");
    // Three writers with eight values each give 24 distinct names, w0_0 to w2_7. A writer that
    // saved an outdated copy over another's work would leave some of them missing.
    constexpr int kWriters = 3;
    constexpr int kValuesEach = 8;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // The loop counter is captured by value because it changes while the threads run; path is
        // shared by reference and outlives them, as they are joined below.
        writers.emplace_back([&, w] {
            FileRegistry own(path);  // each its own store, as another process would have
            for (int i = 0; i < kValuesEach; ++i) {
                const std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
                EXPECT_EQ(SetString(own, "Shared", name, name), ERROR_SUCCESS);
            }
        });
    }
    for (auto& t : writers)
        t.join();
    FileRegistry check(path);
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kValuesEach; ++i) {
            const std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
            EXPECT_EQ(GetString(check, "Shared", name), name);
        }
    }
}

TEST(RegistryFile, TwoProcessesLoseNoChange) {
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.ini");
    constexpr int kValuesEach = 6;
    // The folder is joined to the program's name at compile time, and the program must have been
    // built before this test runs.
    const QString writer = QStringLiteral(JOTLET_BUILD_DIR "/tests/registry_writer");
    QProcess first, second;
    first.start(writer, {path, "first", QString::number(kValuesEach)});
    // Both are started before either is waited for, so that their writes can overlap.
    second.start(writer, {path, "second", QString::number(kValuesEach)});
    for (QProcess* p : {&first, &second}) {
        ASSERT_TRUE(p->waitForFinished(60000)) << p->errorString().toStdString();
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
    FileRegistry check(path);
    for (const char* prefix : {"first", "second"}) {
        for (int i = 0; i < kValuesEach; ++i) {
            // The writer program has to use the same scheme: under "Shared", values first0 to
            // first5 and second0 to second5, each holding its own name.
            const std::string name = prefix + std::to_string(i);
            EXPECT_EQ(GetString(check, "Shared", name), name);
        }
    }
}

TEST(RegistryFile, DefaultFileFollowsTheEnvironment) {
    const char* saved = std::getenv("JOTLET_SETTINGS_FILE");
    // Copied because changing the environment may invalidate the pointer from getenv; afterwards
    // the pointer is only tested for null.
    const std::string restore = saved ? saved : "";
    setenv("JOTLET_SETTINGS_FILE", "/tmp/elsewhere/settings.ini", 1);
    EXPECT_EQ(DefaultRegistryFilePath(), "/tmp/elsewhere/settings.ini");
    unsetenv("JOTLET_SETTINGS_FILE");
    const char* xdgSaved = std::getenv("XDG_CONFIG_HOME");
    const std::string xdgRestore = xdgSaved ? xdgSaved : "";
    setenv("XDG_CONFIG_HOME", "/tmp/xdg-config", 1);
    // JOTLET_SETTINGS_FILE is taken as the whole path, while XDG_CONFIG_HOME is a folder that gets
    // jotlet/registry.ini appended.
    EXPECT_EQ(DefaultRegistryFilePath(), "/tmp/xdg-config/jotlet/registry.ini");
    // A variable that was unset before is removed again and not left behind as an empty string.
    if (xdgSaved) {
        setenv("XDG_CONFIG_HOME", xdgRestore.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
    // No else is needed, since the variable was already unset above.
    if (saved)
        setenv("JOTLET_SETTINGS_FILE", restore.c_str(), 1);
}

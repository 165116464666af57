/*
 * Checks how the text storage format is loaded from and saved to the registry. Each test prepares
 * a registry state, calls GetOptionSettingsFromTheRegistry or SaveOptionSettingsToTheRegistry with
 * an OptionsHolder, then compares the holder, the stored string and the recorded message boxes.
 * Failures in those two calls surface as a message box and not as an exception, so an empty box
 * list is what tells success.
 */
#include <QDir>
#include <QFile>

#include "SettingsTestSupport.h"
#include "settings/modRegistryAPI.h"

using namespace settings;
using modRegistryAPI::HKEY_CURRENT_USER;

namespace {

// Stores `text` exactly (no space for an empty text), as a hand edit would.
void StoreRaw(const std::string& text) {
    // The key must exist first, because OpenRegistryKey raises error 1000 for a missing one.
    modRegistryAPI::MakeRegistryKey(HKEY_CURRENT_USER, kOptionsKeyPath);
    const auto key = modRegistryAPI::OpenRegistryKey(HKEY_CURRENT_USER, kOptionsKeyPath);
    // The size counts the terminating NUL: "abc" goes in as 4 bytes and an empty text as 1.
    platform::Registry().RegSetValueEx(key, kTextStorageFormatValue, platform::reg::REG_SZ,
                                       text.c_str(), static_cast<std::uint32_t>(text.size() + 1));
    platform::Registry().RegCloseKey(key);
}

std::string Stored() {
    return modRegistryAPI::GetRegistryString(HKEY_CURRENT_USER, kOptionsKeyPath,
                                             kTextStorageFormatValue);
}

}  // namespace

TEST_F(SettingsFixture, FirstStartCreatesTheOptionAsRtf) {
    OptionsHolder controller;
    // Starts at the other format, so the 0 expected below can only come from the load.
    controller.format = 1;
    GetOptionSettingsFromTheRegistry(controller);
    EXPECT_EQ(controller.format, StoreAsRtf);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(Stored(), "0");
    QFile file(registry.FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(
        "[HKEY_CURRENT_USER\\Software\\Tarnwell\\Brinkset_2003\\Jotlet 2003]\n"
        "\"TextStorageFormat\"=\"0\""));
}

TEST_F(SettingsFixture, LoadsTheTwoFormats) {
    const std::pair<std::string, std::int32_t> cases[] = {{"0", 0},   {"1", 1},  {" 1 ", 1},
                                                          {"  0", 0}, {"+1", 1}, {"01", 1}};
    for (const auto& [text, format] : cases) {
        SCOPED_TRACE(text);
        StoreRaw(text);
        OptionsHolder controller;
        // 1 - format is the opposite choice (0 gives 1, 1 gives 0), so a load that changed nothing
        // would fail the check.
        controller.format = 1 - format;
        GetOptionSettingsFromTheRegistry(controller);
        EXPECT_EQ(controller.format, format);
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

// A stored format other than 0 or 1 once loaded as it was, and every later
// save of a note wrote nothing.
TEST_F(SettingsFixture, UnreadableOrUnknownFormatShowsItsMessageAndKeepsTheFormat) {
    // Spaces around a number are accepted in the test above, but a tab is not, and 99999999999 is
    // beyond 32 bits. "2", "-1" and "7" do parse, yet end in the same error 13.
    const char* cases[] = {"",    "   ", "abc", "2",           "-1", "7",
                           "1.5", "1 1", "0x1", "99999999999", "\t1"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        StoreRaw(text);
        // The recorder lives for the whole test, so without this the count of one would fail from
        // the second case on.
        boxes.Clear();
        OptionsHolder controller;
        controller.format = 1;
        GetOptionSettingsFromTheRegistry(controller);
        EXPECT_EQ(controller.format, 1);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "GetOptionSettingsFromTheRegistry ErrorType mismatch; 13");
        EXPECT_EQ(boxes.Shown()[0].style, 0);
        EXPECT_EQ(boxes.Shown()[0].title, "Jotlet");
        EXPECT_EQ(Stored(), text) << "the stored value is left for the user";
    }
}

TEST_F(SettingsFixture, SaveWritesTheFormatAsDecimalText) {
    OptionsHolder loaded;
    // Loading creates the key on a first start. Saving does not create it and would report error
    // 1000 without this step.
    GetOptionSettingsFromTheRegistry(loaded);
    for (const std::int32_t format : {1, 0, -1}) {
        OptionsHolder controller;
        controller.format = format;
        SaveOptionSettingsToTheRegistry(controller);
        EXPECT_EQ(Stored(), std::to_string(format));
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(SettingsFixture, FailuresShowTheProcedureAndTheError) {
    OptionsHolder controller;
    controller.format = 1;
    SaveOptionSettingsToTheRegistry(controller);  // no key yet
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              "SaveOptionSettingsToTheRegistry ErrorRegistry Key does not exist; 1000");
    EXPECT_EQ(boxes.Shown()[0].title, "Jotlet");

    // A store that cannot be read: the option stays, one message.
    QTemporaryDir other;
    // A folder stands where the registry file should be, so the store can't be read as a file.
    const QString folder = other.filePath("registry.ini");
    ASSERT_TRUE(QDir().mkpath(folder));
    platform::FileRegistry unreadable(folder);
    platform::ScopedRegistryOverride useUnreadable(unreadable);
    boxes.Clear();
    GetOptionSettingsFromTheRegistry(controller);
    EXPECT_EQ(controller.format, 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              "GetOptionSettingsFromTheRegistry ErrorRegistry Key does not exist; 1000");
}

/*
 * Tests the registry helpers directly, below the level of the option settings. Most tests work on
 * the fixture's file registry, writing with one helper and reading back with another. The last two
 * switch to a scripted registry whose calls can be made to fail. Most helpers raise a numbered
 * RuntimeError, whereas EnsureRegistryValue keeps its failures to itself.
 */
#include "SettingsTestSupport.h"
#include "platform/registry/ScriptedRegistry.h"
#include "settings/modRegistryAPI.h"

using namespace modRegistryAPI;

namespace {

constexpr char kPath[] = "Software\\Tarnwell\\Brinkset_2003\\Jotlet 2003";
constexpr char kName[] = "TextStorageFormat";

}  // namespace

TEST_F(SettingsFixture, EnsureCreatesEveryMissingKeyAndTheDefault) {
    EnsureRegistryValue(HKEY_CURRENT_USER, kPath, kName, "0");
    EXPECT_EQ(GetRegistryString(HKEY_CURRENT_USER, kPath, kName), "0");
    // Opening raises error 1000 if the parent key was not made along the way. The handle is closed
    // because TearDown expects none open.
    const HKEY parent = OpenRegistryKey(HKEY_CURRENT_USER, "Software\\Tarnwell");
    platform::Registry().RegCloseKey(parent);
}

TEST_F(SettingsFixture, EnsureKeepsAStoredValueWhateverTheCaseOfItsName) {
    MakeRegistryKey(HKEY_CURRENT_USER, kPath);
    // The name is stored in lower case on purpose. A single entry in the listing, with the old
    // spelling and data, shows that no second value was added beside it.
    SetRegistryString(HKEY_CURRENT_USER, kPath, "textstorageformat", "1");
    EnsureRegistryValue(HKEY_CURRENT_USER, kPath, kName, "0");
    EXPECT_EQ(ListRegistryValues(HKEY_CURRENT_USER, kPath),
              std::vector<std::string>{"textstorageformat\\1"});
}

// A value counted as present because its name appeared inside another
// value's name or data was never written.
TEST_F(SettingsFixture, EnsureCountsOnlyAValueOfThatVeryName) {
    struct Case {
        const char* otherName;
        std::string otherData;
    };
    // The first two rows have the wanted name inside another name, the last two inside the data,
    // once in lower case.
    const Case cases[] = {
        {"OldTextStorageFormat", "1"},
        {"TextStorageFormatBackup", "1"},
        {"Note", "TextStorageFormat"},
        {"Comment", "see textstorageformat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.otherName);
        // Each row gets a key of its own; in a shared one, the value written for the first row
        // would satisfy the rest.
        const std::string path = std::string(kPath) + "\\" + c.otherName;
        MakeRegistryKey(HKEY_CURRENT_USER, path);
        SetRegistryString(HKEY_CURRENT_USER, path, c.otherName, c.otherData);
        EnsureRegistryValue(HKEY_CURRENT_USER, path, kName, "0");
        EXPECT_EQ(GetRegistryString(HKEY_CURRENT_USER, path, kName), "0");
        EXPECT_EQ(GetRegistryString(HKEY_CURRENT_USER, path, c.otherName), c.otherData);
    }
}

TEST_F(SettingsFixture, EnsureFindsTheValueBehindALongOne) {
    MakeRegistryKey(HKEY_CURRENT_USER, kPath);
    // 300 characters are more than ListRegistryValues takes, and this value comes before the
    // wanted one.
    SetRegistryString(HKEY_CURRENT_USER, kPath, "Long", std::string(300, 'x'));
    SetRegistryString(HKEY_CURRENT_USER, kPath, kName, "1");
    // The listing stops at the long value...
    EXPECT_TRUE(ListRegistryValues(HKEY_CURRENT_USER, kPath).empty());
    // ...but the stored option is still found and kept.
    EnsureRegistryValue(HKEY_CURRENT_USER, kPath, kName, "0");
    EXPECT_EQ(GetRegistryString(HKEY_CURRENT_USER, kPath, kName), "1");
}

TEST_F(SettingsFixture, ListGivesNameBackslashDataInOrder) {
    MakeRegistryKey(HKEY_CURRENT_USER, kPath);
    SetRegistryString(HKEY_CURRENT_USER, kPath, "B", "2");
    // The data may contain backslashes itself, so in "A\one\two" only the first one separates name
    // from data.
    SetRegistryString(HKEY_CURRENT_USER, kPath, "A", "one\\two");
    // Marks the limit: 254 characters of data are listed, 255 end the listing. "Hidden" is short
    // but comes after the long value, so it is missing as well, and no error tells the caller.
    SetRegistryString(HKEY_CURRENT_USER, kPath, "Edge", std::string(254, 'e'));
    SetRegistryString(HKEY_CURRENT_USER, kPath, "TooLong", std::string(255, 't'));
    SetRegistryString(HKEY_CURRENT_USER, kPath, "Hidden", "h");
    EXPECT_EQ(ListRegistryValues(HKEY_CURRENT_USER, kPath),
              (std::vector<std::string>{"B\\2", "A\\one\\two", "Edge\\" + std::string(254, 'e')}));
    // A missing key is an error, unlike a listing that was cut short.
    EXPECT_RUNTIME_ERROR(ListRegistryValues(HKEY_CURRENT_USER, "No\\Such\\Key"), 1000,
                         "Registry Key does not exist");
}

TEST_F(SettingsFixture, EmptyTextIsStoredAsASpace) {
    MakeRegistryKey(HKEY_CURRENT_USER, kPath);
    SetRegistryString(HKEY_CURRENT_USER, kPath, kName, "");
    // The space comes back as it was stored, so a reader can't tell an empty text from a single
    // space.
    EXPECT_EQ(GetRegistryString(HKEY_CURRENT_USER, kPath, kName), " ");
}

TEST_F(SettingsFixture, ReadsUpTo1023Characters) {
    MakeRegistryKey(HKEY_CURRENT_USER, kPath);
    SetRegistryString(HKEY_CURRENT_USER, kPath, "Fits", std::string(1023, 'f'));
    // Writing accepts the longer text; only the read refuses it, with the same error 1001 as for a
    // missing value.
    SetRegistryString(HKEY_CURRENT_USER, kPath, "TooLong", std::string(1024, 't'));
    EXPECT_EQ(GetRegistryString(HKEY_CURRENT_USER, kPath, "Fits"), std::string(1023, 'f'));
    EXPECT_RUNTIME_ERROR(GetRegistryString(HKEY_CURRENT_USER, kPath, "TooLong"), 1001,
                         "Item does not exist for this registry key");
    EXPECT_RUNTIME_ERROR(GetRegistryString(HKEY_CURRENT_USER, kPath, "Missing"), 1001,
                         "Item does not exist for this registry key");
}

TEST_F(SettingsFixture, FailuresRaiseTheirNumbers) {
    EXPECT_RUNTIME_ERROR(OpenRegistryKey(HKEY_CURRENT_USER, kPath), 1000,
                         "Registry Key does not exist");
    // The write needs an existing key and doesn't create one, so it fails with the number for
    // opening.
    EXPECT_RUNTIME_ERROR(SetRegistryString(HKEY_CURRENT_USER, kPath, kName, "1"), 1000,
                         "Registry Key does not exist");

    platform::ScriptedRegistry scripted;
    platform::ScopedRegistryOverride useScripted(scripted);
    // The failure is used up by a single call, which is why the MakeRegistryKey after the check
    // succeeds and provides the key for the next step.
    scripted.FailNext(platform::ScriptedRegistry::Function::CreateKey,
                      platform::reg::ERROR_ACCESS_DENIED);
    EXPECT_RUNTIME_ERROR(MakeRegistryKey(HKEY_CURRENT_USER, kPath), 1002,
                         "Unable to create the registry key");
    MakeRegistryKey(HKEY_CURRENT_USER, kPath);
    scripted.FailNext(platform::ScriptedRegistry::Function::SetValue,
                      platform::reg::ERROR_WRITE_FAULT);
    // The key is already open when the write fails, so this covers closing it on the way out.
    EXPECT_RUNTIME_ERROR(SetRegistryString(HKEY_CURRENT_USER, kPath, kName, "1"), 1001,
                         "Item does not exist for this registry key");
    // TearDown counts handles of the fixture's own registry only, so the scripted one is checked
    // here.
    EXPECT_EQ(scripted.OpenHandleCount(), 0u);
}

TEST_F(SettingsFixture, EnsureReportsNothingWhenTheRegistryFailsThroughout) {
    platform::ScriptedRegistry scripted;
    platform::ScopedRegistryOverride useScripted(scripted);
    using F = platform::ScriptedRegistry::Function;
    // Queues four failures for both opening and creating, so that repeated attempts inside
    // EnsureRegistryValue fail too.
    for (int i = 0; i < 4; ++i) {
        scripted.FailNext(F::OpenKey, platform::reg::ERROR_ACCESS_DENIED);
        scripted.FailNext(F::CreateKey, platform::reg::ERROR_ACCESS_DENIED);
    }
    // The caller gets neither an exception nor a message box; the absent key is the only trace of
    // the failure.
    EXPECT_NO_THROW(EnsureRegistryValue(HKEY_CURRENT_USER, kPath, kName, "0"));
    EXPECT_FALSE(scripted.KeyExists(kPath));
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(scripted.OpenHandleCount(), 0u);
}

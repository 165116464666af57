/*
 * Drives a registry emulation through Win32-style calls and checks the status codes, sizes and
 * data it gives back. The fixture tests work on a store kept in registry.ini inside a temporary
 * directory, so each begins with no keys of its own. The last test uses a scripted registry, where
 * a chosen call can be told to fail. Each test closes the handles it obtains, and two of them end
 * by checking that none is left open.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "platform/registry/FileRegistry.h"
#include "platform/registry/ScriptedRegistry.h"

using namespace platform;
using namespace platform::reg;

namespace {

// The directory is declared before the registry because the file path is taken from it;
// destruction runs the other way, so the registry goes before its directory is removed.
struct RegistryFixture : ::testing::Test {
    QTemporaryDir dir;
    FileRegistry registry{dir.filePath("registry.ini")};

    // Uses EXPECT because ASSERT does a bare return, which does not compile in a function
    // returning a value. After a failure the test therefore carries on with whatever is in the
    // key, which starts as 0.
    HKEY Create(const std::string& path, std::uint32_t* disposition = nullptr) {
        HKEY key = 0;
        EXPECT_EQ(registry.RegCreateKeyEx(HKEY_CURRENT_USER, path, REG_OPTION_NON_VOLATILE,
                                          KEY_ALL_ACCESS, &key, disposition),
                  ERROR_SUCCESS);
        return key;
    }
    // The size counts the closing NUL, as REG_SZ data does: "slow" is passed as 5 bytes and an
    // empty text as 1.
    std::int32_t SetString(HKEY key, const std::string& name, const std::string& text) {
        return registry.RegSetValueEx(key, name, REG_SZ, text.c_str(),
                                      static_cast<std::uint32_t>(text.size() + 1));
    }
};

}  // namespace

TEST_F(RegistryFixture, KeysAndValuesIgnoreCaseAndKeepTheirOwn) {
    std::uint32_t disposition = 0;
    const HKEY created = Create("Software\\Acme\\Tool", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(SetString(created, "Mode", "fast"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(created, "MODE", "slow"), ERROR_SUCCESS);  // the same value
    ASSERT_EQ(SetString(created, "Other", ""), ERROR_SUCCESS);
    EXPECT_EQ(registry.RegCloseKey(created), ERROR_SUCCESS);
    // A handle is dead after its first close, so closing it again must be refused.
    EXPECT_EQ(registry.RegCloseKey(created), ERROR_INVALID_HANDLE);

    // The variable still holds REG_CREATED_NEW_KEY from the first call, so the check below also
    // proves that this call wrote it.
    const HKEY reopened = Create("SOFTWARE\\acme\\TOOL", &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    registry.RegCloseKey(reopened);

    HKEY key = 0;
    ASSERT_EQ(registry.RegOpenKeyEx(HKEY_CURRENT_USER, "software\\ACME\\tool", KEY_READ, &key),
              ERROR_SUCCESS);
    char data[16] = {};
    std::uint32_t size = sizeof data;
    std::uint32_t type = 0;
    ASSERT_EQ(registry.RegQueryValueEx(key, "mode", &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 5u);  // "slow" and its NUL
    EXPECT_STREQ(data, "slow");

    // Enumeration: creation order, names as first written.
    char name[32];
    // The size goes in as the buffer's capacity and comes out as the name's length without the
    // NUL, so it must be reset before each call.
    std::uint32_t nameSize = sizeof name;
    ASSERT_EQ(registry.RegEnumValue(key, 0, name, &nameSize, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(name, nameSize), "Mode");
    nameSize = sizeof name;
    size = sizeof data;
    ASSERT_EQ(registry.RegEnumValue(key, 1, name, &nameSize, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(name, nameSize), "Other");
    // An empty string still stores its NUL.
    EXPECT_EQ(size, 1u);
    nameSize = sizeof name;
    // "Mode" and "MODE" count as one value, so only indexes 0 and 1 exist.
    EXPECT_EQ(registry.RegEnumValue(key, 2, name, &nameSize, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    registry.RegCloseKey(key);
    EXPECT_EQ(registry.OpenHandleCount(), 0u);
}

TEST_F(RegistryFixture, BuffersTooSmallReportTheSizeNeeded) {
    const HKEY key = Create("K");
    ASSERT_EQ(SetString(key, "Name", "0123456789"), ERROR_SUCCESS);
    char data[4] = {'x', 'x', 'x', 'x'};
    std::uint32_t size = sizeof data;
    EXPECT_EQ(registry.RegQueryValueEx(key, "Name", nullptr, data, &size), ERROR_MORE_DATA);
    // Ten digits and the NUL make 11 bytes, reported although only 4 were offered.
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(data[0], 'x');  // nothing copied
    // With a null buffer the call only asks for the size, which is a success and not
    // ERROR_MORE_DATA even though the size passed in is 0.
    size = 0;
    EXPECT_EQ(registry.RegQueryValueEx(key, "Name", nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 11u);
    char name[4];
    std::uint32_t nameSize = 4;  // "Name" needs 5 with its NUL
    EXPECT_EQ(registry.RegEnumValue(key, 0, name, &nameSize, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    // String data is kept up to its first NUL.
    const char embedded[] = "ab\0cd";
    // The array has 6 bytes: a, b, NUL, c, d and the closing NUL. Three come back, which is why
    // they fit the 4-byte buffer.
    ASSERT_EQ(registry.RegSetValueEx(key, "E", REG_SZ, embedded, sizeof embedded), ERROR_SUCCESS);
    size = sizeof data;
    ASSERT_EQ(registry.RegQueryValueEx(key, "E", nullptr, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    registry.RegCloseKey(key);
}

TEST_F(RegistryFixture, RefusesWhatTheRegistryRefuses) {
    HKEY key = 0;
    struct Case {
        std::string path;
        std::int32_t open;
        std::int32_t create;
    };
    // Each path is opened before it is created, so the first row can be missing and then succeed;
    // the key it leaves behind is used after the loop. Key names may have 255 characters, which
    // makes 256 the shortest one refused.
    const Case cases[] = {
        {"Missing\\Key", ERROR_FILE_NOT_FOUND, ERROR_SUCCESS},
        {"\\Leading", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
        {"Double\\\\Backslash", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
        {std::string(256, 'n'), ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(registry.RegOpenKeyEx(HKEY_CURRENT_USER, c.path, KEY_READ, &key), c.open);
        const auto rc =
            registry.RegCreateKeyEx(HKEY_CURRENT_USER, c.path, 0, KEY_ALL_ACCESS, &key, nullptr);
        EXPECT_EQ(rc, c.create);
        if (rc == ERROR_SUCCESS)
            registry.RegCloseKey(key);
    }
    EXPECT_EQ(registry.RegOpenKeyEx(0x1234, "", KEY_READ, &key), ERROR_INVALID_HANDLE);

    // Access belongs to the handle and not to the key: this key was created with KEY_ALL_ACCESS,
    // but through a KEY_READ handle both writing a value and creating a subkey are denied.
    ASSERT_EQ(registry.RegOpenKeyEx(HKEY_CURRENT_USER, "missing\\KEY", KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(SetString(key, "V", "x"), ERROR_ACCESS_DENIED);
    std::uint32_t size = 0;
    // Reading is allowed here, so "not found" shows that the denied write stored nothing.
    EXPECT_EQ(registry.RegQueryValueEx(key, "V", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    HKEY sub = 0;
    EXPECT_EQ(registry.RegCreateKeyEx(key, "Sub", 0, KEY_ALL_ACCESS, &sub, nullptr),
              ERROR_ACCESS_DENIED);
    registry.RegCloseKey(key);
    EXPECT_EQ(registry.OpenHandleCount(), 0u);
}

TEST_F(RegistryFixture, KeyRemovedByAnotherProgramIsReportedNotRecreated) {
    const HKEY key = Create("Gone\\Soon");
    QFile file(dir.filePath("registry.ini"));
    // Empties the file while the handle is still open, so the next write has to notice that its
    // key is gone from disk.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    EXPECT_EQ(SetString(key, "V", "x"), ERROR_KEY_DELETED);
    // Opening the parent shows that the failed write did not bring back any part of the path.
    HKEY again = 0;
    EXPECT_EQ(registry.RegOpenKeyEx(HKEY_CURRENT_USER, "Gone", KEY_READ, &again),
              ERROR_FILE_NOT_FOUND);
    registry.RegCloseKey(key);
}

TEST(ScriptedRegistry, QueuedFailuresComeFirstAndLeaveTheStoreAsItWas) {
    ScriptedRegistry registry;
    // A queued failure is used up by one call: the first create fails and the same call repeated
    // below succeeds.
    registry.FailNext(ScriptedRegistry::Function::CreateKey, ERROR_ACCESS_DENIED);
    HKEY key = 0;
    EXPECT_EQ(registry.RegCreateKeyEx(HKEY_CURRENT_USER, "A\\B", 0, KEY_ALL_ACCESS, &key, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_FALSE(registry.KeyExists("A"));
    ASSERT_EQ(registry.RegCreateKeyEx(HKEY_CURRENT_USER, "A\\B", 0, KEY_ALL_ACCESS, &key, nullptr),
              ERROR_SUCCESS);
    registry.FailNext(ScriptedRegistry::Function::SetValue, ERROR_WRITE_FAULT);
    EXPECT_EQ(registry.RegSetValueEx(key, "V", REG_SZ, "1", 2), ERROR_WRITE_FAULT);
    // nullopt tells a value that was not stored from one stored as empty text; the lookup also
    // ignores case.
    EXPECT_EQ(registry.Stored("a\\b", "v"), std::nullopt);
    EXPECT_EQ(registry.RegSetValueEx(key, "V", REG_SZ, "1", 2), ERROR_SUCCESS);
    EXPECT_EQ(registry.Stored("a\\b", "v"), "1");
    registry.RegCloseKey(key);
    // The entry is still the last one after the handle was closed, so closing adds nothing behind
    // it.
    EXPECT_EQ(registry.Log().back(), "SetValue V=1");
}

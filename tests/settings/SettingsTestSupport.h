/*
 * Gives the settings tests a common fixture, a plain options target and a check for raised errors.
 * For each test the fixture puts a file registry and a message box recorder in place of the real
 * services, and the test reads the outcome from those members.
 */
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

#include "QtTestApp.h"
#include "base/RuntimeError.h"
#include "platform/msgbox/ScriptedMessageBoxService.h"
#include "platform/registry/FileRegistry.h"
#include "settings/OptionSettings.h"

// A registry file of the test's own, and message boxes recorded.
struct SettingsFixture : ::testing::Test {
    QTemporaryDir dir;
    platform::FileRegistry registry{dir.filePath("registry.ini")};
    // Must follow the registry it refers to: members are destroyed in reverse order, so the
    // override goes first.
    platform::ScopedRegistryOverride useRegistry{registry};
    platform::ScriptedMessageBoxService boxes;
    platform::ScopedMessageBoxOverride useBoxes{boxes};

    void TearDown() override { EXPECT_EQ(registry.OpenHandleCount(), 0u) << "a key was left open"; }
};

// Stands for the add-in controller.
struct OptionsHolder : settings::IOptionsTarget {
    std::int32_t format = 0;
    std::int32_t TextStorageFormat() override { return format; }
    void SetTextStorageFormat(std::int32_t f) override { format = f; }
};

// Only base::RuntimeError is caught here. A statement that raises nothing is recorded as a failure
// and the test goes on.
#define EXPECT_RUNTIME_ERROR(statement, number, description) \
    try {                                                    \
        statement;                                           \
        ADD_FAILURE() << "no error raised";                  \
    } catch (const base::RuntimeError& e) {                  \
        EXPECT_EQ(e.Number(), number);                       \
        EXPECT_EQ(e.Description(), description);             \
    }

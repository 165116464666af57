/*
 * Drives the spell-check command with a scripted checker, message box service and mouse pointer.
 * The fake target and the checker's callback write to one shared log, which is how the tests see
 * the order of calls across both objects. One test follows a check that succeeds; the others let
 * the callback throw, then look at what is restored and whether the error becomes a box or reaches
 * the caller.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <string>
#include <vector>

#include "QtTestApp.h"
#include "base/RuntimeError.h"
#include "platform/msgbox/ScriptedMessageBoxService.h"
#include "platform/pointer/MousePointer.h"
#include "platform/spell/SpellChecker.h"
#include "resources/StringTable.h"
#include "spell/SpellCheckCommand.h"
#include "support/modGlobalConstants.h"
#include "support/modHtmlHelpFunctions.h"

using namespace platform;

namespace {

// Records what the command asks of the notes window, in order with the
// checker's calls.
class Target : public spell::ISpellCheckTarget {
  public:
    explicit Target(std::vector<std::string>& log) : m_log(log) {}
    void SaveNoteBeforeCheck() override { m_log.push_back("save"); }
    void SetSpellCommandEnabled(bool on) override {
        m_log.push_back(on ? "enable" : "disable");
        enabled = on;
    }
    std::int32_t EditorWindowHandle() const override { return 4242; }
    std::intptr_t MessageOwner() const override { return 77; }
    bool enabled = false;

  private:
    std::vector<std::string>& m_log;
};

class SpellCommand : public ::testing::Test {
  protected:
    // The folder is a global setting from which the command derives its dictionary paths, so
    // TearDown empties it again.
    void SetUp() override {
        modHtmlHelpFunctions::SetProgramFileFolder(QStringLiteral("/opt/jotlet/addons"));
        // The pointer is read while the check runs, so the log entry shows which pointer the user
        // would see at that moment.
        checker.OnCheck(
            [this] { log.push_back("check, pointer " + std::to_string(pointer.MousePointer())); });
    }
    void TearDown() override { modHtmlHelpFunctions::SetProgramFileFolder(QString()); }

    // Declaration order matters: the target keeps a reference to the log, and each override refers
    // to the service declared just before it, so the referred object must be built first and
    // destroyed last.
    std::vector<std::string> log;
    Target target{log};
    ScriptedSpellChecker checker;
    ScopedSpellCheckerOverride useChecker{checker};
    ScriptedMessageBoxService boxes;
    ScopedMessageBoxOverride useBoxes{boxes};
    ScriptedMousePointerService pointer;
    ScopedMousePointerOverride usePointer{pointer};
};

}  // namespace

TEST_F(SpellCommand, SavesPreparesTheCheckerInOrderAndSaysWhenDone) {
    target.enabled = false;  // enabled afterwards whatever it was before
    spell::ButtonSpellCheckerClick(target);
    EXPECT_EQ(log, (std::vector<std::string>{"save", "disable", "check, pointer 11", "enable"}));
    EXPECT_TRUE(target.enabled);
    // Each pair is an option or action number with its value, in call order; 4242 is the target's
    // EditorWindowHandle, and the last entry carries no value.
    const std::vector<std::pair<int, QVariant>> expected = {
        {26, 4242},
        {1, QDir("/opt/jotlet/addons").filePath("tarnDict_AE.DCT")},
        {7, QDir("/opt/jotlet/addons").filePath("tarnCust.DCT")},
        {45, true},
        {2, 0},
        {54, QVariant()}};
    EXPECT_EQ(checker.Log(), expected);
    // The whole pointer history: 11 before the check, 0 after it, and nothing in between.
    EXPECT_EQ(pointer.Log(), (std::vector<int>{11, 0}));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, resources::LoadResString(1501));
    EXPECT_EQ(boxes.Shown()[0].style, MsgBoxStyle::vbInformation);
    EXPECT_EQ(boxes.Shown()[0].title, modGlobalConstants::g_sAppTitle);
    EXPECT_EQ(boxes.Shown()[0].owner, 77);
}

TEST_F(SpellCommand, AMissingDictionaryIsNamedAndEverythingIsRestored) {
    checker.OnCheck([] {
        throw base::RuntimeError(53, "The spelling dictionary /x/en_US.dic was not found.");
    });
    spell::ButtonSpellCheckerClick(target);
    EXPECT_TRUE(target.enabled);
    EXPECT_EQ(pointer.MousePointer(), vbDefault);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "The spelling dictionary /x/en_US.dic was not found.");
    // Error 53 ends in a box with the error's own text and does not leave the command.
    EXPECT_EQ(boxes.Shown()[0].style, MsgBoxStyle::vbExclamation);
}

TEST_F(SpellCommand, OtherFailuresArePassedOnAfterTheRestore) {
    // Unlike 53, this number is not turned into a box, so the caller must receive it.
    checker.OnCheck([] { throw base::RuntimeError(424, "Object required"); });
    EXPECT_THROW(spell::ButtonSpellCheckerClick(target), base::RuntimeError);
    EXPECT_TRUE(target.enabled);
    EXPECT_EQ(pointer.MousePointer(), vbDefault);
    EXPECT_TRUE(boxes.Shown().empty());
}

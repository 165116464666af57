// The test fixture of scripted platform services: while it lives the
// services it was asked for are its own, and the ones before come back after.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <stdexcept>
#include <vector>

#include "QtTestApp.h"
#include "ScriptedPlatform.h"

namespace {

using testcommon::ScriptedPlatform;

// One service: the object its accessor gives now, and the fixture's own.
struct ServiceCase {
    const char* name;
    // The service's bit in the mask that selects what a fixture replaces.
    unsigned service;
    // Calls the accessor anew each time, so one case can be compared while a fixture lives and
    // again after it has gone.
    std::function<const void*()> current;
    std::function<const void*(ScriptedPlatform&)> scripted;
};

// Reduces services of different types to plain addresses that one loop can compare. The scripted
// object is first converted to its interface, because a base part may lie at another address than
// the whole object; without that step the same object could compare as different.
template <class Interface, class Scripted>
ServiceCase Case(const char* name, unsigned service, Interface& (*current)(),
                 Scripted& (ScriptedPlatform::*scripted)()) {
    return {name, service, [current] { return static_cast<const void*>(&current()); },
            [scripted](ScriptedPlatform& p) {
                return static_cast<const void*>(static_cast<Interface*>(&(p.*scripted)()));
            }};
}

std::vector<ServiceCase> Services() {
    return {
        Case("message boxes", ScriptedPlatform::kMessageBoxes, &platform::MessageBox,
             &ScriptedPlatform::Boxes),
        Case("mouse pointer", ScriptedPlatform::kMousePointer, &platform::MousePointer,
             &ScriptedPlatform::Pointer),
        Case("event pump", ScriptedPlatform::kEventPump, &platform::EventPump,
             &ScriptedPlatform::Pump),
        Case("keyboard", ScriptedPlatform::kKeyboard, &platform::Keyboard, &ScriptedPlatform::Keys),
        Case("font dialog", ScriptedPlatform::kFontDialog, &platform::FontDialog,
             &ScriptedPlatform::Fonts),
        Case("modal dialogs", ScriptedPlatform::kModalShow, &platform::ModalShow,
             &ScriptedPlatform::Dialogs),
        Case("file dialog", ScriptedPlatform::kFileDialog, &platform::FileDialog,
             &ScriptedPlatform::Files),
        Case("clipboard", ScriptedPlatform::kClipboard, &platform::Clipboard,
             &ScriptedPlatform::Clipboard),
        Case("pictures", ScriptedPlatform::kPicture, &platform::Picture,
             &ScriptedPlatform::Pictures),
        Case("printer", ScriptedPlatform::kPrinter, &platform::Printer, &ScriptedPlatform::Printer),
        Case("help", ScriptedPlatform::kHelp, &platform::Help, &ScriptedPlatform::Help),
        Case("shell", ScriptedPlatform::kShell, &platform::Shell, &ScriptedPlatform::Shell),
        Case("spell checker", ScriptedPlatform::kSpellChecker, &platform::SpellChecker,
             &ScriptedPlatform::SpellChecker),
        Case("registry", ScriptedPlatform::kRegistry, &platform::Registry,
             &ScriptedPlatform::Registry),
    };
}

// Nests two fixtures, so that what comes back after the inner one is the outer one's object and
// can be checked by address.
TEST(ScriptedPlatform, EveryServiceIsItsOwnWhileItLivesAndThePreviousAfter) {
    ScriptedPlatform outer;
    {
        ScriptedPlatform inner;
        for (const ServiceCase& c : Services()) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.current(), c.scripted(inner));
            // Without this, a single object shared by both fixtures would pass the check above and
            // the one after the block.
            EXPECT_NE(c.scripted(inner), c.scripted(outer));
        }
    }
    for (const ServiceCase& c : Services()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.current(), c.scripted(outer));
    }
}

TEST(ScriptedPlatform, ASelectionLeavesTheOtherServicesAlone) {
    ScriptedPlatform outer;
    // The two bits are combined into one mask; the loop tests each service's bit against it to
    // know which fixture should be answering.
    const unsigned chosen = ScriptedPlatform::kMessageBoxes | ScriptedPlatform::kPrinter;
    ScriptedPlatform inner(chosen);
    for (const ServiceCase& c : Services()) {
        SCOPED_TRACE(c.name);
        if ((c.service & chosen) != 0) {
            EXPECT_EQ(c.current(), c.scripted(inner));
        } else {
            // A service left out of the mask still comes from the outer fixture, and asking the
            // inner one for its own throws instead of giving an object that is not in use.
            EXPECT_EQ(c.current(), c.scripted(outer));
            EXPECT_THROW(c.scripted(inner), std::logic_error);
        }
    }
}

// Covers both ways to choose a file, at construction and later by a call, and that the in-memory
// registry returns afterwards.
TEST(ScriptedPlatform, TheRegistryCanBeAFileInPlaceOfTheOneInMemory) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScriptedPlatform outer;
    {
        ScriptedPlatform atStart(ScriptedPlatform::kAll, dir.filePath("a.ini"));
        EXPECT_EQ(&platform::Registry(), &atStart.RegistryFile());
        EXPECT_EQ(atStart.RegistryFile().FilePath(), dir.filePath("a.ini"));
        // Once a file is in use, asking for the in-memory registry is an error, so a test cannot
        // set up a store that the code under test does not see.
        EXPECT_THROW(atStart.Registry(), std::logic_error);
    }
    {
        ScriptedPlatform later;
        // Checked before the switch, to show that the fixture starts with the registry in memory
        // and that the next call is what changes it.
        EXPECT_EQ(&platform::Registry(), &later.Registry());
        later.UseRegistryFile(dir.filePath("b.ini"));
        EXPECT_EQ(&platform::Registry(), &later.RegistryFile());
        EXPECT_EQ(later.RegistryFile().FilePath(), dir.filePath("b.ini"));
        EXPECT_THROW(later.Registry(), std::logic_error);
    }
    // Although the registry was swapped in the middle of the second fixture's life, the outer one
    // is back, and not the swapped-out object.
    EXPECT_EQ(&platform::Registry(), &outer.Registry());
}

}  // namespace

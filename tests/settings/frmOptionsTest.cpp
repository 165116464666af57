/*
 * Runs the options dialog without a user. Show queues a script, Display presents the dialog
 * through the scripted modal service, and the script inspects or clicks the controls before
 * Display returns. The tests then look at the OptionsHolder passed in, and the last one follows a
 * choice through to the registry and back.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>

#include "SettingsTestSupport.h"
#include "platform/pump/ModalShow.h"
#include "settings/frmOptions.h"
#include "settings/modRegistryAPI.h"

using namespace settings;

namespace {

struct OptionsDialogFixture : SettingsFixture {
    platform::ScriptedModalShowService modal;
    platform::ScopedModalShowOverride useModal{modal};

    // Shows a new dialog for `controller` and lets `script` work the dialog.
    void Show(OptionsHolder& controller, std::function<void(frmOptions&)> script) {
        frmOptions dialog;
        // Has to be queued before Display, which runs it while presenting the dialog. Capturing by
        // reference works because dialog and script both outlive that call.
        modal.QueueScript([&](QDialog& shown) {
            // A failed ASSERT returns from this lambda only, so the script is skipped but the
            // checks after Display still run.
            ASSERT_EQ(&shown, &dialog);
            script(dialog);
        });
        dialog.Display(controller);
        // Holds also for scripts that close nothing, as in the layout test.
        EXPECT_FALSE(dialog.isVisible());
        // A count of 1 here would mean that Display never showed the dialog and the script's
        // checks never ran.
        EXPECT_EQ(modal.PendingScripts(), 0u);
    }
};

// The key goes to the dialog itself and not to a button, so QDialog's own handling of Return and
// Escape is what gets tested.
void PressKey(QWidget& w, int key) {
    QTest::keyClick(&w, static_cast<Qt::Key>(key));
}

}  // namespace

TEST_F(OptionsDialogFixture, LayoutCaptionsAndAccessKeys) {
    OptionsHolder controller;
    Show(controller, [](frmOptions& d) {
        EXPECT_EQ(d.windowTitle(), "Options");
        EXPECT_EQ(d.fraOptions->title(), "Text Storage Format");
        EXPECT_EQ(d.optTextStorageType[0]->text(), "Store notes in &Rich Text Format (RTF).");
        EXPECT_EQ(d.optTextStorageType[1]->text(), "Store notes in &ASCII Format.");
        // Qt derives the shortcut from the & in the caption, so changing the caption's marked
        // letter changes this key too.
        EXPECT_EQ(d.optTextStorageType[0]->shortcut(), QKeySequence(Qt::ALT | Qt::Key_R));
        EXPECT_EQ(d.optTextStorageType[1]->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A));
        EXPECT_EQ(d.cmdOK->text(), "OK");
        EXPECT_EQ(d.cmdCancel->text(), "Cancel");
        EXPECT_TRUE(d.cmdOK->isDefault());
        EXPECT_FALSE(d.windowIcon().isNull());
        EXPECT_FALSE(d.windowFlags() &
                     (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

        // A twip is 1/1440 inch, so at 96 dpi 120 twips are 8 pixels. Each of the four numbers is
        // converted by itself, which rounds width and height separately from the position.
        auto twips = [&](int l, int t, int w, int h) {
            return QRect(d.TwipsToPixels(l), d.TwipsToPixels(t), d.TwipsToPixels(w),
                         d.TwipsToPixels(h));
        };
        EXPECT_EQ(d.size(), QSize(d.TwipsToPixels(4650), d.TwipsToPixels(1860)));
        // Equal minimum and maximum sizes keep the user from resizing the dialog.
        EXPECT_EQ(d.minimumSize(), d.maximumSize());
        EXPECT_EQ(d.fraOptions->geometry(), twips(120, 120, 4455, 1215));
        EXPECT_EQ(d.optTextStorageType[0]->parentWidget(), d.fraOptions);
        // Geometry is relative to the parent, so these offsets count from the corner of fraOptions
        // and not of the dialog.
        EXPECT_EQ(d.optTextStorageType[0]->geometry(), twips(240, 360, 4215, 495));
        EXPECT_EQ(d.optTextStorageType[1]->geometry(), twips(240, 720, 4215, 495));
        EXPECT_EQ(d.cmdOK->geometry(), twips(2280, 1440, 1095, 330));
        EXPECT_EQ(d.cmdCancel->geometry(), twips(3450, 1440, 1095, 330));
        EXPECT_EQ(d.TwipsToPixels(1440), d.logicalDpiX());
    });
}

// Every caption is shown whole: no control is narrower than its text needs,
// and the check box beside the buttons does not run under them.
TEST_F(OptionsDialogFixture, EveryCaptionFitsItsControl) {
    OptionsHolder controller;
    Show(controller, [](frmOptions& d) {
        QAbstractButton* const captioned[] = {d.optTextStorageType[0], d.optTextStorageType[1],
                                              d.chkMarkSpelling};
        for (QAbstractButton* b : captioned) {
            // sizeHint() includes the indicator as well as the text, and depends on the font in
            // use. A longer caption can fail here though the layout numbers are unchanged.
            EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString();
            EXPECT_TRUE(b->parentWidget()->rect().contains(b->geometry()))
                << b->text().toStdString();
        }
        EXPECT_LE(d.chkMarkSpelling->geometry().right(), d.cmdOK->geometry().left())
            << d.chkMarkSpelling->text().toStdString();
    });
}

TEST_F(OptionsDialogFixture, OkTakesTheChoiceAndCancelLeavesTheFormat) {
    struct Case {
        const char* how;
        std::int32_t start;
        int choose;  // option to click before closing
        std::function<void(frmOptions&)> close;
        std::int32_t expected;
    };
    // The start and the option clicked differ in each row, so an expected value equal to the start
    // proves the click was dropped, and one equal to the choice proves it was taken.
    const Case cases[] = {
        {"OK to plain text", 0, 1, [](frmOptions& d) { d.cmdOK->click(); }, 1},
        {"OK to RTF", 1, 0, [](frmOptions& d) { d.cmdOK->click(); }, 0},
        {"Enter", 0, 1, [](frmOptions& d) { PressKey(d, Qt::Key_Return); }, 1},
        {"Cancel", 0, 1, [](frmOptions& d) { d.cmdCancel->click(); }, 0},
        {"Escape", 1, 0, [](frmOptions& d) { PressKey(d, Qt::Key_Escape); }, 1},
        {"closing the window", 0, 1, [](frmOptions& d) { d.close(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        OptionsHolder controller;
        controller.format = c.start;
        Show(controller, [&](frmOptions& d) {
            // The format doubles as the index of its option button: 0 is RTF, 1 is ASCII.
            EXPECT_TRUE(d.optTextStorageType[static_cast<std::size_t>(c.start)]->isChecked());
            d.optTextStorageType[static_cast<std::size_t>(c.choose)]->click();
            // The two options exclude each other, so clicking one must clear the other.
            EXPECT_FALSE(d.optTextStorageType[static_cast<std::size_t>(c.start)]->isChecked());
            c.close(d);
        });
        EXPECT_EQ(controller.format, c.expected);
    }
}

TEST_F(OptionsDialogFixture, AnUnknownFormatSelectsNeitherOption) {
    OptionsHolder controller;
    // 7 has no option button, so the dialog must open with none checked, and cancelling must hand
    // the 7 back untouched.
    controller.format = 7;
    Show(controller, [](frmOptions& d) {
        EXPECT_FALSE(d.optTextStorageType[0]->isChecked());
        EXPECT_FALSE(d.optTextStorageType[1]->isChecked());
        d.cmdCancel->click();
    });
    EXPECT_EQ(controller.format, 7);
}

TEST_F(OptionsDialogFixture, TheChoiceReachesTheRegistryOnlyAtCleanUp) {
    OptionsHolder controller;
    // Also stores the initial "0", without which the later save would find no key.
    GetOptionSettingsFromTheRegistry(controller);  // the controller's Display
    Show(controller, [](frmOptions& d) {
        d.optTextStorageType[1]->click();
        d.cmdOK->click();
    });
    EXPECT_EQ(controller.format, StoreAsPlainText);
    auto stored = [] {
        return modRegistryAPI::GetRegistryString(modRegistryAPI::HKEY_CURRENT_USER, kOptionsKeyPath,
                                                 kTextStorageFormatValue);
    };
    // OK has changed the controller alone; the registry still holds the value from the first load.
    EXPECT_EQ(stored(), "0");
    SaveOptionSettingsToTheRegistry(controller);  // the controller's CleanUp
    EXPECT_EQ(stored(), "1");

    // A new holder starts at 0, so the 1 expected below must have been read from the registry.
    OptionsHolder nextStart;
    GetOptionSettingsFromTheRegistry(nextStart);
    EXPECT_EQ(nextStart.format, StoreAsPlainText);
    EXPECT_TRUE(boxes.Shown().empty());
}

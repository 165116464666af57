/*
 * Checks the font dialog at three levels: the dialog widget hands back the values it was given,
 * the Qt service tells a cancel from an accepted choice, and the scripted service plays back
 * queued answers and logs the requests. ShowFont stays in a modal loop until the dialog closes, so
 * CloseModalSoon has to be called first; its zero timer then fires inside that loop and ends it.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontDialog>
#include <QTimer>

#include "QtTestApp.h"
#include "platform/fontdialog/FontDialog.h"

using namespace platform;

namespace {

FontChoice Sample() {
    FontChoice c;
    c.name = QStringLiteral("DejaVu Sans");
    c.size = 14;
    c.bold = true;
    c.italic = true;
    c.strikethru = true;
    c.underline = false;
    c.color = QColor(0x80, 0, 0);  // maroon
    return c;
}

// Closes the next modal dialog once the event loop runs it.
void CloseModalSoon(bool accept) {
    QTimer::singleShot(0, [accept] {
        // With no modal dialog active the cast gives null and nothing is closed.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            accept ? dialog->accept() : dialog->reject();
        }
    });
}

}  // namespace

TEST(FontDialog, SevenValuesInAreSevenValuesOut) {
    FontChooserDialog dialog(Sample(), cdlCFBoth | cdlCFEffects);
    EXPECT_EQ(dialog.Choice(), Sample());

    FontChoice custom = Sample();
    custom.color = QColor(1, 2, 3);
    custom.bold = false;
    custom.strikethru = false;
    custom.underline = true;
    FontChooserDialog customDialog(custom, cdlCFBoth | cdlCFEffects);
    EXPECT_EQ(customDialog.Choice(), custom);
    // RGB 1, 2, 3 is listed as "Custom", yet the exact colour still comes back from Choice().
    EXPECT_EQ(customDialog.findChild<QComboBox*>("colors")->currentText(), "Custom");

    // No family and no size given: none given back unless the user picks one.
    FontChoice mixed = Sample();
    mixed.name.clear();
    mixed.size = 0;
    FontChooserDialog mixedDialog(mixed, cdlCFBoth | cdlCFEffects);
    EXPECT_EQ(mixedDialog.Choice(), mixed);
    // Setting a font here plays the user's pick: family and size must now replace the blanks.
    mixedDialog.findChild<QFontDialog*>()->setCurrentFont(QFont("DejaVu Serif", 11));
    EXPECT_EQ(mixedDialog.Choice().name, "DejaVu Serif");
    EXPECT_EQ(mixedDialog.Choice().size, 11.0f);

    // Without the effects flag there is no colour choice; the colour goes back as it came.
    FontChooserDialog plain(custom, cdlCFBoth);
    EXPECT_EQ(plain.findChild<QComboBox*>("colors"), nullptr);
    EXPECT_EQ(plain.Choice().color, custom.color);
}

TEST(FontDialog, CancelIsToldApartFromAChoice) {
    QtFontDialogService service;
    CloseModalSoon(false);
    EXPECT_EQ(service.ShowFont(Sample(), cdlCFBoth | cdlCFEffects), std::nullopt);
    CloseModalSoon(true);
    EXPECT_EQ(service.ShowFont(Sample(), cdlCFBoth | cdlCFEffects), Sample());
}

TEST(FontDialog, ScriptedAnswersInOrderAndRefusesToGuess) {
    ScriptedFontDialogService scripted;
    ScopedFontDialogOverride use(scripted);
    FontChoice chosen = Sample();
    chosen.size = 20;
    scripted.QueueChoice(chosen);
    scripted.QueueCancel();
    EXPECT_EQ(FontDialog().ShowFont(Sample(), 259), chosen);
    EXPECT_EQ(FontDialog().ShowFont(chosen, 259), std::nullopt);
    // Both queued answers are used up, so a third call throws. It is logged all the same, which
    // gives the three entries checked next.
    EXPECT_THROW(FontDialog().ShowFont(Sample(), 259), std::logic_error);
    ASSERT_EQ(scripted.Log().size(), 3u);
    EXPECT_EQ(scripted.Log()[1].initial, chosen);
    EXPECT_EQ(scripted.Log()[0].flags, 259);
}

/*
 * Pins the text, style, title and owner of the box that ReportError shows for different kinds of
 * exception, and how Trapped runs an action and reports what it throws. A scripted message box
 * service takes the place of the real one, so each report lands in its list of shown boxes, where
 * the tests read it back. The box title comes from a global string that the fixture sets before
 * each test and clears after it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>

#include "hostapi/HostError.h"
#include "platform/msgbox/ScriptedMessageBoxService.h"
#include "support/modErrorHandling.h"
#include "support/modGlobalConstants.h"

namespace {

using modErrorHandling::ReportError;

class ErrorReport : public ::testing::Test {
  protected:
    void SetUp() override { modGlobalConstants::g_sAppTitle = QStringLiteral("Jotlet"); }
    void TearDown() override { modGlobalConstants::g_sAppTitle.clear(); }

    // The count check catches a second box, so a test that reports more than once calls
    // m_boxes.Clear() in between.
    const platform::ShownMessageBox& OnlyBox() {
        EXPECT_EQ(m_boxes.Shown().size(), 1u);
        return m_boxes.Shown().front();
    }

    platform::ScriptedMessageBoxService m_boxes;
    // Declared after m_boxes because it refers to it and must be destroyed first.
    platform::ScopedMessageBoxOverride m_override{m_boxes};
};

TEST_F(ErrorReport, HostFailureShowsModuleProcedureAndNegativeNumber) {
    try {
        throw base::RuntimeError(hostapi::HostError::ObjectDeleted, "Object has been deleted.");
    } catch (const base::RuntimeError& e) {
        ReportError(QStringLiteral("modGeneral"), QStringLiteral("LoadNoteFromShape"), e);
    }
    const platform::ShownMessageBox& box = OnlyBox();
    // The host's error number is printed as a signed decimal, and the lines are joined with CR LF.
    EXPECT_EQ(box.text, QStringLiteral("Problem in modGeneral.LoadNoteFromShape\r\n"
                                       "Error Number: -2032465408\r\n"
                                       "Error Description: Object has been deleted."));
    EXPECT_EQ(box.style, 64);  // OK only, information icon
    EXPECT_EQ(box.title, QStringLiteral("Jotlet"));
    EXPECT_EQ(box.owner, 0);
}

TEST_F(ErrorReport, EmptyDescriptionKeepsItsLine) {
    ReportError(QStringLiteral("Application"), QStringLiteral("Initialize"),
                base::RuntimeError(1000, ""));
    // The label and its trailing space stay even when there is nothing to put after them.
    EXPECT_EQ(OnlyBox().text, QStringLiteral("Problem in Application.Initialize\r\n"
                                             "Error Number: 1000\r\n"
                                             "Error Description: "));
}

TEST_F(ErrorReport, UnicodeDescriptionAndTitleAsLoaded) {
    modGlobalConstants::g_sAppTitle = QStringLiteral("Renamed");
    // The description is UTF-8: the bytes C3 BC must come out as U+00FC and E2 82 AC as U+20AC.
    // Read as Latin-1 they would give five characters instead of two.
    ReportError(QStringLiteral("m"), QStringLiteral("p"),
                base::RuntimeError(5, "Zeichen \xC3\xBC \xE2\x82\xAC"));
    EXPECT_EQ(OnlyBox().title, QStringLiteral("Renamed"));
    EXPECT_TRUE(
        OnlyBox().text.endsWith(QStringLiteral("Error Description: Zeichen \u00FC \u20AC")));
}

TEST_F(ErrorReport, TitleFallsBackToTheStringTableBeforeTheSharedStringsAreLoaded) {
    // Undoes what SetUp stored, leaving the title empty as it is before loading.
    modGlobalConstants::g_sAppTitle.clear();
    ReportError(QStringLiteral("m"), QStringLiteral("p"), base::RuntimeError(1, "x"));
    EXPECT_EQ(OnlyBox().title, QStringLiteral("Jotlet"));
}

TEST_F(ErrorReport, OtherExceptionsAndTheCatchAllForm) {
    struct Case {
        std::function<void()> raise;
        QString expectedTail;
    };
    // A RuntimeError keeps its own number, bad_alloc becomes 7 with a fixed text, another standard
    // exception becomes 51 with its what() text, and a thrown value of another type becomes 51
    // with "Unknown error".
    const Case cases[] = {
        {[] { throw base::RuntimeError(-5, "host"); },
         QStringLiteral("Error Number: -5\r\nError Description: host")},
        {[] { throw std::runtime_error("broken"); },
         QStringLiteral("Error Number: 51\r\nError Description: broken")},
        {[] { throw std::bad_alloc(); },
         QStringLiteral("Error Number: 7\r\nError Description: Out of memory")},
        {[] { throw 42; }, QStringLiteral("Error Number: 51\r\nError Description: Unknown error")},
    };
    for (const Case& c : cases) {
        try {
            c.raise();
        } catch (...) {
            // This form is given no exception; it works on the one being handled, so it has to be
            // called inside the catch block.
            ReportError(QStringLiteral("frmJotNotesMain"), QStringLiteral("RefreshForm"));
        }
    }
    // Must stop the test on a mismatch, because the loop below indexes the shown boxes by case
    // number.
    ASSERT_EQ(m_boxes.Shown().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(
            m_boxes.Shown()[i].text,
            QStringLiteral("Problem in frmJotNotesMain.RefreshForm\r\n") + cases[i].expectedTail);
    }

    m_boxes.Clear();
    // The cast below picks the overload for std::exception, which is tested here outside any catch
    // block.
    const std::logic_error logic("as std::exception");
    ReportError(QStringLiteral("m"), QStringLiteral("p"),
                static_cast<const std::exception&>(logic));
    EXPECT_EQ(OnlyBox().text,
              QStringLiteral(
                  "Problem in m.p\r\nError Number: 51\r\nError Description: as std::exception"));

    m_boxes.Clear();
    // Passed as a plain std::exception, the object is still a RuntimeError, so its own -7 is
    // expected and not the general 51.
    const base::RuntimeError asStd(-7, "still a run-time error");
    ReportError(QStringLiteral("m"), QStringLiteral("p"),
                static_cast<const std::exception&>(asStd));
    EXPECT_TRUE(OnlyBox().text.contains(QStringLiteral("Error Number: -7\r\n")));
}

TEST_F(ErrorReport, TrappedReportsWhatTheActionThrowsAndGoesOn) {
    int steps = 0;
    // An action that finishes gives true and shows no box.
    EXPECT_TRUE(modErrorHandling::Trapped("Window", "Initialize", [&] { ++steps; }));
    EXPECT_TRUE(m_boxes.Shown().empty());

    const bool finished = modErrorHandling::Trapped("Window", "Initialize", [&] {
        ++steps;
        throw base::RuntimeError(hostapi::HostError::ObjectDeleted, "Shape deleted");
        ++steps;
    });
    EXPECT_FALSE(finished);
    // One step from the first action and one from the second before its throw; the increment after
    // the throw is not reached.
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(OnlyBox().text, QStringLiteral("Problem in Window.Initialize\r\nError Number: ") +
                                  QString::number(hostapi::HostError::ObjectDeleted) +
                                  QStringLiteral("\r\nError Description: Shape deleted"));

    m_boxes.Clear();
    EXPECT_FALSE(modErrorHandling::Trapped("m", "p", [] { throw 42; }));
    EXPECT_EQ(
        OnlyBox().text,
        QStringLiteral("Problem in m.p\r\nError Number: 51\r\nError Description: Unknown error"));
}

TEST_F(ErrorReport, CatchAllFormOutsideAHandlerReportsNumberZero) {
    // No exception is being handled here, so the form finds nothing to describe and gives number 0
    // with an empty description.
    ReportError(QStringLiteral("m"), QStringLiteral("p"));
    EXPECT_EQ(OnlyBox().text,
              QStringLiteral("Problem in m.p\r\nError Number: 0\r\nError Description: "));
}

}  // namespace

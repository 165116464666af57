#pragma once

// A real substitute host on a small real drawing, the real add-in, and the
// scripted platform services, for driving the add-in through the host's own
// operations.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "HostDrawing.h"
#include "QtTestApp.h"
#include "ScriptedPlatform.h"
#include "addin/Application.h"
#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/core/HostShape.h"
#include "host/core/HostWindow.h"
#include "notes/cells/NoteCells.h"
#include "platform/pump/ModalShow.h"
#include "window/frmJotNotesMain.h"

namespace addintest {

class AddinFixture : public ::testing::Test {
  protected:
    void SetUp() override { m_host = m_drawing.AppPtr(); }

    void TearDown() override {
        m_controller.reset();
        m_document.reset();
        m_host.reset();
        m_drawing.Close();
    }

    // Opens the drawing in the host and starts the add-in on it.
    void OpenAndDisplay() {
        m_document = m_host->Open(m_path);
        m_controller = std::make_unique<jotlet::Application>();
        m_controller->Display(m_host);
    }

    host::HostWindow& DrawingWindow() { return *m_document->DrawingWindow(); }
    host::ShapeNode& Shape(std::size_t i) {
        return *DrawingWindow().OwnerDocument().Model().Pages().at(0)->Shapes().at(i);
    }
    window::frmJotNotesMain& Form() { return *m_controller->NotesWindow(); }
    QString Status() { return Form().abUIControl->Tool("abStatusBar", "lblStatus").Caption(); }
    platform::Tool& Tool(const char* band, const char* name) {
        return Form().abUIControl->Tool(band, name);
    }
    // The note as stored in the shape's cell (the formula text), or empty
    // when the cell is missing.
    std::string StoredFormula(host::ShapeNode& node, int note) {
        auto shape = m_document->ShapeObject(node);
        const std::string cell = NoteCells::CellName(note);
        return shape->CellExists(cell, 0) ? shape->Cells(cell)->Formula() : std::string();
    }
    // Types text into the editor as the user would.
    void Type(const QString& text);

    testcommon::HostDrawing m_drawing{"libvisio__color-boxes.vsdx", "boxes.vsdx"};
    const std::string& m_path = m_drawing.Path();
    // These only: inserting a picture goes through the real loader and
    // clipboard, and the tests that show dialogs script them themselves.
    testcommon::ScriptedPlatform m_platform{
        testcommon::ScriptedPlatform::kMessageBoxes | testcommon::ScriptedPlatform::kMousePointer |
            testcommon::ScriptedPlatform::kEventPump | testcommon::ScriptedPlatform::kKeyboard |
            testcommon::ScriptedPlatform::kFontDialog,
        m_drawing.FilePath("registry.ini")};
    platform::ScriptedMessageBoxService& m_boxes = m_platform.Boxes();
    platform::ScriptedMousePointerService& m_pointer = m_platform.Pointer();
    platform::ScriptedEventPumpService& m_pump = m_platform.Pump();
    platform::ScriptedKeyboardService& m_keys = m_platform.Keys();
    platform::ScriptedFontDialogService& m_fonts = m_platform.Fonts();
    std::shared_ptr<host::HostApplication> m_host;
    std::shared_ptr<host::HostDocument> m_document;
    std::unique_ptr<jotlet::Application> m_controller;
};

}  // namespace addintest

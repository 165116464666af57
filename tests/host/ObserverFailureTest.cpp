// A view that throws while it hears of a change: rollbacks, undo and redo
// still finish, every other view still hears the change, and no step is lost
// or left open.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <stdexcept>
#include <string>

#include "HostTestSupport.h"
#include "host/core/Drawing.h"
#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/core/HostShape.h"

using namespace hosttest;
using host::Drawing;
using host::ShapeNode;

namespace {

struct Refusing : host::DrawingObserver {
    bool refuse = true;
    void ShapeChanged(ShapeNode& /*shape*/) override {
        if (refuse) {
            throw std::runtime_error("the view failed");
        }
    }
};

struct Counting : host::DrawingObserver {
    int shapeCalls = 0;
    int undoCalls = 0;
    void ShapeChanged(ShapeNode& /*shape*/) override { ++shapeCalls; }
    void UndoStackChanged() override { ++undoCalls; }
};

class ObserverFailure : public ::testing::Test {
  protected:
    void SetUp() override {
        d = Drawing::Open(CopyTestDrawing(dir, "pyvsdx__test1.vsdx"));
        shape = d->Pages()[0]->Shapes().front();
        ASSERT_FALSE(shape->Section("User", -1, true));
        d->AddObserver(&refusing);
        d->AddObserver(&counting);
    }
    std::string PinX() const { return shape->Formula("PinX"); }

    QTemporaryDir dir;
    std::unique_ptr<Drawing> d;
    ShapeNode* shape = nullptr;
    Refusing refusing;
    Counting counting;
};

}  // namespace

// The section AddNamedRow adds is told to the views inside the row's step; the
// failure unwinds that step, whose rollback the failing view hears again.
// That second failure used to escape the step's destructor while the first
// was in flight, which ends the program.
TEST_F(ObserverFailure, RollbackDuringTheFailureEndsTheStepAndKeepsTheFirstError) {
    EXPECT_THROW(d->AddNamedRow(*shape, "User", "Extra"), std::runtime_error);
    EXPECT_FALSE(shape->Section("User", -1, true));
    EXPECT_FALSE(d->InStep());
    EXPECT_FALSE(d->CanUndo());
    EXPECT_FALSE(d->Modified());
    EXPECT_EQ(counting.shapeCalls, 2);  // the section, then its rollback

    refusing.refuse = false;
    d->AddNamedRow(*shape, "User", "Extra");
    EXPECT_TRUE(shape->HasCell("User.Extra", true));
    EXPECT_EQ(d->UndoName(), "Add Row");
}

TEST_F(ObserverFailure, UndoAndRedoThatAViewRefusesLoseNoStep) {
    const std::string before = PinX();
    refusing.refuse = false;
    d->SetFormula(*shape, "PinX", "3");
    refusing.refuse = true;
    const int undoCalls = counting.undoCalls;

    EXPECT_THROW(d->Undo(), std::runtime_error);
    EXPECT_EQ(PinX(), before);
    EXPECT_FALSE(d->CanUndo());
    EXPECT_EQ(d->RedoName(), "Edit Cell");
    EXPECT_EQ(counting.undoCalls, undoCalls + 1);

    EXPECT_THROW(d->Redo(), std::runtime_error);
    EXPECT_EQ(PinX(), "3");
    EXPECT_EQ(d->UndoName(), "Edit Cell");
    EXPECT_FALSE(d->CanRedo());
    EXPECT_EQ(counting.undoCalls, undoCalls + 2);
}

// An add-in's scope that adopted the pending "Add-in Changes" and is rolled
// back while a view fails: the adopted changes still become their own step.
TEST_F(ObserverFailure, RolledBackScopeStillClosesTheAdoptedStep) {
    refusing.refuse = false;
    d->BeginImplicitStep("Add-in Changes");
    d->AddSection(*shape, "User");
    d->BeginScope("Save Note 1");
    d->SetFormula(*shape, "PinX", "3");
    refusing.refuse = true;

    EXPECT_THROW(d->EndStep(false), std::runtime_error);
    EXPECT_FALSE(d->InStep());
    EXPECT_FALSE(d->InImplicitStep());
    EXPECT_EQ(d->UndoNames(), std::vector<std::string>{"Add-in Changes"});
    EXPECT_NE(PinX(), "3");
    EXPECT_TRUE(shape->Section("User", -1, true));

    refusing.refuse = false;
    d->Undo();
    EXPECT_FALSE(shape->Section("User", -1, true));
}

// An add-in's undo scope spans every open drawing: a failing view of the first
// leaves the second's step closed too.
TEST(ObserverFailureInScopes, EveryDrawingsStepEndsWhenOneViewFails) {
    QTemporaryDir dir;
    auto app = host::HostApplication::Create();
    auto first = app->Open(CopyTestDrawing(dir, "pyvsdx__test1.vsdx"));
    auto second = app->Open(CopyTestDrawing(dir, "pyvsdx__test2.vsdx"));
    Refusing refusing;
    first->Model().AddObserver(&refusing);
    ShapeNode& a = *first->Model().Pages()[0]->Shapes().front();
    ShapeNode& b = *second->Model().Pages()[0]->Shapes().front();
    const std::string pinA = a.Formula("PinX");
    const std::string pinB = b.Formula("PinX");
    refusing.refuse = false;

    const auto scope = app->BeginUndoScope("Move");
    first->ShapeObject(a)->Cells("PinX")->SetFormula("3");
    second->ShapeObject(b)->Cells("PinX")->SetFormula("4");
    refusing.refuse = true;
    EXPECT_THROW(app->EndUndoScope(scope, false), std::runtime_error);

    for (auto* doc : {first.get(), second.get()}) {
        EXPECT_FALSE(doc->Model().InStep());
        EXPECT_FALSE(doc->Model().CanUndo());
    }
    EXPECT_EQ(a.Formula("PinX"), pinA);
    EXPECT_EQ(b.Formula("PinX"), pinB);
}

// The Notes overview as a user meets it: the real add-in library loaded from
// the build's add-ons folder into the real jotlet-host windows, offscreen.
// The overview is opened from the Add-ons menu and from the notes window's
// command, and read and driven through its widgets only: the rows it lists,
// the search box and its options, a click on a row.

#include "HostFolders.h"
#include "QtTestApp.h"
#include "TestDrawing.h"
#include "host/core/Drawing.h"
#include "host/core/HostShape.h"
#include "host/ui/DrawingMainWindow.h"
#include "host/ui/HostSettings.h"
#include "host/ui/HostUi.h"
#include "notes/cells/NoteCells.h"
#include "platform/editor/RichTextBox.h"
#include "platform/msgbox/ScriptedMessageBoxService.h"
#include "platform/registry/FileRegistry.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kDrawing = "aspose__Working-with-Pages__Drawing1.vsdx";

// The overview as it sits in its dock, reached through its widgets.
struct Overview {
    // These widgets belong to the pane, so the pointers are good only while it stays open.
    QDockWidget* dock = nullptr;
    QLineEdit* search = nullptr;
    QCheckBox* matchCase = nullptr;
    QCheckBox* wholeWords = nullptr;
    QTableView* table = nullptr;
    QLabel* count = nullptr;

    // False for the empty value that TheOverview returns on failure. The check boxes are not
    // covered; the search test asserts them itself.
    explicit operator bool() const { return table != nullptr && search != nullptr; }
    // The model the table shows, so row numbers and counts are those left after searching and
    // sorting.
    QAbstractItemModel* Model() const { return table->model(); }
    QString Cell(int row, int column) const {
        return Model()->index(row, column).data().toString();
    }
    // Each row as "page|shape|notes|first line 1|2|3".
    std::vector<std::string> Rows() const {
        // The six columns are page, shape, note digits and the first lines of notes 1 to 3. A
        // shape with only note 2 gives "page|shape|- 2 -||first line|".
        std::vector<std::string> out;
        for (int r = 0; r < Model()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < Model()->columnCount(); ++c) {
                cells << Cell(r, c);
            }
            out.push_back(cells.join(u'|').toStdString());
        }
        return out;
    }
    void ClickRow(int row) const {
        const QModelIndex at = Model()->index(row, 1);
        // The mouse event uses viewport coordinates, so the row has to be scrolled into view
        // before its rectangle is taken.
        table->scrollTo(at);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualRect(at).center());
    }
};

class NotesOverviewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_folders.emplace(m_dir.path(), JOTLET_ADDONS);
        m_app = host::HostApplication::Create();
        m_ui = testcommon::TestHostUi(m_app);
        ASSERT_TRUE(m_ui->LoadAddinFolders().isEmpty());
        m_path =
            QString::fromStdString(testcommon::CopyTestDrawing(m_dir, kDrawing, "drawing.vsdx"));
        m_w = m_ui->OpenFile(m_path);
        ASSERT_NE(m_w, nullptr);
        m_w->resize(1200, 800);
        m_w->show();
        QApplication::processEvents();
        // The tests use pages 1, 2 and the last one as three different pages.
        ASSERT_GE(Doc().Pages()->Count(), 3);
    }
    void TearDown() override {
        // No test here expects a message box. The text of the first box is read only when the
        // check fails, so indexing an empty list cannot happen.
        EXPECT_TRUE(m_boxes.Shown().empty()) << m_boxes.Shown()[0].text.toStdString();
        // The user interface goes before the application it was built on, and the deferred
        // deletions are then sent by hand because no event loop follows.
        m_ui.reset();
        m_app.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    host::HostDocument& Doc() { return m_w->CoreDocument(); }
    std::shared_ptr<hostapi::IPage> Page(std::int16_t index) { return Doc().Pages()->Item(index); }
    std::int16_t LastPage() { return Doc().Pages()->Count(); }
    std::shared_ptr<hostapi::IShape> Shape(std::int16_t page, std::int32_t index) {
        return Page(page)->Shapes()->Item(index);
    }
    // Lets the windows and the overview catch up with the changes.
    static void Settle() {
        // Several passes, so that work queued while one pass runs is handled by a later one before
        // the test looks at the result.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
        }
    }

    // An entry of the window's Add-ons menu by its program identifier.
    QAction* AddonsEntry(const char* progId) {
        for (QAction* top : m_w->menuBar()->actions()) {
            if (top->menu() != nullptr && top->text() == QStringLiteral("&Add-ons")) {
                emit top->menu()->aboutToShow();
                for (QAction* a : top->menu()->actions()) {
                    // The entry is recognised by its tooltip, which holds the program identifier.
                    if (a->toolTip() == QLatin1String(progId)) {
                        return a;
                    }
                }
            }
        }
        ADD_FAILURE() << "no Add-ons entry " << progId;
        return nullptr;
    }
    void Start(const char* progId) {
        // With no such entry, AddonsEntry has already recorded the failure and nothing is
        // triggered.
        if (QAction* entry = AddonsEntry(progId)) {
            entry->trigger();
            Settle();
        }
    }

    // The docks of the drawing window that hold a widget of the given object name.
    std::vector<QDockWidget*> DocksWith(const QString& objectName) {
        std::vector<QDockWidget*> out;
        for (const auto& pane : m_w->CoreWindow().Panes()) {
            // Closed panes count as having no dock, so a pane the user has closed is not found
            // here.
            QDockWidget* dock = pane->IsClosed() ? nullptr : m_w->DockOf(*pane);
            if (dock != nullptr && dock->widget() != nullptr &&
                dock->widget()->findChild<QWidget*>(objectName) != nullptr) {
                out.push_back(dock);
            }
        }
        return out;
    }
    Overview TheOverview() {
        const auto docks = DocksWith(QStringLiteral("NotesOverview"));
        // Exactly one pane is required: a second overview fails the test just as a missing one
        // does.
        if (docks.size() != 1) {
            ADD_FAILURE() << docks.size() << " overview panes";
            return {};
        }
        Overview o;
        o.dock = docks[0];
        QWidget* pane = o.dock->widget()->findChild<QWidget*>(QStringLiteral("NotesOverview"));
        o.search = pane->findChild<QLineEdit*>(QStringLiteral("OverviewSearch"));
        o.table = pane->findChild<QTableView*>(QStringLiteral("OverviewTable"));
        o.count = pane->findChild<QLabel*>();
        // The boxes are told apart by their text: "&Match case" is one, and whatever else is found
        // is taken for the whole-words option.
        for (QCheckBox* box : pane->findChildren<QCheckBox*>()) {
            (box->text() == QStringLiteral("&Match case") ? o.matchCase : o.wholeWords) = box;
        }
        return o;
    }
    QTextEdit* NotesEditor() {
        // The notes pane is the one that contains a RichTextBox. The result is null while no such
        // pane is open.
        for (QDockWidget* dock : DocksWith(QString())) {
            if (auto* box = dock->widget()->findChild<platform::RichTextBox*>()) {
                return box->Editor();
            }
        }
        return nullptr;
    }

    // The rows the overview must show, read from the drawing itself: every
    // top-level shape of every page with a note holding text, in page order.
    std::vector<std::string> Expected() {
        // Built from the note cells without asking the overview, so that comparing the two is a
        // real check.
        std::vector<std::string> out;
        auto pages = Doc().Pages();
        for (std::int16_t p = 1; p <= pages->Count(); ++p) {
            auto shapes = pages->Item(p)->Shapes();
            for (std::int32_t s = 1; s <= shapes->Count(); ++s) {
                auto shape = shapes->Item(s);
                std::string digits;
                for (int n = 1; n <= 3; ++n) {
                    // A missing note and an empty one both count as "-". Notes 1 and 3 give "1 -
                    // 3", and a shape left with "- - -" is not listed.
                    const auto note = NoteCells::ReadNote(*shape, n);
                    digits += (n > 1 ? " " : "") +
                              std::string(note && !note->empty() ? std::to_string(n) : "-");
                }
                if (digits != "- - -") {
                    out.push_back(pages->Item(p)->Name() + "|" + shape->Name() + "|" + digits);
                }
            }
        }
        return out;
    }
    // The rows shown, cut to page, shape and note digits.
    static std::vector<std::string> Listed(const Overview& o) {
        std::vector<std::string> out;
        for (const std::string& row : o.Rows()) {
            // Finds the third bar and keeps what stands before it: "P|S|- 2 -||text|" becomes
            // "P|S|- 2 -". A bar in a page or shape name would shift the cut.
            std::size_t bar = row.find('|');
            bar = row.find('|', bar + 1);
            bar = row.find('|', bar + 1);
            out.push_back(row.substr(0, bar));
        }
        return out;
    }

    // Notes on shapes of the first, second and last (a background) pages; a
    // second shape of the second page gets note cells without text (no row).
    void WriteNotes() {
        // Four notes on three shapes, so the overview starts with three rows. The shape on the
        // last page has notes 1 and 3, which lets a search hit note 3 while the notes pane shows
        // note 1.
        NoteCells::WriteNote(*Shape(1, 1), 2, "{\\rtf1\\ansi Ask {\\b Finance} about it\\par}");
        NoteCells::WriteNote(*Shape(2, 1), 1, "Check the supplier list\nsecond line");
        NoteCells::WriteNote(*Shape(LastPage(), 1), 1, "Review before release");
        NoteCells::WriteNote(*Shape(LastPage(), 1), 3, "Mention the Quarterly budget");
        ASSERT_GT(Page(2)->Shapes()->Count(), 1);
        NoteCells::EnsureNoteCells(*Shape(2, 2));
        // Ends the undo step these writes belong to, so that a later Undo in a test does not take
        // them back with its own change.
        Doc().CloseImplicitStep();
    }

    QTemporaryDir m_dir;
    QString m_path;
    std::optional<testcommon::HostFolders> m_folders;
    // Records message boxes instead of showing them, so none can block the run; TearDown checks
    // that there were none.
    platform::ScriptedMessageBoxService m_boxes;
    // Declared after the service it points to, so the override ends before the service is
    // destroyed.
    platform::ScopedMessageBoxOverride m_boxesOverride{m_boxes};
    std::shared_ptr<host::HostApplication> m_app;
    std::unique_ptr<hostui::HostUi> m_ui;
    hostui::DrawingMainWindow* m_w = nullptr;
};

}  // namespace

TEST_F(NotesOverviewTest, ListsExactlyTheShapesWithNotesAndFollowsTheDrawing) {
    WriteNotes();
    Start("Jotlet.Overview");
    Overview o = TheOverview();
    ASSERT_TRUE(o);
    EXPECT_EQ(o.dock->windowTitle(), QStringLiteral("Notes overview"));
    // The fixed count guards the comparison below, which two empty lists would pass as well.
    ASSERT_EQ(Expected().size(), 3u);
    EXPECT_EQ(Listed(o), Expected());
    // The first line of each note, as plain text.
    EXPECT_NE(o.Rows()[0].find("||Ask Finance about it|"), std::string::npos) << o.Rows()[0];
    EXPECT_NE(o.Rows()[1].find("|Check the supplier list||"), std::string::npos) << o.Rows()[1];
    EXPECT_EQ(o.count->text(), QStringLiteral("3 of 3 shapes with notes"));

    // The row count is written out by hand, besides the comparison with Expected(), so an error
    // shared by the note cells and the overview still shows.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::size_t rows;
    };
    auto extra = Shape(2, 2);  // note cells without text so far
    auto first = Shape(2, 1);
    // The rename goes through the host's own shape class, which the interface pointer has to be
    // cast to.
    auto* core = dynamic_cast<host::HostShape*>(first.get());
    ASSERT_NE(core, nullptr);
    // The steps build on one another and must keep their order: each undo takes back the step
    // before it. Starting from three rows, the counts run 4, 3, 4, 4, 3, 4, 5, 4.
    const std::vector<Step> steps = {
        {"a note saved", [&] { NoteCells::WriteNote(*extra, 3, "Later"); }, 4},
        {"a note cleared", [&] { NoteCells::WriteNote(*extra, 3, ""); }, 3},
        {"undo of the clearing", [&] { Doc().Undo(); }, 4},
        {"a rename", [&] { core->Rename("Renamed shape"); }, 4},
        {"a delete",
         [&] {
             m_w->CoreWindow().SetPage(*first->ContainingPage());
             m_w->CoreWindow().Select(*first, hostapi::visSelect);
             m_w->CoreWindow().DeleteSelection();
         },
         3},
        {"undo of the delete", [&] { Doc().Undo(); }, 4},
        {"a paste",
         [&] {
             // The earlier selection is dropped first, so exactly one shape is copied and the
             // paste adds exactly one row.
             m_w->CoreWindow().Select(*first, hostapi::visDeselectAll | hostapi::visSelect);
             m_w->CoreWindow().Copy();
             m_w->CoreWindow().Paste();
         },
         5},
        {"undo of the paste", [&] { Doc().Undo(); }, 4},
    };
    for (const Step& step : steps) {
        step.act();
        // Closing the undo step after each action keeps the next step's Undo to that one action.
        Doc().CloseImplicitStep();
        Settle();
        EXPECT_EQ(o.Model()->rowCount(), static_cast<int>(step.rows)) << step.what;
        EXPECT_EQ(Listed(o), Expected()) << step.what;
    }

    // Pages going and coming: the drawing read again without its last page,
    // then with it.
    ASSERT_TRUE(Doc().Save());
    // The bytes of the saved file are kept in memory, so that the last page can be put back
    // exactly later on.
    const QByteArray saved = [&] {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const std::size_t before = Doc().Model().Pages().size();
    const std::string goneName = Doc().Model().Pages().back()->Name();
    const auto listed = Listed(o);
    const auto onGone = std::count_if(listed.begin(), listed.end(), [&](const std::string& row) {
        // The bar after the name keeps a page from matching another whose name merely begins the
        // same way.
        return row.starts_with(goneName + "|");
    });
    // Without a row on the page that goes, its removal would prove nothing.
    ASSERT_GT(onGone, 0);
    {
        host::Drawing& d = Doc().Model();
        const std::string part = "visio/pages/pages.xml";
        // The node is a handle into the part's own XML tree, so the page is removed in place. The
        // part is then marked as changed before the drawing is saved over its file.
        pugi::xml_node pages = d.Parts().Xml(part).document_element();
        pages.remove_child(pages.last_child());
        d.Parts().MarkChanged(part);
        d.Save(m_path.toStdString());
    }
    Doc().Reload();
    Settle();
    ASSERT_EQ(Doc().Model().Pages().size(), before - 1);
    EXPECT_EQ(Listed(o), Expected());
    // Only one of the four rows is on the last page, so three are left.
    EXPECT_EQ(o.Model()->rowCount(), 4 - onGone);
    {
        // Truncate matters: the file now on disk may be longer than the bytes written back.
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(saved);
    }
    Doc().Reload();
    Settle();
    EXPECT_EQ(Listed(o), Expected());
    EXPECT_EQ(o.Model()->rowCount(), 4);
}

TEST_F(NotesOverviewTest, SearchFiltersAsTheUserTypesWithTheFindOptions) {
    WriteNotes();
    Start("Jotlet.Overview");
    Overview o = TheOverview();
    ASSERT_TRUE(o);
    ASSERT_NE(o.matchCase, nullptr);
    ASSERT_NE(o.wholeWords, nullptr);
    // Typing can start at once, without a click into the box.
    EXPECT_TRUE(o.search->hasFocus());

    // A word only in note 3 of a shape on the last page, typed key by key.
    QTest::keyClicks(o.search, QStringLiteral("quarterly"));
    // There is no Settle before this check: the filter has to follow the key presses directly. The
    // lower-case query finds "Quarterly" because matching case is off at first.
    ASSERT_EQ(o.Model()->rowCount(), 1);
    EXPECT_EQ(o.Cell(0, 0).toStdString(), Page(LastPage())->Name());
    EXPECT_EQ(o.Cell(0, 1).toStdString(), Shape(LastPage(), 1)->Name());
    EXPECT_EQ(o.count->text(), QStringLiteral("1 of 3 shapes with notes"));
    // The note the text was found in is marked, the others not.
    auto bold = [&](int column) {
        // Columns 3 to 5 hold notes 1 to 3, so note n is in column n + 2.
        return o.Model()->index(0, column).data(Qt::FontRole).value<QFont>().bold();
    };
    EXPECT_TRUE(bold(5));
    EXPECT_FALSE(bold(3));
    // ... and scrolled into sight in the narrow pane.
    EXPECT_TRUE(
        o.table->viewport()->rect().intersects(o.table->visualRect(o.Model()->index(0, 5))));

    struct Case {
        const char* query;
        bool matchCase;
        bool wholeWords;
        int rows;
    };
    // "the" occurs in "Check the supplier list" and in "Mention the Quarterly budget", as a whole
    // word both times. "financ" is only part of a word, so whole words drop it. "second line" is
    // not a first line, which shows that the whole note is searched and not just the text in the
    // table.
    const Case cases[] = {
        {"", false, false, 3},
        {"the", false, false, 2},
        {"the", false, true, 2},
        {"Quarterly", true, false, 1},
        {"quarterly", true, false, 0},
        {"financ", false, false, 1},
        {"financ", false, true, 0},
        {"FINANCE", false, true, 1},
        {"second line", false, false, 1},
        {"nowhere", false, false, 0},
    };
    for (const Case& c : cases) {
        // Each case sets both options and the text, so nothing is left over from the case before.
        o.matchCase->setChecked(c.matchCase);
        o.wholeWords->setChecked(c.wholeWords);
        o.search->setText(QString::fromUtf8(c.query));
        EXPECT_EQ(o.Model()->rowCount(), c.rows)
            << '"' << c.query << "\" case " << c.matchCase << " words " << c.wholeWords;
    }

    // Sorting by shape name, both ways, with the search cleared.
    o.search->clear();
    o.matchCase->setChecked(false);
    o.wholeWords->setChecked(false);
    o.table->sortByColumn(1, Qt::AscendingOrder);
    std::vector<QString> names;
    for (int r = 0; r < o.Model()->rowCount(); ++r) {
        names.push_back(o.Cell(r, 1));
    }
    // The names are compared without regard to case, the order the table is expected to sort by.
    auto caseless = [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    };
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), caseless));
    o.table->sortByColumn(1, Qt::DescendingOrder);
    // The last name in ascending order has to come first in descending order.
    EXPECT_EQ(o.Cell(0, 1), names.back());
}

TEST_F(NotesOverviewTest, AClickShowsThePageSelectsTheShapeAndTheNotesPaneFollows) {
    WriteNotes();
    Start("Jotlet.Application");
    ASSERT_NE(NotesEditor(), nullptr);
    // The notes window's own command opens the overview, once.
    auto command = [&] {
        // Only the notes pane is open at this point, so the first dock is the one whose actions
        // are searched.
        for (QAction* a : DocksWith(QString())[0]->widget()->findChildren<QAction*>()) {
            if (a->text() == QStringLiteral("&Notes Overview")) {
                return a;
            }
        }
        // The cast gives both returns of the lambda the same type.
        return static_cast<QAction*>(nullptr);
    }();
    ASSERT_NE(command, nullptr);
    command->trigger();
    Settle();
    // The second trigger must not open another pane; TheOverview fails if there are two.
    command->trigger();
    Settle();
    Overview o = TheOverview();
    ASSERT_TRUE(o);
    // The window has to start on another page, or the click below would not show that it changes
    // pages.
    ASSERT_NE(m_w->CoreWindow().Page(), Page(LastPage()));

    QTest::keyClicks(o.search, QStringLiteral("Quarterly"));
    ASSERT_EQ(o.Model()->rowCount(), 1);
    o.ClickRow(0);
    Settle();
    auto shape = Shape(LastPage(), 1);
    EXPECT_EQ(m_w->CoreWindow().Page(), Page(LastPage()));
    // Tabs count from 0 and pages from 1.
    EXPECT_EQ(m_w->PageTabs()->currentIndex(), LastPage() - 1);
    ASSERT_EQ(m_w->CoreWindow().Selection()->Count(), 1);
    EXPECT_EQ(m_w->CoreWindow().Selection()->Item(1), shape);
    // The search hit was in note 3, yet the pane shows note 1: the jump selects the shape and
    // leaves the pane's current note as it was.
    EXPECT_EQ(NotesEditor()->toPlainText(), QStringLiteral("Review before release"));

    // The overview follows the drawing's selection the other way too.
    o.search->clear();
    // The search was cleared first because this shape's row was filtered out by "Quarterly" and
    // could not have become the current one.
    m_w->CoreWindow().SetPage(*Page(2));
    m_w->CoreWindow().Select(*Shape(2, 1), hostapi::visSelect);
    Settle();
    ASSERT_TRUE(o.table->currentIndex().isValid());
    EXPECT_EQ(o.Cell(o.table->currentIndex().row(), 1).toStdString(), Shape(2, 1)->Name());
}

TEST_F(NotesOverviewTest, TheKeyboardAloneGoesFromTheSearchToTheShape) {
    WriteNotes();
    Start("Jotlet.Overview");
    Overview o = TheOverview();
    ASSERT_TRUE(o);
    ASSERT_NE(m_w->CoreWindow().Page(), Page(LastPage()));
    QTest::keyClicks(o.search, QStringLiteral("quarterly"));
    ASSERT_EQ(o.Model()->rowCount(), 1);
    // Down leaves the box for the rows (the text stays), Enter on the row jumps.
    QTest::keyClick(o.search, Qt::Key_Down);
    EXPECT_EQ(o.search->text(), QStringLiteral("quarterly"));
    // The Down key also has to make a row current, since Enter acts on the current row.
    ASSERT_EQ(o.table->currentIndex().row(), 0);
    // Sent to the table itself, which stands for the focus having moved there.
    QTest::keyClick(o.table, Qt::Key_Return);
    Settle();
    EXPECT_EQ(m_w->CoreWindow().Page(), Page(LastPage()));
    ASSERT_EQ(m_w->CoreWindow().Selection()->Count(), 1);
    EXPECT_EQ(m_w->CoreWindow().Selection()->Item(1), Shape(LastPage(), 1));
}

TEST_F(NotesOverviewTest, OpeningBesideTheNotesPaneKeepsTheWidthTheUserGaveIt) {
    Start("Jotlet.Application");
    const auto notes = DocksWith(QString());
    ASSERT_EQ(notes.size(), 1u);
    m_w->resizeDocks({notes[0]}, {520}, Qt::Horizontal);  // not the third of 1200
    Settle();
    // The width is measured rather than assumed, since the layout need not grant exactly 520. The
    // next check makes sure it differs from the default third, 400, so that a reset to the default
    // would be noticed.
    const int chosen = notes[0]->width();
    ASSERT_NE(chosen, 400);
    Start("Jotlet.Overview");
    ASSERT_TRUE(TheOverview());
    EXPECT_EQ(notes[0]->width(), chosen);
}

TEST_F(NotesOverviewTest, ClosingThePaneEndsTheOverviewAndItOpensAgain) {
    WriteNotes();
    Start("Jotlet.Overview");
    ASSERT_TRUE(TheOverview());
    // The dock's close button, as the host reports it.
    for (const auto& pane : m_w->CoreWindow().Panes()) {
        if (!pane->IsClosed() && pane->Caption() == "Notes overview") {
            pane->UserClosed();
        }
    }
    Settle();
    // The closed pane must be gone from the window's open panes before the overview is started
    // again.
    EXPECT_TRUE(DocksWith(QStringLiteral("NotesOverview")).empty());
    // A note saved meanwhile is there when it opens again.
    NoteCells::WriteNote(*Shape(2, 2), 1, "Written while closed");
    Start("Jotlet.Overview");
    Start("Jotlet.Overview");  // the open one is shown, not a second
    Overview o = TheOverview();
    ASSERT_TRUE(o);
    EXPECT_EQ(Listed(o), Expected());
    EXPECT_EQ(o.Model()->rowCount(), 4);

    // Closing the drawing takes the overview with it.
    ASSERT_TRUE(Doc().RequestClose());
    // The drawing's window goes away here, so m_w must not be used after this; TearDown does not
    // touch it.
    Settle();
    EXPECT_TRUE(m_ui->Windows().empty());
}

// Random sequences of what a user does in the host and in the notes window,
// checked after every step against a plain model of each shape's three notes:
// what the shapes store, what the window shows, the questions it asks and
// the host's undo and redo lists must all be the model's. A failing step
// prints the seed and every step up to it.

#include "AddinTestSupport.h"

#include <array>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "platform/editor/RichTextBox.h"
#include "rtf/core/RtfToText.h"

using addintest::AddinFixture;

namespace {

// The message box answers to the question whether typing should be saved; the question about a
// changed note takes 0 to 2 instead.
constexpr int kYes = 6;
constexpr int kNo = 7;
// The two values given to SetTextStorageFormat. The model holds plain text under both, so RTF is
// turned into text before it is compared.
constexpr int kPlainText = 1;
constexpr int kRtf = 0;

using Notes = std::array<std::string, 3>;

// A missing set of cells and a set of empty notes are different states: the first save into a
// shape creates all three notes, even if just one has text.
struct ModelShape {
    std::string name;
    std::optional<Notes> notes;  // nullopt: the shape has no note cells
};

// The shapes of the page by ID.
using ModelPage = std::map<std::int32_t, ModelShape>;

// What the user may type: quotes, braces and backslashes (which the RTF and
// the cell formula escape), and letters beyond ASCII and beyond the BMP.
const std::vector<std::string> kWords = {"alpha",
                                         " beta",
                                         " \"quoted\"",
                                         " {brace}",
                                         " back\\slash",
                                         " \xC3\xA9t\xC3\xA9",
                                         " \xE6\xBC\xA2\xE5\xAD\x97",
                                         " \xF0\x9F\x99\x82",
                                         " 1,2;3"};

// Keeps the order given, since the order of a selection matters: {3,1} and {1,3} have different
// first shapes.
std::string Describe(const std::vector<std::int32_t>& ids) {
    std::string out = "{";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        out += (i ? "," : "") + std::to_string(ids[i]);
    }
    return out + "}";
}

// Keeps an empty note, shown as a pair of quotes, apart from a shape without note cells.
std::string Quote(const std::optional<std::string>& text) {
    return text ? "\"" + *text + "\"" : "(no cells)";
}

struct ModelRun {
    std::uint32_t seed;
    int format;
};

// The model and the host go through the same steps side by side. Step picks an action, applies it
// to the model and to the host, and queues the answers the model expects to be needed; Difference
// then compares the two. One seeded generator supplies the actions as well as the answers, so a
// seed fixes the whole run.
class NotesModel : public AddinFixture, public ::testing::WithParamInterface<ModelRun> {
  protected:
    void Run(std::uint32_t seed, int steps, int format);

  private:
    // --- the model ---
    std::optional<std::string> StoredInModel(std::int32_t id, int note) const {
        // Throws for an ID that is not on the page, so a caller must know that the shape still
        // exists.
        const ModelShape& shape = m_page.at(id);
        if (!shape.notes) {
            return std::nullopt;
        }
        return (*shape.notes)[static_cast<std::size_t>(note - 1)];
    }
    // Stores the whole page as it is now, so it has to be called before the change. As in any undo
    // list, a new change makes the redo steps void.
    void Record() {
        m_undo.push_back(m_page);
        m_redo.clear();
    }
    // The window's save: the editor's text into every selected shape that is
    // still there, each in its own undo step.
    void ModelSave(const std::vector<std::int32_t>& targets) {
        for (const std::int32_t id : targets) {
            // An undo or redo may have removed some of the shapes that were selected when the
            // typing was done.
            if (m_page.count(id) == 0) {
                continue;
            }
            // A write that changes nothing is no undo step.
            if (StoredInModel(id, m_note) == m_editor) {
                continue;
            }
            Record();
            ModelShape& shape = m_page[id];
            if (!shape.notes) {
                shape.notes = Notes{};
            }
            (*shape.notes)[static_cast<std::size_t>(m_note - 1)] = m_editor;
        }
        // After a save the stored note of the first shape is what the window knows, so a later
        // comparison does not take the window's own save for a change from outside.
        m_dirty = false;
        m_shown.reset();
        if (!m_selection.empty() && m_page.count(m_selection.front()) != 0) {
            m_shown = StoredInModel(m_selection.front(), m_note);
        }
    }
    // The window shows the bound shape's current note as stored.
    void ModelLoad() {
        m_dirty = false;
        if (m_selection.empty()) {
            m_shown.reset();
            m_editor.clear();
            return;
        }
        // The first selected shape supplies the text. A shape without cells shows an empty editor,
        // while m_shown stays without a value.
        m_shown = StoredInModel(m_selection.front(), m_note);
        m_editor = m_shown.value_or(std::string());
    }
    // The question before the typing is left: the answer is chosen here and
    // queued for the window. True for Yes.
    bool Ask() {
        // The answer is queued now, so this must run before the host action that raises the
        // question. It also adds to the last log entry, so the step must have been logged already.
        const bool yes = m_random() % 2 == 0;
        m_boxes.QueueAnswer(yes ? kYes : kNo);
        ++m_questions;
        m_log.back() += yes ? " [asked: Yes]" : " [asked: No]";
        return yes;
    }
    // The question when the bound note changed under typing: Keep Mine saves
    // the typing over it, Take Theirs shows the stored note, Keep Both adds
    // the stored note's text under a heading and leaves it to be saved.
    void AskAboutChangedNote() {
        // The number drawn is itself the answer: 0 keeps the typing, 1 takes the stored note, 2
        // keeps both.
        const int choice = static_cast<int>(m_random() % 3);
        m_boxes.QueueAnswer(choice);
        ++m_questions;
        m_log.back() += std::array{" [asked: Keep Mine]", " [asked: Take Theirs]",
                                   " [asked: Keep Both]"}[static_cast<std::size_t>(choice)];
        if (choice == 0) {
            ModelSave(m_selection);
        } else if (choice == 1) {
            ModelLoad();
        } else {
            // The stored note is taken as seen, so the same change is not asked about again. With
            // "x" typed in note 2 and "alpha" stored, the editor then holds "x", the line "Note 2
            // as changed outside this pane:" and "alpha". An empty or missing stored note adds
            // nothing.
            m_shown = StoredInModel(m_selection.front(), m_note);
            if (m_shown && !m_shown->empty()) {
                m_editor += "\nNote " + std::to_string(m_note) +
                            " as changed outside this pane:\n" + *m_shown;
            }
            m_dirty = true;
        }
    }
    // Leaving the typing for a selection change or another note: asked when
    // there is typing, Yes saves it into the old selection, No drops it.
    void LeaveTyping(const std::vector<std::int32_t>& oldSelection) {
        // Without typing, Ask is not reached: no random number is drawn and no answer is left in
        // the queue.
        if (m_dirty && Ask()) {
            ModelSave(oldSelection);
        }
        m_dirty = false;
    }
    // After an undo or redo took the model from one page to the next: shapes
    // gone from the selection leave it, and the window shows what is stored.
    void AfterUndoOrRedo();

    // --- the host ---
    host::Page& HostPage() { return *m_document->Model().Pages().at(0); }
    // The host counts its selection from 1. The order is kept, because the first shape is the one
    // whose note is shown.
    std::vector<std::int32_t> HostSelection() {
        std::vector<std::int32_t> ids;
        auto selection = DrawingWindow().Selection();
        for (std::int32_t i = 1; i <= selection->Count(); ++i) {
            ids.push_back(selection->Item(i)->ID());
        }
        return ids;
    }
    std::vector<host::ShapeNode*> Nodes(const std::vector<std::int32_t>& ids) {
        std::vector<host::ShapeNode*> nodes;
        for (const std::int32_t id : ids) {
            nodes.push_back(HostPage().FindShape(id));
        }
        return nodes;
    }
    // Gives the host's note in the model's terms. RTF is reduced to its text, and line ends at the
    // close are cut off so that a final paragraph mark does not count as a difference. An empty
    // note and missing cells pass through unchanged.
    std::optional<std::string> StoredInHost(host::ShapeNode& node, int note) {
        auto stored = NoteCells::ReadNote(*m_document->ShapeObject(node), note);
        if (stored && m_format == kRtf && !stored->empty()) {
            std::string text = rtf::RtfToPlainText(*stored);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                text.pop_back();
            }
            return text;
        }
        return stored;
    }
    void Reopen();
    // The first difference between the host and the model, or empty.
    std::string Difference();

    // --- one step of each kind ---
    void Step();

    std::mt19937 m_random;
    int m_format = kPlainText;
    ModelPage m_page;
    // The page as the file holds it; closing without saving goes back to it.
    ModelPage m_saved;
    // The pages as they were before each step, the latest at the back. Whole copies make an undo a
    // simple exchange of pages.
    std::vector<ModelPage> m_undo;
    std::vector<ModelPage> m_redo;
    // Copies of the shapes as they were when copied, so later edits or deletions on the page do
    // not reach them.
    std::vector<ModelShape> m_clipboard;
    // In the order of selecting; the front shape is the one the window is bound to.
    std::vector<std::int32_t> m_selection;
    int m_note = 1;
    std::string m_editor;
    // The stored note as the window last saw it. When the page holds something else, the note was
    // changed behind the window.
    std::optional<std::string> m_shown;
    bool m_dirty = false;
    // Counts the questions expected since the start of the run and is never reset, as the list of
    // shown boxes keeps growing too.
    std::size_t m_questions = 0;
    int m_renames = 0;
    // Read by the host's save question while the document closes, so it must be set before the
    // close is requested.
    bool m_saveOnClose = true;
    std::vector<std::string> m_log;
};

// Works out what the window should do about the page that an undo or redo has just put in place. A
// selection that lost shapes counts as a selection change, a changed note under typing raises the
// question with three answers, and an unchanged note leaves the typing alone.
void NotesModel::AfterUndoOrRedo() {
    std::vector<std::int32_t> kept;
    for (const std::int32_t id : m_selection) {
        if (m_page.count(id) != 0) {
            kept.push_back(id);
        }
    }
    if (kept != m_selection) {
        // The selection lost shapes: typing for a shape that is gone has
        // nowhere to go; for one still there the user is asked.
        if (m_page.count(m_selection.front()) == 0) {
            m_dirty = false;
        }
        LeaveTyping(m_selection);
        m_selection = kept;
        ModelLoad();
        return;
    }
    if (m_selection.empty() || StoredInModel(m_selection.front(), m_note) == m_shown) {
        return;
    }
    if (m_dirty) {
        AskAboutChangedNote();
        return;
    }
    ModelLoad();
}

void NotesModel::Reopen() {
    // Two closes out of three save, on average.
    const bool save = m_random() % 3 != 0;
    m_log.back() += save ? " [answer: Save]" : " [answer: Don't Save]";
    m_saveOnClose = save;
    ASSERT_TRUE(m_document->RequestClose());
    if (save) {
        // Typing that was never saved goes into the drawing when the user chooses to save it,
        // without a question from the add-in; otherwise it is lost with the other changes.
        if (m_dirty) {
            ModelSave(m_selection);
        }
        m_saved = m_page;
    } else {
        m_page = m_saved;
    }
    // The old controller goes before the document is opened again, so it cannot react to the new
    // one.
    m_controller.reset();
    m_document = m_host->Open(m_path);
    m_controller = std::make_unique<jotlet::Application>();
    m_controller->Display(m_host);
    // The controller is a new one, so the run's format has to be given to it again before any note
    // is saved.
    m_controller->SetTextStorageFormat(m_format);
    // A freshly opened document has no history. The clipboard is left as it is, since closing a
    // document does not empty it.
    m_undo.clear();
    m_redo.clear();
    m_selection.clear();
    m_note = 1;
    ModelLoad();
}

// Does one random action. Where the host will ask something, the model moves first and queues the
// answer; otherwise the order of the two sides does not matter, as they are compared after the
// step.
void NotesModel::Step() {
    // Gives 0 to n - 1; n must not be 0.
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(m_random() % n); };
    std::vector<std::int32_t> ids;
    for (const auto& [id, shape] : m_page) {
        ids.push_back(id);
    }
    const bool bound = !m_selection.empty();
    // The limits below act as weights: 26 in 100 for typing, 10 for saving the note, 16 for
    // selecting and so on. An action that is not possible falls through to the next branch that
    // is, so with nothing selected every number below 52 becomes a selection.
    const std::size_t kind = pick(100);
    std::ostringstream what;
    if (kind < 26 && bound) {
        const std::string& word = kWords[pick(kWords.size())];
        what << "type '" << word << "'";
        m_log.push_back(what.str());
        Type(QString::fromStdString(word));
        // Typing goes on at the end of the text, so the model just appends.
        m_editor += word;
        m_dirty = true;
    } else if (kind < 36 && bound) {
        m_log.push_back("save note");
        Form().ButtonSaveNoteClick();
        ModelSave(m_selection);
    } else if (kind < 52) {
        std::vector<std::int32_t> next;
        // From none to three shapes, or fewer on a page that has fewer. Each one chosen leaves the
        // pool, so no shape is selected twice.
        const std::size_t count = pick(std::min<std::size_t>(ids.size(), 3) + 1);
        std::vector<std::int32_t> pool = ids;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = pick(pool.size());
            next.push_back(pool[at]);
            pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
        }
        m_log.push_back("select " + Describe(next));
        // The order counts: the same shapes with another one in front are a new selection.
        // Choosing the same selection again must keep the typing and ask nothing.
        if (next != m_selection) {
            LeaveTyping(m_selection);
        }
        DrawingWindow().Select(Nodes(next));
        if (next != m_selection) {
            m_selection = next;
            ModelLoad();
        }
    } else if (kind < 60 && bound) {
        const auto note = static_cast<std::int16_t>(1 + pick(3));
        m_log.push_back("note " + std::to_string(note));
        // A click on the note already showing neither asks nor reloads.
        if (note != m_note) {
            LeaveTyping(m_selection);
        }
        std::int16_t n = note;
        Form().ButtonNoteClicked(n);
        if (note != m_note) {
            m_note = note;
            ModelLoad();
        }
    } else if (kind < 70) {
        m_log.push_back("undo");
        // Nothing to undo, so the host is not called and the page must stay as it was.
        if (m_undo.empty()) {
            return;
        }
        // The page moves to the other list before the window's reaction is worked out. If that
        // reaction is a save, Record clears the redo list again, including the page just put
        // there.
        m_redo.push_back(m_page);
        m_page = m_undo.back();
        m_undo.pop_back();
        // Before the host's own undo, because the question comes up during it and needs its answer
        // queued.
        AfterUndoOrRedo();
        m_document->Undo();
    } else if (kind < 76) {
        m_log.push_back("redo");
        if (m_redo.empty()) {
            return;
        }
        m_undo.push_back(m_page);
        m_page = m_redo.back();
        m_redo.pop_back();
        AfterUndoOrRedo();
        m_document->Redo();
    } else if (kind < 80 && bound) {
        m_log.push_back("delete " + Describe(m_selection));
        // One undo step for the whole selection, however many shapes it holds.
        Record();
        for (const std::int32_t id : m_selection) {
            m_page.erase(id);
        }
        m_selection.clear();
        // The selection is empty by now, so this clears the editor and drops any typing without a
        // question.
        ModelLoad();
        DrawingWindow().DeleteSelection();
    } else if (kind < 85 && !ids.empty()) {
        const std::int32_t id = ids[pick(ids.size())];
        // The counter makes each name new, so a rename is always a real change and one undo step.
        const std::string name = "Renamed \xC3\xA9 " + std::to_string(++m_renames);
        m_log.push_back("rename " + std::to_string(id) + " to '" + name + "'");
        Record();
        m_page[id].name = name;
        m_document->ShapeObject(*HostPage().FindShape(id))->Rename(name);
    } else if (kind < 89 && bound) {
        m_log.push_back("copy " + Describe(m_selection));
        m_clipboard.clear();
        for (const std::int32_t id : m_selection) {
            m_clipboard.push_back(m_page[id]);
        }
        DrawingWindow().Copy();
    } else if (kind < 96 && (bound || !m_clipboard.empty())) {
        // With both a selection and a clipboard a draw decides; otherwise the one that is possible
        // is done. Duplicating leaves the clipboard alone.
        const bool duplicate = bound && (m_clipboard.empty() || pick(2) == 0);
        std::vector<ModelShape> copies = m_clipboard;
        if (duplicate) {
            copies.clear();
            for (const std::int32_t id : m_selection) {
                copies.push_back(m_page[id]);
            }
        }
        m_log.push_back(duplicate ? "duplicate" : "paste");
        // Records the page before the copies arrive. A save after a Yes then adds its own steps on
        // top, so an undo takes back the save first and the paste later.
        Record();
        const std::vector<std::int32_t> old = m_selection;
        // The question comes once the copies are made: they hold what was
        // stored, and a Yes saves into the old selection after the paste.
        const bool yes = m_dirty && Ask();
        if (duplicate) {
            DrawingWindow().Duplicate();
        } else {
            DrawingWindow().Paste();
        }
        // The IDs and names of the copies are the host's choice, so they are taken over from it;
        // the notes are the model's own and get compared. This relies on the copies being selected
        // afterwards, in the order they were copied.
        const std::vector<std::int32_t> pasted = HostSelection();
        // The front of the log is the line with the seed, which is enough to repeat the run.
        ASSERT_EQ(pasted.size(), copies.size()) << m_log.front();
        for (std::size_t i = 0; i < pasted.size(); ++i) {
            ModelShape copy = copies[i];
            copy.name = m_document->ShapeObject(*HostPage().FindShape(pasted[i]))->Name();
            m_page[pasted[i]] = copy;
        }
        m_log.back() += " as " + Describe(pasted);
        if (yes) {
            // The copies are already on the model's page, so each step recorded here includes
            // them.
            ModelSave(old);
        }
        m_dirty = false;
        m_selection = pasted;
        ModelLoad();
    } else if (kind < 98) {
        m_log.push_back("save drawing");
        // Saving the drawing takes unsaved typing with it, without a question.
        if (m_dirty) {
            ModelSave(m_selection);
        }
        m_saved = m_page;
        ASSERT_TRUE(m_document->Save());
    } else {
        m_log.push_back("reopen");
        Reopen();
    }
    // Lets events that are still queued reach the window before it is compared.
    QApplication::processEvents();
}

// Checks in a fixed order and reports the first mismatch, as later ones often follow from it. The
// set of shapes comes first because the checks after it look shapes up by ID and need them to
// exist.
std::string NotesModel::Difference() {
    std::ostringstream out;
    std::vector<std::int32_t> hostIds;
    for (host::ShapeNode* node : HostPage().Shapes()) {
        hostIds.push_back(node->Id());
    }
    std::vector<std::int32_t> modelIds;
    for (const auto& [id, shape] : m_page) {
        modelIds.push_back(id);
    }
    // The model's IDs come out of a map in rising order, so just the host's need sorting.
    std::sort(hostIds.begin(), hostIds.end());
    if (hostIds != modelIds) {
        out << "shapes " << Describe(hostIds) << ", model " << Describe(modelIds);
        return out.str();
    }
    for (const auto& [id, shape] : m_page) {
        host::ShapeNode& node = *HostPage().FindShape(id);
        const std::string name = m_document->ShapeObject(node)->Name();
        if (name != shape.name) {
            out << "shape " << id << " is named '" << name << "', model '" << shape.name << "'";
            return out.str();
        }
        for (int note = 1; note <= 3; ++note) {
            const auto stored = StoredInHost(node, note);
            if (stored != StoredInModel(id, note)) {
                out << "shape " << id << " note " << note << " stores " << Quote(stored)
                    << ", model " << Quote(StoredInModel(id, note));
                return out.str();
            }
        }
    }
    // Compares the number of steps; what a step holds is compared once it has been undone or
    // redone.
    const auto undo = m_document->Model().UndoNames().size();
    const auto redo = m_document->Model().RedoNames().size();
    if (undo != m_undo.size() || redo != m_redo.size()) {
        out << "undo/redo steps " << undo << "/" << redo << ", model " << m_undo.size() << "/"
            << m_redo.size();
        return out.str();
    }
    // Catches errors both ways: a box the model did not expect raises the count, and an expected
    // question that never came leaves its answer in the queue.
    if (m_boxes.Shown().size() != m_questions || m_boxes.PendingAnswers() != 0) {
        out << m_boxes.Shown().size() << " boxes shown, model " << m_questions;
        if (!m_boxes.Shown().empty()) {
            out << "; last: " << m_boxes.Shown().back().text.toStdString();
        }
        return out.str();
    }
    if (HostSelection() != m_selection) {
        out << "selection " << Describe(HostSelection()) << ", model " << Describe(m_selection);
        return out.str();
    }
    // Without a selection the editor must also be disabled. Returning here keeps the checks below
    // from asking for the first shape of an empty selection.
    if (m_selection.empty()) {
        if (Status() != "[No Shape Selected]" || Form().txtCurrentNote->Enabled()) {
            out << "no shape selected, but the window shows " << Status().toStdString();
        }
        return out.str();
    }
    const std::string status = m_selection.size() == 1
                                   ? "[" + m_page.at(m_selection.front()).name + "]"
                                   : "[Multiple Shapes Selected]";
    if (Status().toStdString() != status) {
        out << "status " << Status().toStdString() << ", model " << status;
    } else if (Form().CurrentNote() != m_note) {
        out << "note " << Form().CurrentNote() << " shown, model " << m_note;
    } else if (Form().txtCurrentNote->Text().toStdString() != m_editor) {
        out << "the window shows \"" << Form().txtCurrentNote->Text().toStdString()
            << "\", model \"" << m_editor << "\"";
    } else if (m_controller->DoWeNeedToSaveChanges() != m_dirty) {
        out << "unsaved typing " << m_controller->DoWeNeedToSaveChanges() << ", model " << m_dirty;
    }
    return out.str();
}

// Builds the model from the drawing as opened, then alternates one step with one comparison and
// stops at the first difference.
void NotesModel::Run(std::uint32_t seed, int steps, int format) {
    m_random.seed(seed);
    m_format = format;
    // Reads the flag when the question comes, so each reopening can answer differently.
    m_host->SetSaveQuestion([this](host::HostDocument&) {
        return m_saveOnClose ? host::SaveAnswer::Save : host::SaveAnswer::DontSave;
    });
    OpenAndDisplay();
    m_controller->SetTextStorageFormat(format);
    for (host::ShapeNode* node : HostPage().Shapes()) {
        ModelShape shape;
        shape.name = m_document->ShapeObject(*node)->Name();
        // Shapes may arrive with notes already in them. The cells are tested first, because the
        // value read is used below without a check.
        if (NoteCells::HasNoteCells(*m_document->ShapeObject(*node))) {
            Notes notes;
            for (int n = 1; n <= 3; ++n) {
                notes[static_cast<std::size_t>(n - 1)] = *StoredInHost(*node, n);
            }
            shape.notes = notes;
        }
        m_page[node->Id()] = shape;
    }
    m_saved = m_page;
    // Leaves enough shapes for selections of up to three.
    ASSERT_GE(m_page.size(), 3u);
    m_log = {"seed " + std::to_string(seed) + (format == kRtf ? ", RTF" : ", plain text")};
    for (int i = 0; i < steps; ++i) {
        Step();
        // An ASSERT that fails inside Step or Reopen only leaves that function, so the run has to
        // be stopped here.
        if (HasFatalFailure()) {
            return;
        }
        const std::string difference = Difference();
        if (!difference.empty()) {
            std::string list;
            // Entry 0 is the seed line and each step adds one entry, so the numbers printed match
            // the step number in the message.
            for (std::size_t s = 0; s < m_log.size(); ++s) {
                list += "\n  " + std::to_string(s) + ": " + m_log[s];
            }
            for (const auto& box : m_boxes.Shown()) {
                list += "\n  box: " + box.text.toStdString() + " -> " + std::to_string(box.answer);
            }
            FAIL() << "after step " << i + 1 << ": " << difference << list;
        }
    }
}

}  // namespace

// Each row is one drawing driven by one fixed seed, so a failure reproduces.
INSTANTIATE_TEST_SUITE_P(Seeds, NotesModel,
                         ::testing::Values(ModelRun{1, kPlainText}, ModelRun{2, kRtf},
                                           ModelRun{3, kPlainText}, ModelRun{4, kRtf}),
                         [](const auto& row) {
                             // Gives names such as Seed2Rtf, from which the failing row can be
                             // picked.
                             return "Seed" + std::to_string(row.param.seed) +
                                    (row.param.format == kRtf ? "Rtf" : "PlainText");
                         });

// Five hundred steps let undo lists, clipboard contents and reopened documents build on one
// another within a single run.
TEST_P(NotesModel, RandomUserStepsKeepStoredAndShownNotesAsTheModel) {
    Run(GetParam().seed, 500, GetParam().format);
}

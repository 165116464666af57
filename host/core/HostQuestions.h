#pragma once

// The questions the host asks its user about a document's file, which a UI
// answers: before closing a changed drawing, and before saving over a file
// another program changed.

#include <functional>
#include <string>

namespace host {

class HostDocument;

// The host's own question before closing a changed drawing.
enum class SaveAnswer { Save, DontSave, Cancel };
using SaveQuestion = std::function<SaveAnswer(HostDocument& document)>;

// The host's question when another program changed or replaced a drawing's
// file since the host read or last wrote it, and the document has changes of
// its own: read the file again (the document's changes are dropped), keep
// this version (save it over the file), save this version under another name
// (`path`), or leave it for now.
struct DiskChangeAnswer {
    enum Kind { Reload, KeepMine, SaveAs, Cancel };
    Kind kind = Cancel;
    std::string path;
};
using DiskChangeQuestion = std::function<DiskChangeAnswer(HostDocument& document)>;

}  // namespace host

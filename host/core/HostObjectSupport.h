#pragma once

// What the host's object-model classes share: the error a call on a closed
// document or window, or on a deleted shape or page, throws; and the name of
// the undo step that gathers the add-ins' changes made outside any undo scope.

#include <string>

namespace host {

// Throws base::RuntimeError with HostError::ObjectDeleted ("The WHAT no longer exists.").
[[noreturn]] void ThrowObjectDeleted(const char* what);

// The undo entry of changes an add-in made outside any undo scope.
inline const std::string kAddinChanges = "Add-in Changes";

}  // namespace host

#pragma once

// The one user option, the text storage format, and its place in the
// registry. The controller loads it when it opens the notes window and stores
// it when it cleans up; both procedures show their own message on a failure
// and go on.

#include <cstdint>

namespace settings {

inline constexpr char kOptionsKeyPath[] = "Software\\Tarnwell\\Brinkset_2003\\Jotlet 2003";
inline constexpr char kTextStorageFormatValue[] = "TextStorageFormat";
inline constexpr char kTextStorageFormatDefault[] = "0";

// The text storage formats.
inline constexpr std::int32_t StoreAsRtf = 0;
inline constexpr std::int32_t StoreAsPlainText = 1;

// What holds the option: the add-in controller.
class IOptionsTarget {
  public:
    virtual ~IOptionsTarget() = default;
    virtual std::int32_t TextStorageFormat() = 0;
    virtual void SetTextStorageFormat(std::int32_t format) = 0;
};

// Creates the key and the value "0" when they are missing, then loads the
// stored format into `target`. A stored value that is not 0 or 1 (after
// removing leading and trailing spaces), or a registry failure, shows
// "GetOptionSettingsFromTheRegistry Error<description>; <number>" and leaves
// the target's format as it was.
void GetOptionSettingsFromTheRegistry(IOptionsTarget& target);

// Stores the target's format as decimal text. A failure shows
// "SaveOptionSettingsToTheRegistry Error<description>; <number>".
void SaveOptionSettingsToTheRegistry(IOptionsTarget& target);

// Whether misspelt words are marked as the user types: on unless turned off
// (stored as "0" or "1" beside the storage format). A value that cannot be
// read counts as on.
inline constexpr char kMarkSpellingValue[] = "MarkSpellingAsYouType";
bool MarkSpellingAsYouType();
// Stores the choice at once; a registry failure shows its message.
void SetMarkSpellingAsYouType(bool mark);

// The width in pixels the user left the notes pane at when it last closed;
// 0 when none is stored or it cannot be read. Storing it shows no message on
// a failure: the next pane then opens at its default width.
inline constexpr char kPaneWidthValue[] = "PaneWidth";
std::int32_t StoredPaneWidth();
void SetStoredPaneWidth(std::int32_t width);

// Whether drawing windows show a badge on each shape with notes (View > Note
// badges): on unless turned off, stored the same way.
inline constexpr char kNoteBadgesValue[] = "NoteBadges";
bool NoteBadges();
void SetNoteBadges(bool show);

}  // namespace settings

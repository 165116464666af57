/*
 * Keeps the options as text values under one registry key of the current user. The storage format
 * passes between the registry and an IOptionsTarget, while the flags and the pane width are read
 * and written directly by their own functions. Registry errors raised as RuntimeError stop here:
 * they end in a message box or, for reading flags and for the pane width, in a silent fallback.
 */
#include "settings/OptionSettings.h"

#include <QString>
#include <charconv>
#include <string>
#include <string_view>

#include "base/RuntimeError.h"
#include "platform/msgbox/MessageBoxService.h"
#include "resources/StringTable.h"
#include "settings/modRegistryAPI.h"

namespace settings {

namespace {

using base::RuntimeError;

constexpr int kAppTitleId = 101;
// The run-time error of a text that does not convert to a number.
constexpr std::int32_t kTypeMismatch = 13;

void ShowOptionError(const char* procedure, const RuntimeError& e) {
    const QString text = QString::fromUtf8(procedure) + QStringLiteral(" Error") +
                         QString::fromStdString(e.Description()) + QStringLiteral("; ") +
                         QString::number(e.Number());
    platform::MessageBox().Show(text, platform::MsgBoxStyle::vbOKOnly,
                                resources::LoadResString(kAppTitleId), 0);
}

// The result is a view into the caller's text, so that text must outlive it. Only spaces go; tabs
// and line breaks stay.
std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The stored format; only the two formats a note can be saved in load, so a
// hand-edited or damaged value cannot make later saves write nothing.
std::int32_t ParseTextStorageFormat(std::string_view stored) {
    std::string_view digits = TrimSpaces(stored);
    // std::from_chars takes a minus sign but no plus sign, so "+1" is read as 1 only because the
    // plus is dropped first.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    std::int32_t value = -1;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end check rejects trailing text: "1x" parses as 1 but stops before the x. Empty,
    // overflowing and unlisted values raise the same error.
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() ||
        (value != StoreAsRtf && value != StoreAsPlainText)) {
        throw RuntimeError(kTypeMismatch, "Type mismatch");
    }
    return value;
}

}  // namespace

// The default has to be in place before the read, so that a first run finds a value. Each step has
// its own try block: if creating the default fails, the read is still attempted, and if the read
// or the parse fails, SetTextStorageFormat is not called with a made-up value.
void GetOptionSettingsFromTheRegistry(IOptionsTarget& target) {
    constexpr const char* kProcedure = "GetOptionSettingsFromTheRegistry";
    try {
        modRegistryAPI::EnsureRegistryValue(modRegistryAPI::HKEY_CURRENT_USER, kOptionsKeyPath,
                                            kTextStorageFormatValue, kTextStorageFormatDefault);
    } catch (const RuntimeError& e) {
        ShowOptionError(kProcedure, e);
    }
    try {
        const std::string stored = modRegistryAPI::GetRegistryString(
            modRegistryAPI::HKEY_CURRENT_USER, kOptionsKeyPath, kTextStorageFormatValue);
        target.SetTextStorageFormat(ParseTextStorageFormat(stored));
    } catch (const RuntimeError& e) {
        ShowOptionError(kProcedure, e);
    }
}

// The number is written as the target gives it; the check against the two accepted formats happens
// on loading.
void SaveOptionSettingsToTheRegistry(IOptionsTarget& target) {
    try {
        modRegistryAPI::SetRegistryString(modRegistryAPI::HKEY_CURRENT_USER, kOptionsKeyPath,
                                          kTextStorageFormatValue,
                                          std::to_string(target.TextStorageFormat()));
    } catch (const RuntimeError& e) {
        ShowOptionError("SaveOptionSettingsToTheRegistry", e);
    }
}

namespace {

// An on/off choice stored as "0" or "1" beside the storage format; a value
// that cannot be read counts as on.
bool StoredFlag(const char* value) {
    try {
        const std::string stored = modRegistryAPI::GetRegistryString(
            modRegistryAPI::HKEY_CURRENT_USER, kOptionsKeyPath, value);
        // Only "0", with or without spaces around it, turns the choice off. An empty text or "00"
        // counts as on.
        return TrimSpaces(stored) != "0";
    } catch (const RuntimeError&) {
        return true;  // never set
    }
}

// The procedure name serves only the error message, so that it names the public setter that was
// called.
void StoreFlag(const char* procedure, const char* value, bool on) {
    try {
        modRegistryAPI::SetRegistryString(modRegistryAPI::HKEY_CURRENT_USER, kOptionsKeyPath, value,
                                          on ? "1" : "0");
    } catch (const RuntimeError& e) {
        ShowOptionError(procedure, e);
    }
}

}  // namespace

bool MarkSpellingAsYouType() {
    return StoredFlag(kMarkSpellingValue);
}

void SetMarkSpellingAsYouType(bool mark) {
    StoreFlag("SetMarkSpellingAsYouType", kMarkSpellingValue, mark);
}

bool NoteBadges() {
    return StoredFlag(kNoteBadgesValue);
}

void SetNoteBadges(bool show) {
    StoreFlag("SetNoteBadges", kNoteBadgesValue, show);
}

// Returns 0 when there is no usable width, so callers must treat 0 as "nothing stored".
std::int32_t StoredPaneWidth() {
    try {
        const std::string stored(TrimSpaces(modRegistryAPI::GetRegistryString(
            modRegistryAPI::HKEY_CURRENT_USER, kOptionsKeyPath, kPaneWidthValue)));
        // At most six digits and no sign keeps the number within 0 to 999999. That also keeps
        // std::stol from throwing its own exceptions, which the handler below would not catch.
        if (stored.empty() || stored.size() > 6 ||
            stored.find_first_not_of("0123456789") != std::string::npos) {
            return 0;
        }
        return static_cast<std::int32_t>(std::stol(stored));
    } catch (const RuntimeError&) {
        return 0;  // never set
    }
}

// The width is stored unchecked, but StoredPaneWidth reads a negative one or one above 999999 back
// as 0: -5 is stored as "-5" and fails its digit test.
void SetStoredPaneWidth(std::int32_t width) {
    try {
        modRegistryAPI::SetRegistryString(modRegistryAPI::HKEY_CURRENT_USER, kOptionsKeyPath,
                                          kPaneWidthValue, std::to_string(width));
    } catch (const RuntimeError&) {
        // a preference of the window only: the default serves next time
    }
}

}  // namespace settings

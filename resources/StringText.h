#pragma once

#include <string_view>
#include <vector>

// The string table's texts without Qt, for programs that load no Qt library.
namespace resources {

// The text of string-table entry `id` (language 1033) as the table holds it,
// UTF-8; empty for an unknown id. The two entries that are settings of the
// installation (1801, 1802) give the table's text here: LoadResString reads
// the settings.
std::u8string_view StringText(int id);

// Every id the table holds, ascending.
std::vector<int> StringIds();

// The ids whose text is a setting of the installation (LoadResString), and
// their texts when nothing is set.
inline constexpr int kConsultingLinkId = 1801;
inline constexpr int kToolsLinkId = 1802;
inline constexpr std::u8string_view kDefaultConsultingAddress = u8"jotlet.example.org/services";
inline constexpr std::u8string_view kDefaultToolsAddress = u8"jotlet.example.org/tools";

}  // namespace resources

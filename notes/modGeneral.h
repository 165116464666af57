#pragma once

// The note cells of shapes, and the loading of the shared strings.
namespace modGeneral {

// Fills every shared string of modGlobalConstants from the string table, in
// the order 101, 601, 1602, 1201, 1202, 1203, 1204, 1112, 1113, 1006, 1007,
// 1601. A later call reloads them.
void LoadGlobalStrings();

}  // namespace modGeneral

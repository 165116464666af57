#pragma once

// Qt key codes to the Windows virtual-key codes that add-ins receive in
// OnKeystrokeMessageForAddon's wParam.

#include <cstdint>

namespace hostui {

// The virtual-key code of a Qt::Key; 0 for a key with no code (dead keys,
// most symbols typed with Shift on some layouts).
std::uint32_t VirtualKeyOf(int qtKey);

}  // namespace hostui

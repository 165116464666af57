#pragma once

// The three enabling groups of the notes window's command bar. Each function
// walks its group in order and sets every tool's enabled state; a lookup that
// fails throws RuntimeError at that tool, and the tools after it keep their
// state. The menu-bar titles, Exit, Options, Contents, About and the status
// panes belong to no group and stay as they are.

#include <span>

#include "platform/commandbar/CommandBar.h"
#include "window/CommandBarLayout.h"

namespace window {

// Twenty menu items that need a bound shape, in the order they are set.
std::span<const ToolRef> MenuGroup();
// Five menu items that need note text, in the order they are set; all of them
// are in the menu group too.
std::span<const ToolRef> TextGroup();

// Every tool of the toolbar band, separators included, in band order.
void SetToolbarGroupEnabled(platform::CommandBar& bar, bool enabled);
void SetMenuGroupEnabled(platform::CommandBar& bar, bool enabled);
void SetTextGroupEnabled(platform::CommandBar& bar, bool enabled);

}  // namespace window

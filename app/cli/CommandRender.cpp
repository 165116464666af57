// jotlet render: the command's texts. Drawing takes the GUI libraries, so the
// command runs in jotlet-draw (CmdRender.cpp).

#include "CliCommon.h"
#include "DrawCommands.h"

namespace cli {

// Pairs the render command's name, one-line summary and usage text with RunRender in a single
// entry, so that code holding the entry can show the help or start the command.
extern const Command kRenderCommand;
// A const object at namespace scope is private to its source file unless an earlier declaration
// says extern, so the declaration above lets other files link to this definition.
const Command kRenderCommand = {
    "render", "draw a page as a PNG, PDF or SVG picture",
    "Usage: jotlet render FILE [--page PAGE] --out OUT.png|OUT.pdf|OUT.svg\n"
    "                     [--dpi D | --size N] [--badges]\n"
    "\n"
    "Draws PAGE (a page name, or a number: default 1; foreground pages first,\n"
    "then background pages, as the page tabs and every command count) of\n"
    "the drawing FILE, as jotlet-host shows it, into OUT. The picture type follows\n"
    "OUT's extension; --dpi sets the resolution of a PNG (default 96). --badges\n"
    "draws the note badges of jotlet-host's window over the shapes with notes:\n"
    "the digits of the notes that hold text, at the shape's top right corner.\n"
    "--size draws a PNG whose longest side is N pixels (16 to 2048), keeping the\n"
    "page's proportions, instead of at a resolution: the drawing's thumbnail, as\n"
    "file managers ask for it (jotlet.thumbnailer).\n",
    RunRender};

}  // namespace cli

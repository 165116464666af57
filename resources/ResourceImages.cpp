/*
 * Paints the program's bitmaps, icon and hand cursor with QPainter and hands them out by resource
 * id or name. LoadResPicture looks an id up in kBitmaps, and Draw16 runs the function found there
 * on a clear 16 x 16 canvas. Those functions share the palette and a few helpers: Art for
 * character grids, Box, HLine and VLine for solid shapes, Page for sheets. They paint back to
 * front, so the order of calls within a picture decides what stays visible. The splash, the larger
 * icon sizes and the cursor bring their own canvas.
 */
#include "resources/ResourceImages.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cstring>
#include <initializer_list>

// Every picture of the program is drawn here at load time, pixel by pixel
// where a 16 x 16 picture needs it to stay legible, so there is no image file
// to lose and nothing depends on an icon theme of the desktop.
namespace resources {
namespace {

// The palette shared by the character grids and the direct fills, so a new value here recolours
// each picture that uses the name. A colour becomes usable in a grid once the switch in Art has a
// letter for it.
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kTeal(0, 128, 128);
const QColor kDarkTeal(0, 96, 96);
const QColor kGray(128, 128, 128);
const QColor kSilver(192, 192, 192);
const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 64, 208);
const QColor kSky(120, 180, 240);
const QColor kRed(200, 0, 0);
const QColor kGreen(0, 140, 0);
const QColor kYellow(240, 200, 40);
const QColor kPaper(255, 255, 240);

using Rows = std::initializer_list<const char*>;

// Draws `rows` at (x, y): every non-blank character is one pixel, coloured by
// the palette entry of that character ('#' black, '.' white, 't' teal, ...).
void Art(QPainter& p, int x, int y, Rows rows) {
    // Rows may differ in length, since each one ends at its own terminator. A grid placed at (11,
    // 0) whose first row is "  #  " paints the single pixel (13, 0) for that row.
    int row = 0;
    for (const char* line : rows) {
        for (int col = 0; line[col] != '\0'; ++col) {
            QColor c;
            switch (line[col]) {
                case '#':
                    c = kBlack;
                    break;
                case '.':
                    c = kWhite;
                    break;
                case 't':
                    c = kTeal;
                    break;
                case 'T':
                    c = kDarkTeal;
                    break;
                case 'g':
                    c = kGray;
                    break;
                case 's':
                    c = kSilver;
                    break;
                case 'n':
                    c = kNavy;
                    break;
                case 'b':
                    c = kBlue;
                    break;
                case 'k':
                    c = kSky;
                    break;
                case 'r':
                    c = kRed;
                    break;
                case 'G':
                    c = kGreen;
                    break;
                case 'y':
                    c = kYellow;
                    break;
                case 'p':
                    c = kPaper;
                    break;
                default:
                    // Goes on to the next column without painting, so whatever lies beneath a
                    // blank stays visible and grids can be laid over other shapes. A letter
                    // missing from the switch is skipped the same way, with no error.
                    continue;
            }
            p.fillRect(x + col, y + row, 1, 1, c);
        }
        ++row;
    }
}

// Fills the whole rectangle with the edge colour and then covers the inside, which leaves a border
// one pixel wide within w x h. A 3 x 3 box therefore keeps exactly one pixel of fill, at its
// centre.
void Box(QPainter& p, int x, int y, int w, int h, const QColor& fill, const QColor& edge) {
    p.fillRect(x, y, w, h, edge);
    p.fillRect(x + 1, y + 1, w - 2, h - 2, fill);
}

// Uses fillRect rather than drawLine so that exactly w pixels are painted from x on, whatever pen
// is set; VLine does the same downwards.
void HLine(QPainter& p, int x, int y, int w, const QColor& c) {
    p.fillRect(x, y, w, 1, c);
}
void VLine(QPainter& p, int x, int y, int h, const QColor& c) {
    p.fillRect(x, y, 1, h, c);
}

// A page with a folded top-right corner, the base of several document pictures.
void Page(QPainter& p, int x, int y, int w, int h, bool lines) {
    Box(p, x, y, w, h, kWhite, kBlack);
    // Folded corner.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Blending a transparent colour over the page would change nothing, so the Source mode is
    // needed to overwrite these pixels with alpha 0. Anything painted earlier under this 4 x 4
    // corner is erased as well.
    p.fillRect(x + w - 4, y, 4, 4, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Draws the flap as a black-edged triangle; its blank cells keep the cleared pixels, which
    // gives the page its slanted corner.
    Art(p, x + w - 4, y, {"#   ", "#.# ", "#..#", "####"});
    if (lines) {
        // Text lines start below the four rows of the fold and stop before the bottom edge. For y
        // = 1 and h = 11 they fall on rows 6 and 8, and with x = 1 and w = 9 each runs from column
        // 3 to column 7.
        for (int ly = y + 5; ly < y + h - 2; ly += 2) {
            HLine(p, x + 2, ly, w - 4, kGray);
        }
    }
}

// The digit glyphs of the note pictures: 6 x 9, black, bold enough for 16 x 16.
void NoteDigit(QPainter& p, int digit, bool withAsterisk) {
    p.fillRect(0, 0, 16, 16, kTeal);
    static const std::array<Rows, 3> kDigits = {
        Rows{"  ##  ", " ###  ", "####  ", "  ##  ", "  ##  ", "  ##  ", "  ##  ", "  ##  ",
             "######"},
        Rows{" #### ", "##  ##", "    ##", "   ## ", "  ##  ", " ##   ", "##    ", "##    ",
             "######"},
        Rows{" #### ", "##  ##", "    ##", "  ### ", "    ##", "    ##", "    ##", "##  ##",
             " #### "},
    };
    // Digits 1 to 3 map to indexes 0 to 2. Any other value makes at() throw std::out_of_range; 0
    // does so too, because -1 wraps to a huge unsigned index.
    Art(p, 4, 4, kDigits.at(static_cast<std::size_t>(digit - 1)));
    if (withAsterisk) {
        // The digit ends at column 9 and starts at row 4, so this 5 x 5 mark in columns 11 to 15
        // fills the free corner without touching it.
        Art(p, 11, 0, {"  #  ", "# # #", " ### ", "# # #", "  #  "});
    }
}

using DrawFn = void (*)(QPainter&);

// Ties a resource id to the function that paints it. A plain function pointer takes the named
// functions and also the lambdas for the note digits, which convert to it because they capture
// nothing.
struct Bitmap {
    int id;
    DrawFn draw;
};

// Besides being a picture of its own, this serves as the 16 pixel size of the program icon through
// DrawIconAt, so a change here shows in both.
void DrawAppMark(QPainter& p) {
    // A note pad with a teal binding and three tabs: the program's own mark.
    Box(p, 2, 2, 12, 13, kPaper, kBlack);
    p.fillRect(3, 3, 10, 3, kTeal);
    // Three strokes at columns 4, 6 and 8. Rows 0 and 1 stand above the pad and row 2 falls on its
    // top edge, which joins them to it.
    Art(p, 4, 0, {"# # #", "# # #", "# # #"});
    for (int y = 8; y <= 12; y += 2) {
        HLine(p, 4, y, 8, kGray);
    }
}

void DrawClear(QPainter& p) {
    // No text lines on this page, so that the red cross stands out; the cross reaches column 13,
    // one pixel beyond the page's right edge.
    Page(p, 3, 1, 10, 14, false);
    Art(p, 9, 8, {"r   r", " r r ", "  r  ", " r r ", "r   r"});
}

void DrawImport(QPainter& p) {
    // Open folder with a page coming in.
    Art(p, 0, 3,
        {" ####           ", "#yyyy#####      ", "#yyyyyyyyy#     ", "#yyy##########  ",
         "#yy#yyyyyyyyyy# ", "#yy#yyyyyyyyy#  ", "#y#yyyyyyyyyy#  ", "#y#yyyyyyyyy#   ",
         "##yyyyyyyyyy#   ", "#############   "});
    // Fits into the free space at the top right: the folder's tab ends at column 9 in row 4, the
    // lowest row of this arrow.
    Art(p, 10, 0, {"  b  ", " bbb ", "bbbbb", "  b  ", "  b  "});
}

void DrawPrint(QPainter& p) {
    Box(p, 4, 1, 8, 6, kWhite, kBlack);
    HLine(p, 5, 3, 6, kGray);
    // Painted after the upper sheet, whose bottom edge lies on row 6 and is covered, so the paper
    // seems to stand in the machine. The sheet below comes later still and overlaps the body in
    // rows 10 and 11.
    Box(p, 1, 6, 14, 6, kSilver, kBlack);
    p.fillRect(11, 8, 2, 1, kGreen);
    Box(p, 3, 10, 10, 5, kWhite, kBlack);
    HLine(p, 5, 12, 6, kGray);
}

void DrawCut(QPainter& p) {
    Art(p, 2, 0,
        {" #       # ", " #       # ", "  #     #  ", "  #     #  ", "   #   #   ", "   #   #   ",
         "    # #    ", "     #     ", "    # #    ", "  bbb bbb  ", " b  b b  b ", "b   bb   b ",
         "b   bb   b ", " b b  b b  ", "  b    b   "});
}

void DrawCopy(QPainter& p) {
    Page(p, 1, 1, 9, 11, true);
    // The front page must come second: its white fill hides the part of the first page in columns
    // 6 to 9 and rows 4 to 11, text lines included.
    Page(p, 6, 4, 9, 11, true);
}

void DrawPaste(QPainter& p) {
    Box(p, 1, 2, 11, 13, kYellow, kBlack);
    Box(p, 4, 1, 5, 3, kSilver, kBlack);
    // Comes last so that the sheet lies on top of the yellow board and hides its lower right part.
    Page(p, 6, 5, 9, 10, true);
}

void DrawSave(QPainter& p) {
    // A diskette.
    Box(p, 1, 1, 14, 14, kNavy, kBlack);
    Box(p, 4, 1, 8, 6, kWhite, kBlack);
    p.fillRect(9, 2, 2, 4, kNavy);
    Box(p, 3, 9, 10, 6, kSilver, kBlack);
    HLine(p, 5, 11, 6, kGray);
}

void DrawUnderline(QPainter& p) {
    Art(p, 3, 1,
        {"###  ###", " ##   # ", " ##   # ", " ##   # ", " ##   # ", " ##   # ", " ##   # ",
         " ##   # ", "  ## #  ", "   ##   "});
    p.fillRect(2, 13, 12, 2, kBlack);
}

// DrawFindNext paints this picture first and puts a green arrow in columns 11 to 13 of rows 0 to
// 4, so that corner has to stay empty here.
void DrawFind(QPainter& p) {
    Art(p, 1, 1,
        {"  ####    ", " #kkkk#   ", "#k.kkkk#  ", "#.kkkkk#  ", "#kkkkkk#  ", "#kkkkkk#  ",
         " #kkkk#   ", "  #####   ", "      ##  ", "       ## ", "        ##", "         #"});
    Art(p, 8, 9, {"###", " ###", "  ###", "   ###", "    ##"});
}

void DrawItalic(QPainter& p) {
    Art(p, 3, 2,
        {"     #####", "      ##  ", "     ##   ", "     ##   ", "    ##    ", "    ##    ",
         "   ##     ", "   ##     ", "  ##      ", "  ##      ", "#####     "});
}

void DrawBold(QPainter& p) {
    Art(p, 3, 2,
        {"######  ", " ##  ## ", " ##  ## ", " ##  ## ", " #####  ", " ##  ## ", " ##   ##",
         " ##   ##", " ##   ##", " ##  ## ", "######  "});
}

// Mode 1 centres the lines and 2 sets them flush right; any other value leaves them at the left
// margin. For the width 9, x is 1, 1 + 5 / 2 = 3 or 15 - 9 = 6. No width may exceed 14, the space
// between columns 1 and 14.
void AlignLines(QPainter& p, int mode) {
    static const std::array<int, 6> kWidths = {14, 9, 12, 8, 14, 10};
    for (int i = 0; i < 6; ++i) {
        const int w = kWidths.at(static_cast<std::size_t>(i));
        int x = 1;
        if (mode == 1) {
            x = 1 + (14 - w) / 2;
        } else if (mode == 2) {
            x = 15 - w;
        }
        HLine(p, x, 2 + i * 2, w, kBlack);
    }
}

void DrawAlignLeft(QPainter& p) {
    AlignLines(p, 0);
}
void DrawAlignCenter(QPainter& p) {
    AlignLines(p, 1);
}
void DrawAlignRight(QPainter& p) {
    AlignLines(p, 2);
}

void DrawDelete(QPainter& p) {
    Art(p, 1, 2,
        {"rr        rr", "rrr      rrr", " rrr    rrr ", "  rrr  rrr  ", "   rrrrrr   ",
         "    rrrr    ", "    rrrr    ", "   rrrrrr   ", "  rrr  rrr  ", " rrr    rrr ",
         "rrr      rrr", "rr        rr"});
}

void DrawFindNext(QPainter& p) {
    DrawFind(p);
    Art(p, 11, 0, {"G   ", "GG  ", "GGG ", "GG  ", "G   "});
}

void DrawFont(QPainter& p) {
    Art(p, 1, 1,
        {"    ##    ", "    ##    ", "   ####   ", "   #  #   ", "  ##  ##  ", "  #    #  ",
         " ######## ", " #      # ", "##      ##", "##      ##"});
    Art(p, 10, 6, {" ## ", "#  #", " ###", "#  #", " ###"});
    p.fillRect(1, 13, 14, 2, kRed);
}

void DrawOptions(QPainter& p) {
    // A dialog page with ticked boxes.
    Box(p, 1, 1, 14, 14, kSilver, kBlack);
    p.fillRect(2, 2, 12, 2, kNavy);
    for (int i = 0; i < 3; ++i) {
        // Boxes sit at rows 5, 8 and 11 with no gap between them, each with its label line level
        // with the middle of the box.
        const int y = 5 + i * 3;
        Box(p, 3, y, 3, 3, kWhite, kBlack);
        HLine(p, 7, y + 1, 6, kBlack);
    }
    // The ticks go over the first and third box, so their rows 5 and 11 must follow the formula
    // for y above; the middle box stays unticked.
    Art(p, 3, 5, {"  G", " G ", "G  "});
    Art(p, 3, 11, {"  G", " G ", "G  "});
}

void DrawPicture(QPainter& p) {
    Box(p, 0, 2, 16, 12, kSky, kBlack);
    Art(p, 10, 4, {" yy ", "yyyy", " yy "});
    // The grid is 14 x 7 and lands on columns 1 to 14 and rows 6 to 12, which just fills the lower
    // part of the frame without painting over its border.
    Art(p, 1, 6,
        {"   G          ", "  GGG         ", " GGGGG   G    ", "GGGGGGG GGG   ", "GGGGGGGGGGGG  ",
         "GGGGGGGGGGGGGG", "GGGGGGGGGGGGGG"});
}

void DrawSpellCheck(QPainter& p) {
    // "ABC" over a green tick.
    Art(p, 0, 1, {" #  ##   ## ", "# # # # #   ", "### ##  #   ", "# # # # #   ", "# # ##   ## "});
    Art(p, 3, 7,
        {"           GG", "          GG ", "         GG  ", "GG      GG   ", " GG    GG    ",
         "  GG  GG     ", "   GGGG      ", "    GG       "});
}

void DrawTimeAndDate(QPainter& p) {
    // A clock face.
    Art(p, 1, 1,
        {"    ######    ", "  ##......##  ", " #....#.....# ", " #....#.....# ", "#.....#......#",
         "#.....#......#", "#.....####...#", "#............#", "#............#", " #..........# ",
         " #..........# ", "  ##......##  ", "    ######    "});
    // Replaces the white grid cell right above the upright hand, at the twelve o'clock position.
    // It has to follow the grid, which would otherwise paint it white again.
    p.fillRect(7, 2, 1, 1, kRed);
}

void DrawReplace(QPainter& p) {
    Art(p, 0, 0, {" ## ", "#  #", "####", "#  #", "#  #"});
    Art(p, 10, 10, {"### ", "#  #", "### ", "#  #", "### "});
    Art(p, 3, 6, {"b       ", "bb      ", "bbbbbbb ", "bb     b", "b      b"});
    Art(p, 8, 11, {"b", "b"});
    Art(p, 6, 12, {"bbbbb", " bbb ", "  b  "});
}

void DrawSelectAll(QPainter& p) {
    // One dot on every second pixel along each side makes the dotted frame. The step of 2 never
    // reaches 15, so the right and bottom sides name that coordinate themselves.
    for (int i = 0; i < 16; i += 2) {
        p.fillRect(i, 0, 1, 1, kBlack);
        p.fillRect(i, 15, 1, 1, kBlack);
        p.fillRect(0, i, 1, 1, kBlack);
        p.fillRect(15, i, 1, 1, kBlack);
    }
    // Four bars at rows 3, 6, 9 and 12, two pixels high with one clear row between them.
    for (int y = 3; y <= 12; y += 3) {
        p.fillRect(3, y, 10, 2, kNavy);
    }
}

void DrawUndo(QPainter& p) {
    Art(p, 1, 2,
        {"   b         ", "  bb         ", " bbbbbbbbb   ", "bbbbbbbbbbb  ", " bbb     bbb ",
         "  bb      bb ", "   b       bb", "           bb", "           bb", "          bb ",
         "       bbbb  ", "       bbb   "});
}

void DrawRedo(QPainter& p) {
    Art(p, 2, 2,
        {"         b   ", "         bb  ", "   bbbbbbbbb ", "  bbbbbbbbbbb", " bbb     bbb ",
         " bb      bb  ", "bb       b   ", "bb           ", "bb           ", " bb          ",
         "  bbbb       ", "   bbb       "});
}

void DrawFontColor(QPainter& p) {
    Art(p, 3, 1,
        {"    ##    ", "   ####   ", "   #  #   ", "  ##  ##  ", "  ##  ##  ", " ######## ",
         " ##    ## ", "##      ##", "##      ##"});
    p.fillRect(1, 12, 14, 3, kRed);
}

void DrawBullets(QPainter& p) {
    for (int i = 0; i < 3; ++i) {
        // Squares start at rows 2, 7 and 12, and y + 1 puts each line level with the middle of its
        // 3 pixel square.
        const int y = 2 + i * 5;
        p.fillRect(1, y, 3, 3, kBlue);
        HLine(p, 6, y + 1, 9, kBlack);
    }
}

void DrawIndent(QPainter& p) {
    for (int i = 0; i < 5; ++i) {
        // The first and last lines run the full width from column 1 to 14. The three between start
        // at column 7 and end at the same column, 7 + 8 - 1 = 14, which frees the space on the
        // left for the arrow.
        HLine(p, i == 0 || i == 4 ? 1 : 7, 2 + i * 3, i == 0 || i == 4 ? 14 : 8, kBlack);
    }
    Art(p, 1, 5, {"b   ", "bb  ", "bbb ", "bb  ", "b   "});
}

void DrawOutdent(QPainter& p) {
    // The same five lines as in DrawIndent, so that the two pictures differ only in their arrow; a
    // change to one loop belongs in the other too.
    for (int i = 0; i < 5; ++i) {
        HLine(p, i == 0 || i == 4 ? 1 : 7, 2 + i * 3, i == 0 || i == 4 ? 14 : 8, kBlack);
    }
    Art(p, 2, 5, {"  b", " bb", "bbb", " bb", "  b"});
}

void DrawStrikethrough(QPainter& p) {
    Art(p, 4, 2,
        {" ##### ", "##   ##", "##     ", "##     ", " ##### ", "     ##", "     ##", "##   ##",
         " ##### "});
    p.fillRect(1, 7, 14, 1, kRed);
}

void DrawParagraph(QPainter& p) {
    Art(p, 3, 1,
        {"  #######", " #### # #", "##### # #", "##### # #", " #### # #", "  ### # #", "    # # #",
         "    # # #", "    # # #", "    # # #", "    # # #", "    # # #", "   ## ## "});
}

void DrawExport(QPainter& p) {
    Page(p, 1, 1, 10, 14, true);
    // Laid over the page so that the arrow crosses its right edge at column 10 and ends at column
    // 15, the last one of the canvas.
    Art(p, 8, 5,
        {"    b   ", "    bb  ", "bbbbbbb ", "bbbbbbbb", "bbbbbbb ", "    bb  ", "    b   "});
}

void DrawPrintPreview(QPainter& p) {
    Page(p, 1, 0, 11, 15, true);
    // The lens cells are opaque, so they hide the page's text lines behind the glass.
    Art(p, 7, 7, {" ### ", "#kkk#", "#kkk#", "#kkk#", " ####", "    ##", "     #"});
}

void DrawExit(QPainter& p) {
    // A door with an arrow leaving it.
    Box(p, 1, 1, 8, 14, kYellow, kBlack);
    p.fillRect(6, 8, 1, 1, kBlack);
    Art(p, 8, 5, {"    b  ", "    bb ", "bbbbbbb", "bbbbbbb", "    bb ", "    b  "});
}

void DrawSymbol(QPainter& p) {
    Art(p, 2, 2,
        {"   #####   ", "  ##   ##  ", " ##     ## ", " ##     ## ", " ##     ## ", " ##     ## ",
         "  ##   ##  ", "   ## ##   ", "#### # ####", "####   ####"});
}

// The plus sign is part of the lens grid. This lens outline also appears in DrawFind and
// DrawZoomOut, each with its own copy, so a new shape must be made in all three.
void DrawZoomIn(QPainter& p) {
    Art(p, 1, 1,
        {"  ####    ", " #kkkk#   ", "#kk#kkk#  ", "#k###kk#  ", "#kk#kkk#  ", "#kkkkkk#  ",
         " #kkkk#   ", "  #####   ", "      ##  ", "       ## ", "        ##"});
}

void DrawZoomOut(QPainter& p) {
    Art(p, 1, 1,
        {"  ####    ", " #kkkk#   ", "#kkkkkk#  ", "#k###kk#  ", "#kkkkkk#  ", "#kkkkkk#  ",
         " #kkkk#   ", "  #####   ", "      ##  ", "       ## ", "        ##"});
}

void DrawNote(QPainter& p) {
    // A yellow sticky note.
    Art(p, 1, 1,
        {"#############", "#yyyyyyyyyyy#", "#y#######yyy#", "#yyyyyyyyyyy#", "#y#########y#",
         "#yyyyyyyyyyy#", "#y######yyyy#", "#yyyyyyyyyyy#", "#y########y# ", "#yyyyyyyyy#  ",
         "#yyyyyyyy#   ", "##########   "});
}

void DrawShapeNote(QPainter& p) {
    // A diagram shape carrying a teal note tab.
    Box(p, 1, 5, 10, 9, kSky, kBlack);
    Art(p, 8, 1, {"#######", "#ttttt#", "#t...t#", "#ttttt#", "#######"});
    VLine(p, 10, 6, 1, kBlack);
}

void DrawHelpContents(QPainter& p) {
    // A closed blue book with a question mark.
    Art(p, 2, 1,
        {" ##########", "#bbbbbbbbb#", "#bbb...bbb#", "#bb.bbb.bb#", "#bbbbbb.bb#", "#bbbbb.bbb#",
         "#bbbb.bbbb#", "#bbbbbbbbb#", "#bbbb.bbbb#", "#bbbbbbbbb#", "#bbbbbbbbb#", "#.........#",
         "#.........#", " ##########"});
}

void DrawHelpIndex(QPainter& p) {
    // An open book with index lines.
    Art(p, 0, 3,
        {" ####   #### ", "#....###....#", "#.##..#..##.#", "#....#.#....#", "#.##..#..##.#",
         "#....#.#....#", "#.##..#..##.#", "#....#.#....#", "############ "});
    Art(p, 13, 0, {" b ", "b.b", " b ", " b ", " b "});
}

void DrawWeb(QPainter& p) {
    // A globe.
    Art(p, 1, 1,
        {"    ######    ", "  ##bbGGbb##  ", " #bbGGGGbbbb# ", " #bGGGGGbbbb# ", "#bbbGGGbbbbbb#",
         "#bbbbGGbbGGbb#", "#bbbbbbbGGGGb#", "#bbbbbbGGGGGb#", "#bbbbbbbGGGbb#", " #bbbbbbGGbb# ",
         " #bbbbbbbbbb# ", "  ##bbbbbb##  ", "    ######    "});
}

void DrawAbout(QPainter& p) {
    // An information mark.
    Art(p, 1, 1,
        {"    ######    ", "  ##bbbbbb##  ", " #bbbbb.bbbb# ", " #bbbb..bbbb# ", "#bbbbbbbbbbbb#",
         "#bbbb...bbbbb#", "#bbbbb..bbbbb#", "#bbbbb..bbbbb#", "#bbbbb..bbbbb#", " #bbbb..bbbb# ",
         " #bbb....bbb# ", "  ##bbbbbb##  ", "    ######    "});
}

// Ids without a command of their own still carry a picture, so that any tool a
// layout names shows something that fits the command the id stands for.
const std::array<Bitmap, 50> kBitmaps = {{
    {102, DrawAppMark},
    {103, [](QPainter& p) { NoteDigit(p, 1, false); }},
    {104, [](QPainter& p) { NoteDigit(p, 2, false); }},
    {105, [](QPainter& p) { NoteDigit(p, 3, false); }},
    {106, [](QPainter& p) { NoteDigit(p, 1, true); }},
    {107, [](QPainter& p) { NoteDigit(p, 2, true); }},
    {108, [](QPainter& p) { NoteDigit(p, 3, true); }},
    {109, DrawClear},
    {110, DrawImport},
    {111, DrawPrint},
    {112, DrawCut},
    {113, DrawCopy},
    {114, DrawPaste},
    {115, DrawSave},
    {116, DrawUnderline},
    {117, DrawFind},
    {118, DrawItalic},
    {119, DrawBold},
    {120, DrawAlignLeft},
    {121, DrawAlignCenter},
    {122, DrawAlignRight},
    {123, DrawDelete},
    {124, DrawFindNext},
    {125, DrawFont},
    {126, DrawOptions},
    {127, DrawPicture},
    {128, DrawSpellCheck},
    {129, DrawTimeAndDate},
    {130, DrawReplace},
    {131, DrawSelectAll},
    {132, DrawUndo},
    {133, DrawRedo},
    {134, DrawFontColor},
    {135, DrawBullets},
    {136, DrawIndent},
    {137, DrawOutdent},
    {138, DrawStrikethrough},
    {139, DrawParagraph},
    {140, DrawExport},
    {141, DrawPrintPreview},
    {142, DrawExit},
    {143, DrawSymbol},
    {144, DrawZoomIn},
    {145, DrawZoomOut},
    {146, DrawNote},
    {147, DrawShapeNote},
    {148, DrawHelpContents},
    {149, DrawHelpIndex},
    {150, DrawWeb},
    {151, DrawAbout},
}};

QImage Draw16(DrawFn draw) {
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; the fill also provides the see-through background that
    // the drawing functions count on where they paint nothing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Pictures here are laid out on whole pixels, and smoothing would only soften their edges.
    p.setRenderHint(QPainter::Antialiasing, false);
    draw(p);
    // Painting is ended explicitly because the return value is formed before the local painter
    // would be destroyed.
    p.end();
    return image;
}

// The splash of the about box: a note pad beside the program's name on a teal
// ground, 240 x 180.
QImage DrawSplash() {
    QImage image(240, 180, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient ground(0, 0, 0, 180);
    ground.setColorAt(0, QColor(0, 150, 150));
    ground.setColorAt(1, kDarkTeal);
    // Covers every pixel with an opaque colour, which is why this canvas, unlike the one in
    // Draw16, needs no fill beforehand.
    p.fillRect(image.rect(), ground);

    // A small diagram in the background: two shapes and a connector.
    p.setPen(QPen(QColor(255, 255, 255, 90), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(150, 110, 60, 36);
    p.drawEllipse(QPointF(190, 50), 24, 18);
    // Runs from the middle of the rectangle's top edge, 150 + 60 / 2 = 180, to the underside of
    // the ellipse at 50 + 18 = 68. Moving either shape means moving this line.
    p.drawLine(180, 110, 188, 68);

    // The pad, with three numbered tabs.
    p.setPen(QPen(kBlack, 2));
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(24, 34, 96, 122), 6, 6);
    p.setBrush(kTeal);
    p.drawRect(QRectF(24, 34, 96, 20));
    QFont digits(QStringLiteral("DejaVu Sans"));
    // Sizes are given in pixels, not points, so the text keeps its proportion to this fixed canvas
    // at any screen resolution. Where the named family is not installed, Qt picks a substitute.
    digits.setPixelSize(13);
    digits.setBold(true);
    p.setFont(digits);
    for (int i = 0; i < 3; ++i) {
        // Tabs start at x = 34, 62 and 90 and reach down to y = 38, four pixels into the teal
        // strip that begins at 34. The first has the paper's colour and the other two are silver,
        // so it looks like the one in front.
        const QRectF tab(34 + i * 28, 18, 22, 20);
        p.setBrush(i == 0 ? kPaper : kSilver);
        p.drawRoundedRect(tab, 3, 3);
        p.drawText(tab, Qt::AlignCenter, QString::number(i + 1));
    }
    p.setPen(QPen(kGray, 2));
    // Six ruled lines, from y = 72 to 142, above the pad's lower edge at 156.
    for (int y = 72; y < 146; y += 14) {
        p.drawLine(36, y, 108, y);
    }

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.setPen(kWhite);
    p.drawText(QRectF(118, 70, 122, 44), Qt::AlignCenter, QStringLiteral("Jotlet"));
    p.end();
    return image;
}

// The program icon drawn as a vector picture at `size` pixels; the 16 pixel
// size uses the pixel-drawn mark, which stays sharp where the vector picture
// would blur.
QPixmap DrawIconAt(int size) {
    // Sizes below 16 also come back as a 16 x 16 pixmap, not as one of the requested size.
    if (size <= 16) {
        return QPixmap::fromImage(Draw16(DrawAppMark));
    }
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // All coordinates below are in a 64 x 64 square. The divisor is a floating-point number so
    // that 24 gives 0.375 and not 0. Pen widths scale along: 2.5 becomes 5 pixels at size 128.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(QPen(kBlack, 2.5));
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(10, 8, 44, 52), 4, 4);
    p.setBrush(kTeal);
    p.drawRect(QRectF(10, 8, 44, 12));
    p.setPen(QPen(kBlack, 3, Qt::SolidLine, Qt::RoundCap));
    // Binding strokes at x = 19, 32 and 45, crossing the pad's top edge at y = 8.
    for (int i = 0; i < 3; ++i) {
        p.drawLine(QPointF(19 + i * 13, 3), QPointF(19 + i * 13, 13));
    }
    p.setPen(QPen(kGray, 2.5, Qt::SolidLine, Qt::RoundCap));
    for (int y = 28; y <= 52; y += 8) {
        p.drawLine(QPointF(17, y), QPointF(47, y));
    }
    // A pencil across the corner.
    QPainterPath pencil;
    // The outline goes from the blunt end at the upper right down to the point at (32, 60). It is
    // filled last, so the pencil covers the ruled lines beneath it.
    pencil.moveTo(58, 30);
    pencil.lineTo(62, 34);
    pencil.lineTo(38, 58);
    pencil.lineTo(32, 60);
    pencil.lineTo(34, 54);
    pencil.closeSubpath();
    p.setPen(QPen(kBlack, 1.5));
    p.setBrush(kYellow);
    p.drawPath(pencil);
    p.end();
    return QPixmap::fromImage(image);
}

// A pointing hand, 32 x 32, hot spot at the finger tip.
QCursor DrawHandCursor() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    Art(p, 0, 0,
        {"     ##          ", "    #..#         ", "    #..#         ", "    #..#         ",
         "    #..#         ", "    #..###       ", "    #..#..###    ", "    #..#..#..##  ",
         " ## #..#..#..#.# ", "#..##........#..#", "#...#...........#", " #..............#",
         "  #.............#", "  #............# ", "   #...........# ", "    #.........#  ",
         "    #.........#  ", "     #.......#   ", "     #########   "});
    p.end();
    // Column 5 of row 0 is the left one of the two black pixels at the finger tip. Moving the grid
    // means moving the hot spot with it.
    return QCursor(QPixmap::fromImage(image), 5, 0);
}

}  // namespace

QPixmap LoadResPicture(int id) {
    // The splash has its own size and canvas, so it is handled before the table, whose entries are
    // all painted by Draw16.
    if (id == 101) {
        return QPixmap::fromImage(DrawSplash());
    }
    for (const Bitmap& bitmap : kBitmaps) {
        if (bitmap.id == id) {
            return QPixmap::fromImage(Draw16(bitmap.draw));
        }
    }
    // A default-constructed pixmap is null, which lets a caller test for an unknown id with
    // isNull().
    return {};
}

QIcon LoadResIcon(const char* name) {
    // The null test must come first, as strcmp may not be given a null pointer. The comparison is
    // exact, including upper and lower case.
    if (name == nullptr || std::strcmp(name, "IDI_ICON1") != 0) {
        return {};
    }
    QIcon icon;
    // Each size is painted afresh instead of being scaled from one picture, so lines stay crisp
    // and 16 gets its pixel-drawn version.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(DrawIconAt(size));
    }
    return icon;
}

QCursor LoadResCursor(int id) {
    if (id != 1) {
        return QCursor(Qt::ArrowCursor);
    }
    return DrawHandCursor();
}

}  // namespace resources

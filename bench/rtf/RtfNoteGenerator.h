#pragma once

#include <cstddef>
#include <string>

namespace rtfbench {

// A 24x24 PNG, as the hex a \pngblip carries.
inline constexpr const char* kPngHex =
    "89504e470d0a1a0a0000000d49484452000000180000001808020000006f15aaaf0000039e4944415478da0dcc2116"
    "45"
    "110040c197655996655996655916ef9165599665599665ebf87f1630dff7213ee487fad01fe6c37eb80fff113ee247"
    "fa"
    "c81fe5a37eb48ffe313ee6c7fad81fe7e37ebc8fef130881142881161881153881170441142441161441153441170c"
    "c1"
    "142cc1161cc1153cf18f244222254aa2254662254ee2254112254992254552254dd2254332254bb2254772254ffe23"
    "85"
    "5048855268855158855378455044455264455154455374c5504cc5526cc5515cc553ff48233452a3345a633456e334"
    "5e"
    "133451933459533455d3345d333453b3345b733457f3f43f3208833428833618833538833704433424433614433534"
    "43"
    "370cc3342cc3361cc3353cf38f2cc2222dcaa22dc6622dcee22dc1122dc9922dc5522dcdd22dc3322dcbb22dc7722d"
    "cf"
    "fe23877048877268877158877378477044477264477154477374c7704cc7726cc7715cc773ffc8233cd2a33cda633c"
    "d6"
    "e33cde133cd1933cd9533cd5d33cdd333cd3b33cdb733cd7f3fc3f0a88800ca8800e98800db8800f84400ca4400e94"
    "40"
    "0db4400f8cc00cacc00e9cc00dbcf08f222222232aa2232662232ee2232112232992232552232dd2232332232bb223"
    "27"
    "72232ffea38448c8844ae88449d8844bf84448c4444ae44449d4444bf4c448ccc44aecc449dcc44bff28233232a332"
    "3a"
    "633236e3323e133231933239533235d3323d333233b3323b733237f3f23f2a88822ca8822e98822db8822f84422ca4"
    "42"
    "2e94422db4422f8cc22cacc22e9cc22dbcf28f2aa2222baaa22ba6622baee22ba1122ba9922ba5522badd22ba3322b"
    "ab"
    "b22ba7722baffea38668c8866ae88669d8866bf84668c4466ae44669d4466bf4c668ccc66aecc669dcc66bffa8233a"
    "b2"
    "a33aba633ab6e33abe133ab1933ab9533ab5d33abd333ab3b33abb733ab7f3fa3f1a88811ca8811e98811db8811f84"
    "41"
    "1ca4411e94411db4411f8cc11cacc11e9cc11dbcf18f266222276aa2276662276ee2276112276992276552276dd227"
    "63"
    "32276bb2276772276ffea38558c8855ae88559d8855bf84558c4455ae44559d4455bf4c558ccc55aecc559dcc55bff"
    "68"
    "233672a3367a633676e3367e133671933679533675d3367d333673b3367b733677f3f63f3a88833ca8833e98833db8"
    "83"
    "3f84433ca4433e94433db4433f8cc33cacc33e9cc33dbcf38f2ee2222feaa22fe6622feee22fe1122fe9922fe5522f"
    "ed"
    "d22fe3322febb22fe7722feffea38778c8877ae88779d8877bf84778c4477ae44779d4477bf4c778ccc77aecc779dc"
    "c7"
    "7bfc00b8d425aeb02a44c60000000049454e44ae426082";

// A note as RichEdit writes it, of about `bytes` bytes: paragraphs of bold,
// italic, underlined, struck, coloured and resized runs, three alignments,
// line breaks, tabs, accented letters as \'hh and \uN, a bulleted list, and
// a PNG picture (and a metafile, shown as a placeholder) about every 100 KB.
inline std::string GenerateNote(std::size_t bytes) {
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{"
        "\\f0\\fnil\\fcharset0 "
        "Calibri;}{\\f1\\fnil\\fcharset0 Courier New;}{\\f2\\fnil\\fcharset2 Symbol;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;}\r\n"
        "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n";
    rtf.reserve(bytes + 4096);
    static const char* const kAlign[] = {"", "\\qc", "\\qr"};
    std::size_t paragraph = 0;
    std::size_t nextPicture = 0;
    while (rtf.size() < bytes) {
        rtf += "\\pard";
        rtf += kAlign[paragraph % 3];
        rtf += "\\sa200\\sl276\\slmult1\\f0\\fs22 Paragraph ";
        rtf += std::to_string(paragraph);
        rtf +=
            ": plain text, \\b bold\\b0 , \\i italic\\i0 , \\ul underlined\\ulnone , "
            "\\strike struck\\strike0 , \\cf1 red\\cf0 , \\cf3\\highlight2 marked\\cf0\\highlight0 "
            ", "
            "{\\f1\\fs18 code()}, caf\\'e9 na\\'efve \\u8364? \\u8212? and\\tab a tab.\\line "
            "A second line in the same paragraph with some more words to read.\\par\r\n";
        if (paragraph % 10 == 9) {
            rtf +=
                "\\pard{\\pntext\\f2\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'B7}}"
                "\\fi-360\\li720 first item\\par{\\pntext\\f2\\'B7\\tab}second item\\par\r\n";
        }
        if (rtf.size() >= nextPicture) {
            rtf +=
                "\\pard{\\pict{\\*\\picprop}\\pngblip\\picw24\\pich24\\picwgoal360\\pichgoal360 ";
            rtf += kPngHex;
            rtf +=
                "}{\\pict\\wmetafile8\\picw2540\\pich2540\\picwgoal1440\\pichgoal1440 "
                "010009000003220000000000\r\n}\\par\r\n";
            nextPicture = rtf.size() + 100000;
        }
        ++paragraph;
    }
    rtf += "}\r\n";
    return rtf;
}

// A note with `fonts` distinct fonts (and a colour table as long), each font
// used by one run of its own: "font N" in \fN, one paragraph of runs. The
// runs take 16 of the colours in turn, so that many of them differ in their
// font alone.
inline std::string GenerateFontsNote(int fonts) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl";
    for (int i = 0; i < fonts; ++i)
        rtf += "{\\f" + std::to_string(i) + "\\fswiss Font" + std::to_string(i) + ";}";
    rtf += "}\r\n{\\colortbl ;";
    for (int i = 0; i < fonts; ++i) {
        rtf += "\\red" + std::to_string(i % 256) + "\\green" + std::to_string((i / 256) % 256) +
               "\\blue" + std::to_string((i / 65536) % 256) + ";";
    }
    rtf += "}\r\n\\pard ";
    for (int i = 0; i < fonts; ++i) {
        rtf += "{\\f" + std::to_string(i) + "\\cf" + std::to_string(i % 16 + 1) + " font " +
               std::to_string(i) + "}";
        if (i % 8 == 7)
            rtf += "\r\n";
    }
    rtf += "\\par}\r\n";
    return rtf;
}

// A note with a table of `rows` rows of three cells, "rR cC" in each, between
// a paragraph before and one after.
inline std::string GenerateTableNote(int rows) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\r\nbefore\\par\r\n";
    for (int r = 0; r < rows; ++r) {
        rtf += "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl";
        for (int c = 0; c < 3; ++c)
            rtf += " r" + std::to_string(r) + " c" + std::to_string(c) + "\\cell";
        rtf += "\\row\r\n";
    }
    rtf += "\\pard after\\par}\r\n";
    return rtf;
}

}  // namespace rtfbench

/*
 * Measures and draws shape text along two paths chosen by the text's simple flag. Simple text goes
 * through QFontMetricsF and QPainter::drawText with the first run's look; other text is broken
 * into QTextLayout lines by LayOut. TextExtent and Draw both use LayOut and TopOf for it, so
 * measured and painted lines fall in the same places; no layout is kept between calls. TextPainter
 * remembers the font it last set, and so relies on the same painter with its font unchanged
 * between calls.
 */
#include "host/render/SceneText.h"

#include <QFontMetricsF>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace render {

// TextPainter skips setting the font when this says equal, so a new field that affects the font
// must be compared here or the old font would stay in use.
bool TextLook::operator==(const TextLook& o) const {
    return family == o.family && styleHint == o.styleHint && size == o.size && bold == o.bold &&
           italic == o.italic && underline == o.underline && strikeOut == o.strikeOut &&
           smallCaps == o.smallCaps && position == o.position && letterCase == o.letterCase &&
           color == o.color;
}

// Compares the format alone: start and length are left out, so paragraphs at different places in
// the text can be equal.
bool TextParagraph::operator==(const TextParagraph& o) const {
    return align == o.align && indentFirst == o.indentFirst && indentLeft == o.indentLeft &&
           indentRight == o.indentRight && spaceBefore == o.spaceBefore &&
           spaceAfter == o.spaceAfter && lineSpacing == o.lineSpacing && bullet == o.bullet;
}

QFont FontOf(const TextLook& look) {
    QFont font;
    if (!look.family.isEmpty()) {
        font.setFamily(look.family);
    }
    font.setStyleHint(look.styleHint);
    // 12 points become 12 * 8 = 96 pixels. The lower bound matters because setPixelSize needs a
    // size above zero.
    font.setPixelSize(
        std::clamp(static_cast<int>(std::lround(look.size * kTextUnitsPerPoint)), 1, 16000));
    font.setBold(look.bold);
    font.setItalic(look.italic);
    font.setUnderline(look.underline);
    font.setStrikeOut(look.strikeOut);
    if (look.smallCaps) {
        font.setCapitalization(QFont::SmallCaps);
    } else if (look.letterCase == 1) {
        font.setCapitalization(QFont::AllUppercase);
    } else if (look.letterCase == 2) {
        font.setCapitalization(QFont::Capitalize);
    }
    return font;
}

namespace {

// Paragraphs laid out one under the other from y = 0, at the block's width.
struct LaidOutText {
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    double height = 0;
};

QTextCharFormat FormatOf(const TextLook& look) {
    QTextCharFormat format;
    format.setFont(FontOf(look));
    format.setForeground(look.color);
    // A QFont cannot hold a raised or lowered position, so it travels in the format, which only
    // the QTextLayout path uses.
    if (look.position == 1) {
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    } else if (look.position == 2) {
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    }
    return format;
}

// Needs at least one run, since a paragraph that no run reaches takes the first run's look.
LaidOutText LayOut(const RenderText& t) {
    LaidOutText out;
    const double width = t.rect.width();
    double y = 0;
    for (const TextParagraph& p : t.paragraphs) {
        y += p.spaceBefore;
        QString text = t.text.mid(p.start, p.length);
        QList<QTextLayout::FormatRange> formats;
        const TextLook* first = nullptr;
        for (const TextRun& run : t.runs) {
            const int from = std::max(run.start, p.start);
            const int to = std::min(run.start + run.length, p.start + p.length);
            // Also finds a look for an empty paragraph, which gets no format range but still needs
            // a line height.
            if (first == nullptr && run.start + run.length > p.start) {
                first = &run.look;
            }
            // Ranges count from the paragraph's start: a run over characters 8 to 11 and a
            // paragraph from 10 give start 0 and length 2.
            if (from < to) {
                formats.append({from - p.start, to - from, FormatOf(run.look)});
            }
        }
        const TextLook base = first != nullptr ? *first : t.runs.front().look;
        if (!p.bullet.isEmpty()) {
            const QString lead = p.bullet + QChar(0x00A0);
            text.prepend(lead);
            for (QTextLayout::FormatRange& f : formats) {
                f.start += static_cast<int>(lead.size());
            }
            TextLook bulletLook = base;
            bulletLook.underline = false;
            bulletLook.strikeOut = false;
            formats.prepend({0, static_cast<int>(lead.size()), FormatOf(bulletLook)});
        }
        auto layout = std::make_unique<QTextLayout>(text, FontOf(base));
        layout->setFormats(formats);
        QTextOption option(p.align);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        layout->setTextOption(option);
        layout->beginLayout();
        for (bool firstLine = true;; firstLine = false) {
            QTextLine line = layout->createLine();
            if (!line.isValid()) {
                break;
            }
            const double x = p.indentLeft + (firstLine ? p.indentFirst : 0);
            // The width must be set before line.height() is read, as setting it is what lays the
            // line out; the floor of 1 applies when indents use up the block.
            line.setLineWidth(std::max(1.0, width - x - p.indentRight));
            line.setPosition(QPointF(x, y));
            const double single = line.height();
            y += p.lineSpacing < 0   ? single * -p.lineSpacing
                 : p.lineSpacing > 0 ? std::max(single, p.lineSpacing)
                                     : single;
        }
        layout->endLayout();
        y += p.spaceAfter;
        out.layouts.push_back(std::move(layout));
    }
    out.height = y;
    return out;
}

// Top of laid-out text of `height` placed in the block as its alignment says.
double TopOf(const RenderText& t, double height) {
    if ((t.flags & Qt::AlignTop) != 0) {
        return t.rect.top();
    }
    if ((t.flags & Qt::AlignBottom) != 0) {
        return t.rect.bottom() - height;
    }
    // Text taller than the block overflows evenly: 140 in a block of 100 starts 20 above its top.
    return t.rect.top() + (t.rect.height() - height) / 2;
}

int SimpleFlags(const RenderText& t) {
    int flags = t.flags;
    const Qt::Alignment a = t.paragraphs.empty() ? Qt::AlignHCenter : t.paragraphs.front().align;
    return flags | static_cast<int>(a);
}

QRectF SimpleExtent(const RenderText& t) {
    const TextLook& look = t.runs.front().look;
    // Metrics per look, kept for the thread that builds scenes.
    using Key = std::tuple<QString, int, int, int>;
    thread_local std::map<Key, QFontMetricsF> metricsOfLook;
    // Weight, slant, letter case and small capitals take separate bits (1, 2, 4 and 8, 16).
    // Underline, strike-out and colour are left out, as they do not change the measured widths.
    const Key key{look.family, static_cast<int>(look.styleHint),
                  static_cast<int>(std::lround(look.size * kTextUnitsPerPoint)),
                  (look.bold ? 1 : 0) + (look.italic ? 2 : 0) + look.letterCase * 4 +
                      (look.smallCaps ? 16 : 0)};
    auto found = metricsOfLook.find(key);
    if (found == metricsOfLook.end()) {
        found = metricsOfLook.emplace(key, QFontMetricsF(FontOf(look))).first;
    }
    const QFontMetricsF& metrics = found->second;
    const double lineHeight = metrics.lineSpacing();
    const qsizetype lines = t.text.count(QLatin1Char('\n')) + 1;
    // Asks for room for one line more than the text has: two lines of 110 need a height of 330
    // before the block itself can serve as the extent.
    if (static_cast<double>(lines + 1) * lineHeight <= t.rect.height()) {
        bool fits = true;
        for (qsizetype start = 0; fits && start <= t.text.size();) {
            qsizetype end = t.text.indexOf(QLatin1Char('\n'), start);
            if (end < 0) {
                end = t.text.size();
            }
            // Measured only when the widest glyphs would not surely fit.
            fits = static_cast<double>(end - start) * metrics.maxWidth() <= t.rect.width() ||
                   metrics.horizontalAdvance(t.text.mid(start, end - start)) <= t.rect.width();
            start = end + 1;
        }
        if (fits) {
            return t.rect;
        }
    }
    // One line of slack for hinting differences at the size it is painted.
    return metrics.boundingRect(t.rect, SimpleFlags(t), t.text)
        .adjusted(0, -lineHeight, 0, lineHeight)
        .united(t.rect);
}

}  // namespace

QRectF TextExtent(const RenderText& t) {
    if (t.runs.empty()) {
        return t.rect;
    }
    if (t.simple) {
        return SimpleExtent(t);
    }
    const LaidOutText laid = LayOut(t);
    // Widths are not measured here; one font height is added above and below, 96 units for 12
    // points.
    const double slack = FontOf(t.runs.front().look).pixelSize();
    return QRectF(t.rect.left(), TopOf(t, laid.height) - slack, t.rect.width(),
                  laid.height + 2 * slack)
        .united(t.rect);
}

void TextPainter::Draw(QPainter& painter, const RenderText& t) {
    if (t.runs.empty()) {
        return;
    }
    if (t.simple) {
        const TextLook& look = t.runs.front().look;
        if (!m_fontSet || look != m_look) {
            painter.setFont(FontOf(look));
            m_look = look;
            m_fontSet = true;
        }
        painter.setPen(look.color);
        painter.drawText(t.rect, SimpleFlags(t), t.text);
        return;
    }
    const LaidOutText laid = LayOut(t);
    const QPointF origin(t.rect.left(), TopOf(t, laid.height));
    painter.setPen(t.runs.front().look.color);
    // Line positions already hold the running y of LayOut, so all paragraphs share one origin.
    for (const auto& layout : laid.layouts) {
        layout->draw(&painter, origin);
    }
    m_fontSet = false;  // the layouts set fonts of their own
}

}  // namespace render

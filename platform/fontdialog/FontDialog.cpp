/*
 * Lets the user choose a font, its effects and a colour, through a service that tests can replace.
 * FontChooserDialog embeds Qt's font dialog, adds a colour list when the flags ask for one, and
 * hands the result back through Choice. A family or size missing from the initial choice is
 * remembered as the dialog first showed it, so that Choice can tell whether the user changed it.
 * FontDialog() returns the current override, or else one Qt service kept for the life of the
 * program.
 */
#include "platform/fontdialog/FontDialog.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <stdexcept>

namespace platform {

namespace {

// Not owned; null means the Qt service is used.
IFontDialogService* g_fontDialogOverride = nullptr;

struct NamedColor {
    const char* name;
    QRgb value;
};

// The names are only marked for translation here, in the context in which the dialog's tr() looks
// them up later. The order is that of the colour list.
constexpr NamedColor kBasicColors[] = {
    {QT_TRANSLATE_NOOP("FontChooserDialog", "Black"), 0x000000},
    {QT_TRANSLATE_NOOP("FontChooserDialog", "Maroon"), 0x800000},
    {QT_TRANSLATE_NOOP("FontChooserDialog", "Green"), 0x008000},
    {QT_TRANSLATE_NOOP("FontChooserDialog", "Olive"), 0x808000},
    {QT_TRANSLATE_NOOP("FontChooserDialog", "Navy"), 0x000080},
    {QT_TRANSLATE_NOOP("FontChooserDialog", "Purple"), 0x800080},
    {QT_TRANSLATE_NOOP("FontChooserDialog", "Teal"), 0x008080},
    {QT_TRANSLATE_NOOP("FontChooserDialog", "Gray"), 0x808080},
    {QT_TRANSLATE_NOOP("FontChooserDialog", "Silver"), 0xC0C0C0},
    {QT_TRANSLATE_NOOP("FontChooserDialog", "Red"), 0xFF0000},
    {QT_TRANSLATE_NOOP("FontChooserDialog", "Lime"), 0x00FF00},
    {QT_TRANSLATE_NOOP("FontChooserDialog", "Yellow"), 0xFFFF00},
    {QT_TRANSLATE_NOOP("FontChooserDialog", "Blue"), 0x0000FF},
    {QT_TRANSLATE_NOOP("FontChooserDialog", "Fuchsia"), 0xFF00FF},
    {QT_TRANSLATE_NOOP("FontChooserDialog", "Aqua"), 0x00FFFF},
    {QT_TRANSLATE_NOOP("FontChooserDialog", "White"), 0xFFFFFF},
};

QPixmap Swatch(const QColor& c) {
    QPixmap pixmap(16, 12);
    pixmap.fill(c);
    return pixmap;
}

}  // namespace

FontChooserDialog::FontChooserDialog(const FontChoice& initial, int flags, QWidget* parent)
    : QDialog(parent), m_initialColor(initial.color) {
    setWindowTitle(tr("Font"));
    auto* layout = new QVBoxLayout(this);

    m_fonts = new QFontDialog(this);
    // QFontDialog is a window of its own by default; as a plain widget it sits inside this layout.
    // Its own buttons are left out because this dialog adds a row below, and a native dialog could
    // not be embedded.
    m_fonts->setWindowFlags(Qt::Widget);
    m_fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // Starting from the dialog's current font keeps its size when the initial choice gives none.
    QFont font = m_fonts->currentFont();
    if (!initial.name.isEmpty()) {
        font.setFamilies({initial.name});
    } else {
        // No family given: start on the face the application draws text with
        // rather than the list's first family, which may have one style only
        // and would drop the given weight and slant.
        font.setFamilies({QFontInfo(QApplication::font()).family()});
    }
    if (initial.size > 0)
        font.setPointSizeF(initial.size);
    font.setBold(initial.bold);
    font.setItalic(initial.italic);
    font.setStrikeOut(initial.strikethru);
    font.setUnderline(initial.underline);
    // The dialog selects a style by name; name the family's own style for
    // this weight and slant, or it may fall back to another one.
    const QString family = font.families().value(0, font.family());
    // Of the matching styles the shortest name is the plain one ("Bold", not
    // "Condensed Bold").
    QString best;
    for (const QString& style : QFontDatabase::styles(family)) {
        // The size 12 only serves to get a face whose weight and slant can be read; the size shown
        // is not affected.
        const QFont face = QFontDatabase::font(family, style, 12);
        if (face.bold() == initial.bold && face.italic() == initial.italic &&
            (best.isEmpty() || style.size() < best.size())) {
            best = style;
        }
    }
    // With no matching style the name stays unset, and the weight and slant set above are all the
    // dialog has to go by.
    if (!best.isEmpty())
        font.setStyleName(best);
    m_fonts->setCurrentFont(font);
    // Read back only after setCurrentFont, because the dialog may settle on other values than
    // those asked for, and Choice compares with what it really showed.
    if (initial.name.isEmpty())
        m_unchosenFamily = m_fonts->currentFont().family();
    if (initial.size <= 0)
        m_unchosenSize = m_fonts->currentFont().pointSizeF();
    layout->addWidget(m_fonts);

    if (flags & cdlCFEffects) {
        m_colors = new QComboBox(this);
        m_colors->setObjectName(QStringLiteral("colors"));
        int selected = -1;
        for (const auto& c : kBasicColors) {
            const QColor color = QColor::fromRgb(c.value);
            // The count before adding is the index the new item gets, 0 for Black. rgb() leaves
            // out transparency, so only red, green and blue decide the match.
            if (color.rgb() == initial.color.rgb())
                selected = m_colors->count();
            m_colors->addItem(Swatch(color), tr(c.name), color);
        }
        // A colour outside the 16 basic ones is added at index 16 and selected, so accepting the
        // dialog unchanged returns that same colour.
        if (selected < 0) {
            selected = m_colors->count();
            m_colors->addItem(Swatch(initial.color), tr("Custom"), initial.color);
        }
        m_colors->setCurrentIndex(selected);
        auto* form = new QFormLayout;
        auto* label = new QLabel(tr("&Colour:"), this);
        // The buddy makes the label's shortcut key move the focus to the list.
        label->setBuddy(m_colors);
        form->addRow(label, m_colors);
        layout->addLayout(form);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

FontChoice FontChooserDialog::Choice() const {
    const QFont font = m_fonts->currentFont();
    FontChoice choice;
    // A family equal to the one shown for a missing name leaves the name at its default, and the
    // size works the same way. If no size was given and the dialog opened at 10, changing it to 12
    // returns 12, while leaving it at 10 reports no size.
    if (font.family() != m_unchosenFamily)
        choice.name = font.family();
    if (font.pointSizeF() != m_unchosenSize)
        choice.size = static_cast<float>(font.pointSizeF());
    choice.bold = font.bold();
    choice.italic = font.italic();
    choice.strikethru = font.strikeOut();
    choice.underline = font.underline();
    // Without the colour list the initial colour is passed through unchanged.
    choice.color = m_colors ? m_colors->currentData().value<QColor>() : m_initialColor;
    return choice;
}

std::optional<FontChoice> QtFontDialogService::ShowFont(const FontChoice& initial, int flags) {
    FontChooserDialog dialog(initial, flags, QApplication::activeWindow());
    // Closing the dialog in any way but OK gives no choice. Choice reads the live widgets, so it
    // has to run before the dialog goes out of scope.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

std::optional<FontChoice> ScriptedFontDialogService::ShowFont(const FontChoice& initial,
                                                              int flags) {
    // Logged first, so a call that throws for lack of an answer is recorded too.
    m_log.push_back({initial, flags});
    if (m_answers.empty())
        throw std::logic_error("font dialog shown with no answer queued");
    // Moved out before pop_front, which destroys the queue's element.
    auto answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

IFontDialogService& FontDialog() {
    if (g_fontDialogOverride)
        return *g_fontDialogOverride;
    static QtFontDialogService service;
    return service;
}

// The earlier override is saved before the new one replaces it, so overrides can be nested,
// provided they end in reverse order. The service is held by address and must outlive this object.
ScopedFontDialogOverride::ScopedFontDialogOverride(IFontDialogService& service)
    : m_previous(g_fontDialogOverride) {
    g_fontDialogOverride = &service;
}

ScopedFontDialogOverride::~ScopedFontDialogOverride() {
    g_fontDialogOverride = m_previous;
}

}  // namespace platform

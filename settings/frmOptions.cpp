/*
 * Builds a fixed-size dialog from twip coordinates and carries two settings through it by separate
 * routes. The constructor creates, places and connects the widgets; their texts and states come
 * from Display, which then waits in ShowModal. On OK the storage format goes back to the
 * controller, while the spelling choice goes to its own stored setting. The handlers reach the
 * controller through m_controller, which is set only while Display runs and is cleared as the
 * dialog closes.
 */
#include "settings/frmOptions.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "platform/pump/ModalShow.h"
#include "platform/window/Twips.h"
#include "resources/StringTable.h"
#include "support/modSetIcons.h"

namespace settings {

namespace {

using platform::TwipRect;

// Sizes are in twips, so the layout follows the screen's resolution: at 96 pixels per inch a pixel
// is 15 twips, and 4650 by 1860 becomes 310 by 124.
constexpr int kClientWidth = 4650;
constexpr int kClientHeight = 1860;
// Left, top, width, height: the frame ends at 120 + 1215 = 1335, above the row of controls at
// 1440.
constexpr TwipRect kFrame{120, 120, 4455, 1215};
// The option buttons lie inside the frame; their positions are the frame's.
constexpr TwipRect kOptions[2] = {{240, 360, 4215, 495}, {240, 720, 4215, 495}};
constexpr TwipRect kMarkSpelling{120, 1440, 2100, 330};
constexpr TwipRect kOK{2280, 1440, 1095, 330};
constexpr TwipRect kCancel{3450, 1440, 1095, 330};

}  // namespace

frmOptions::frmOptions(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmOptions"));
    auto place = [](QWidget* w, const TwipRect& r) { platform::SetGeometryInTwips(*w, r); };

    fraOptions = new QGroupBox(this);
    fraOptions->setObjectName(QStringLiteral("fraOptions"));
    place(fraOptions, kFrame);
    for (int i = 0; i < 2; ++i) {
        // Sharing the frame as parent is what makes Qt treat the two buttons as one exclusive
        // group.
        optTextStorageType[i] = new QRadioButton(fraOptions);
        optTextStorageType[i]->setObjectName(QStringLiteral("optTextStorageType%1").arg(i));
        place(optTextStorageType[i], kOptions[i]);
    }

    chkMarkSpelling = new QCheckBox(this);
    chkMarkSpelling->setObjectName(QStringLiteral("chkMarkSpelling"));
    place(chkMarkSpelling, kMarkSpelling);

    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    place(cmdOK, kOK);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    place(cmdCancel, kCancel);
    // Keeps Cancel from becoming the default button when it gets the focus.
    cmdCancel->setAutoDefault(false);

    setFixedSize(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight));
    connect(cmdOK, &QPushButton::clicked, this, &frmOptions::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmOptions::cmdCancel_Click);
}

int frmOptions::TwipsToPixels(int twips) const {
    return platform::TwipsToPixels(*this, twips);
}

void frmOptions::Display(IOptionsTarget& controller) {
    // Must be set before the dialog is shown, because cmdOK_Click reads it.
    m_controller = &controller;
    setWindowTitle(resources::LoadResString(1701));
    fraOptions->setTitle(resources::LoadResString(1702));
    optTextStorageType[0]->setText(resources::LoadResString(1703));
    optTextStorageType[1]->setText(resources::LoadResString(1704));
    cmdOK->setText(resources::LoadResString(1705));
    cmdCancel->setText(resources::LoadResString(1706));
    chkMarkSpelling->setText(tr("&Mark misspellings"));
    chkMarkSpelling->setChecked(MarkSpellingAsYouType());
    modSetIcons::SetIcon(this, QStringLiteral("IDI_ICON1"), true);
    SelectFormat(controller.TextStorageFormat());
    platform::ModalShow().ShowModal(*this);
    m_controller = nullptr;
}

void frmOptions::SelectFormat(std::int32_t format) {
    for (int i = 0; i < 2; ++i) {
        // Lifting the exclusivity lets both buttons be clear for an unknown format.
        optTextStorageType[i]->setAutoExclusive(false);
        // The index doubles as the format number: format 1 clears button 0 and checks button 1.
        optTextStorageType[i]->setChecked(format == i);
        optTextStorageType[i]->setAutoExclusive(true);
    }
}

void frmOptions::cmdOK_Click() {
    if (m_controller) {
        m_controller->SetTextStorageFormat(optTextStorageType[0]->isChecked() ? StoreAsRtf
                                                                              : StoreAsPlainText);
    }
    // Compared with the stored choice first, so an unchanged box causes no write.
    if (chkMarkSpelling->isChecked() != MarkSpellingAsYouType()) {
        SetMarkSpellingAsYouType(chkMarkSpelling->isChecked());
    }
    // Comes last, since closing runs done, which clears m_controller.
    accept();
}

void frmOptions::cmdCancel_Click() {
    reject();
}

// OK, Cancel and the title bar's close button all end here, so the pointer is dropped whichever
// way the dialog closes.
void frmOptions::done(int result) {
    QDialog::done(result);
    m_controller = nullptr;
}

}  // namespace settings

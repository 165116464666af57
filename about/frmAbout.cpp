/*
 * Builds, fills and shows a modal dialog with a title and build number, a picture, texts and two
 * web links. The constructor creates the widgets and their layout once; Display then loads
 * captions, picture and cursor from the resources and stays in the modal show until the dialog
 * closes. A left click released inside a link raises Clicked, which sends that label's own caption
 * to the shell, so the caption is both the visible text and the target.
 */
#include "about/frmAbout.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "notes/cells/modTarnLib32API.h"
#include "platform/pump/ModalShow.h"
#include "resources/ResourceImages.h"
#include "resources/StringTable.h"
#include "support/modSetIcons.h"
#include "support/modWinAPI.h"

namespace about {

namespace {

const QColor kLinkBlue(0, 0, 255);

}  // namespace

// The default record 11, 0, 1058 gives "Build 11.0.1058". Each arg call fills the lowest
// placeholder left, so the order of the calls matters.
QString BuildText(const ProgramVersion& version) {
    return QStringLiteral("Build %1.%2.%3")
        .arg(version.major)
        .arg(version.minor)
        .arg(version.revision);
}

// Qt sends the release to the widget that took the press, even when the pointer has left it. The
// rectangle test therefore lets the user cancel a click by dragging off the link.
void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit Clicked();
    }
}

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setMouseTracking(true);
    // Hands back the same pointer type it was given, so a LinkLabel stays one. Without mouse
    // tracking Qt reports moves only while a button is held, and mouseMoveEvent would rarely run.
    auto named = [this](auto* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        widget->setMouseTracking(true);
        return widget;
    };
    lblTitle = named(new QLabel(this), "lblTitle");
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    lblTitle->setFont(titleFont);
    lblDescription = named(new QLabel(this), "lblDescription");
    lblDescription->setWordWrap(true);
    lblWarning = named(new QLabel(this), "lblWarning");
    lblWarning->setWordWrap(true);
    pctAboutSplash = named(new QLabel(this), "pctAboutSplash");
    lblMarketingMessage1 = named(new QLabel(this), "lblMarketingMessage1");
    lblMarketingMessageLink1 = named(new LinkLabel(this), "lblMarketingMessageLink1");
    lblMarketingMessage2 = named(new QLabel(this), "lblMarketingMessage2");
    lblMarketingMessageLink2 = named(new LinkLabel(this), "lblMarketingMessageLink2");
    cmdOK = named(new QPushButton(this), "cmdOK");
    cmdOK->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(pctAboutSplash, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(lblTitle);
    texts->addWidget(lblDescription);
    texts->addSpacing(8);
    texts->addWidget(lblMarketingMessage1);
    texts->addWidget(lblMarketingMessageLink1);
    texts->addSpacing(4);
    texts->addWidget(lblMarketingMessage2);
    texts->addWidget(lblMarketingMessageLink2);
    texts->addStretch();
    top->addLayout(texts, 1);
    layout->addLayout(top);
    layout->addWidget(lblWarning);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    // The caption is read when the click comes, not now: the labels are still empty until Display
    // fills them.
    connect(lblMarketingMessageLink1, &LinkLabel::Clicked, this,
            [this] { OpenLink(*lblMarketingMessageLink1); });
    connect(lblMarketingMessageLink2, &LinkLabel::Clicked, this,
            [this] { OpenLink(*lblMarketingMessageLink2); });
}

void frmAbout::Display() {
    using resources::LoadResString;
    setWindowTitle(LoadResString(201));
    // The build text replaces the %s in string 202. ProgramVersion{} takes the defaults in the
    // header, so a new version number is set there.
    lblTitle->setText(modTarnLib32API::ReplaceResourcePlaceHolderVBWrap(
        LoadResString(202), BuildText(ProgramVersion{}), QStringLiteral("%s"), true));
    lblDescription->setText(LoadResString(203));
    lblWarning->setText(LoadResString(206));
    cmdOK->setText(LoadResString(204));
    lblMarketingMessageLink1->setText(LoadResString(1801));
    lblMarketingMessageLink2->setText(LoadResString(1802));
    lblMarketingMessage1->setText(LoadResString(1803));
    lblMarketingMessage2->setText(LoadResString(1804));

    pctAboutSplash->setPixmap(resources::LoadResPicture(101));
    modSetIcons::SetIcon(this, QStringLiteral("IDI_ICON1"), true);
    const QCursor linkCursor = resources::LoadResCursor(1);
    lblMarketingMessageLink1->setCursor(linkCursor);
    lblMarketingMessageLink2->setCursor(linkCursor);
    ColourLinks();

    platform::ModalShow().ShowModal(*this);
}

void frmAbout::ColourLinks() {
    for (QLabel* link : {static_cast<QLabel*>(lblMarketingMessageLink1),
                         static_cast<QLabel*>(lblMarketingMessageLink2)}) {
        QPalette palette = link->palette();
        palette.setColor(QPalette::WindowText, kLinkBlue);
        link->setPalette(palette);
    }
}

// The prefix is added unconditionally, so the link strings must hold the address without a scheme.
void frmAbout::OpenLink(const QLabel& link) {
    modWinAPI::OpenWithShell(QStringLiteral("http://") + link.text());
}

void frmAbout::mouseMoveEvent(QMouseEvent* event) {
    // Over the box's background (child labels pass their moves up).
    if (childAt(event->position().toPoint()) != lblMarketingMessageLink1 &&
        childAt(event->position().toPoint()) != lblMarketingMessageLink2) {
        // Over bare background childAt gives null, which differs from both links, so the colour is
        // set again there too.
        ColourLinks();
    }
    QDialog::mouseMoveEvent(event);
}

// The window's close button does what OK does.
void frmAbout::closeEvent(QCloseEvent* event) {
    // The base handler is left out because it would end the dialog through reject() and so with
    // the other result code.
    event->accept();
    accept();
}

}  // namespace about

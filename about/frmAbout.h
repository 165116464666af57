#pragma once

// The about box: the product's title with its build, the notice and warning,
// the splash picture, and two messages each followed by a web link that opens
// in the browser while the box stays open.

#include <QDialog>
#include <QLabel>
#include <QString>

class QPushButton;

namespace about {

// The program's own version record.
struct ProgramVersion {
    int major = 11;
    int minor = 0;
    int revision = 1058;
};

// "Build <major>.<minor>.<revision>", decimal numbers without leading zeros.
QString BuildText(const ProgramVersion& version);

// A label that acts as a web link: a click opens "http://" and its caption.
class LinkLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  signals:
    void Clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class frmAbout : public QDialog {
    Q_OBJECT
  public:
    explicit frmAbout(QWidget* parent = nullptr);

    // Fills the box and shows it modally; returns when it is closed.
    void Display();

    QLabel* lblTitle = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblWarning = nullptr;
    QLabel* pctAboutSplash = nullptr;
    QLabel* lblMarketingMessage1 = nullptr;
    LinkLabel* lblMarketingMessageLink1 = nullptr;
    QLabel* lblMarketingMessage2 = nullptr;
    LinkLabel* lblMarketingMessageLink2 = nullptr;
    QPushButton* cmdOK = nullptr;

  protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void ColourLinks();
    static void OpenLink(const QLabel& link);
};

}  // namespace about

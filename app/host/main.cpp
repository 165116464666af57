// jotlet-host: the desktop diagram host. Opens .vsdx drawings in windows,
// loads add-ins from its add-ons folder and starts one on request.
//
//   jotlet-host [FILE...]
//   jotlet-host --addin PROGID FILE     open FILE, then start the add-in PROGID
//   jotlet-host --exit-after-first-paint FILE   (timing: quit once the page is painted)
//   jotlet-host --screenshot OUT.png FILE       (save the window once painted, then quit)
//
// The last two are scripted runs: messages go to standard error instead of
// message boxes, and the exit code is 1 when there was one.

#include "ScriptedRun.h"

#include "host/ui/DrawingMainWindow.h"
#include "host/ui/HostUi.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace {

// Watches the first drawing window until its view has painted once, then
// saves the screenshot if one is asked for and ends the run.
class FirstPaint : public QObject {
  public:
    FirstPaint(QElapsedTimer clock, QString screenshot, hostapp::ScriptedRun& run)
        : m_clock(clock), m_screenshot(std::move(screenshot)), m_run(run) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, this, [this, w = static_cast<QWidget*>(watched)] {
                std::printf("first paint after %lld ms\n",
                            static_cast<long long>(m_clock.elapsed()));
                std::fflush(stdout);
                if (!m_screenshot.isEmpty() && !w->window()->grab().save(m_screenshot)) {
                    m_run.Fail(
                        QStringLiteral("cannot write the screenshot to %1").arg(m_screenshot));
                }
                QApplication::exit(m_run.Failed() ? 1 : 0);
            });
        }
        return false;
    }

  private:
    QElapsedTimer m_clock;
    QString m_screenshot;
    hostapp::ScriptedRun& m_run;
    bool m_done = false;
};

// A scripted run that has painted nothing by then has hung: it ends with a message.
constexpr int kScriptedRunLimitMs = 5 * 60 * 1000;

// Shown when no drawing is open: open a drawing, or one of the recent ones.
QMainWindow* StartWindow(hostui::HostUi& ui) {
    auto* w = new QMainWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(QObject::tr("Jotlet Host"));
    auto* central = new QWidget(w);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(
        new QLabel(QObject::tr("Open a .vsdx drawing to view and edit it."), central));
    auto* open = new QPushButton(QObject::tr("Open Drawing..."), central);
    layout->addWidget(open);
    for (const QString& path : ui.RecentFiles()) {
        auto* recent = new QPushButton(path, central);
        recent->setFlat(true);
        layout->addWidget(recent);
        QObject::connect(recent, &QPushButton::clicked, w, [&ui, w, path] {
            if (ui.OpenFile(path) != nullptr) {
                w->close();
            }
        });
    }
    layout->addStretch(1);
    w->setCentralWidget(central);
    QObject::connect(open, &QPushButton::clicked, w, [&ui, w] {
        const QString path =
            QFileDialog::getOpenFileName(w, QObject::tr("Open Drawing"), QString(),
                                         QObject::tr("Drawings (*.vsdx);;All files (*)"));
        if (!path.isEmpty() && ui.OpenFile(path) != nullptr) {
            w->close();
        }
    });
    QMenu* file = w->menuBar()->addMenu(QObject::tr("&File"));
    QObject::connect(file->addAction(QObject::tr("&Open...")), &QAction::triggered, open,
                     &QPushButton::click);
    QObject::connect(file->addAction(QObject::tr("&Quit")), &QAction::triggered, w,
                     &QWidget::close);
    w->resize(480, 320);
    return w;
}

// The manual page of jotlet-host in roff, made from the options --help lists.
QString ManualPage(const QCommandLineParser& parser, const QList<QCommandLineOption>& options) {
    auto esc = [](QString t) {
        t.replace(QLatin1Char('\\'), QStringLiteral("\\e"))
            .replace(QLatin1Char('-'), QStringLiteral("\\-"));
        return t;
    };
    QString man;
    man += QStringLiteral(".TH JOTLET\\-HOST 1 \"\" \"jotlet-host %1\" \"User Commands\"\n")
               .arg(esc(QCoreApplication::applicationVersion()));
    man += QStringLiteral(".SH NAME\njotlet\\-host \\- %1\n")
               .arg(esc(parser.applicationDescription()));
    man += QStringLiteral(".SH SYNOPSIS\n.B jotlet\\-host\n[\\fIOPTIONS\\fR] [\\fIFILE\\fR...]\n");
    man += QStringLiteral(
        ".SH DESCRIPTION\n"
        "Opens each FILE, a .vsdx drawing, in a window of its own: its pages as tabs, its shapes "
        "drawn, selected, renamed, copied, deleted and undone, and the drawing saved as a .vsdx "
        "file again. Add\\-ins such as Jotlet's notes pane are loaded from the add\\-ons folder "
        "and started from the Add\\-ons menu. Without a FILE a start window offers to open one.\n"
        ".SH OPTIONS\n");
    for (const QCommandLineOption& option : options) {
        if (option.flags() & QCommandLineOption::HiddenFromHelp) {
            continue;
        }
        QStringList names;
        for (const QString& name : option.names()) {
            names << (name.size() == 1 ? QStringLiteral("\\fB\\-%1\\fR")
                                       : QStringLiteral("\\fB\\-\\-%1\\fR"))
                         .arg(esc(name));
        }
        man += QStringLiteral(".TP\n") + names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty()) {
            man += QStringLiteral(" \\fI%1\\fR").arg(esc(option.valueName()));
        }
        man += QStringLiteral("\n%1\n").arg(esc(option.description()));
    }
    man += QStringLiteral(
        ".SH FILES\n.TP\n.I ~/.config/jotlet/\nsettings of the host and of the add\\-ins\n");
    man += QStringLiteral(".SH SEE ALSO\n.BR jotlet (1)\n");
    return man;
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    // Printing the help, the version or the manual page needs no display.
    bool textOnly = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        textOnly |= a == "--help" || a == "-h" || a == "--help-all" || a == "--version" ||
                    a == "-v" || a == "--manual-page";
    }
    std::unique_ptr<QCoreApplication> application =
        textOnly ? std::make_unique<QCoreApplication>(argc, argv)
                 : std::make_unique<QApplication>(argc, argv);
    QCoreApplication& app = *application;
    QCoreApplication::setOrganizationName(QStringLiteral("Jotlet"));
    QCoreApplication::setApplicationName(QStringLiteral("jotlet-host"));
    QCoreApplication::setApplicationVersion(QStringLiteral(JOTLET_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Jotlet's diagram host: view and edit .vsdx drawings."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption addin(QStringLiteral("addin"),
                             QStringLiteral("Start add-in PROGID on the drawing."),
                             QStringLiteral("PROGID"));
    QCommandLineOption firstPaint(QStringLiteral("exit-after-first-paint"),
                                  QStringLiteral("Quit once the first page is painted (timing)."));
    QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save the window to FILE once painted, then quit."), QStringLiteral("FILE"));
    QCommandLineOption manualPage(QStringLiteral("manual-page"),
                                  QStringLiteral("Print the manual page."));
    manualPage.setFlags(QCommandLineOption::HiddenFromHelp);
    const QList<QCommandLineOption> documented = {
        QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                           QStringLiteral("Show the options and quit.")),
        QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                           QStringLiteral("Show the version and quit.")),
        addin, firstPaint, screenshot};
    parser.addOption(addin);
    parser.addOption(firstPaint);
    parser.addOption(screenshot);
    parser.addOption(manualPage);
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Drawings to open."),
                                 QStringLiteral("[FILE...]"));
    parser.process(app);
    if (parser.isSet(manualPage)) {
        std::fputs(ManualPage(parser, documented).toUtf8().constData(), stdout);
        return 0;
    }

    auto hostApp = host::HostApplication::Create();
    hostui::HostUi ui(hostApp);
    for (const QString& problem : ui.LoadAddinFolders()) {
        std::fprintf(stderr, "jotlet-host: add-in not loaded: %s\n", qPrintable(problem));
    }

    const QStringList files = parser.positionalArguments();
    const bool scripted = parser.isSet(firstPaint) || parser.isSet(screenshot);
    std::unique_ptr<hostapp::ScriptedRun> run;
    std::unique_ptr<FirstPaint> watcher;
    if (scripted) {
        run = std::make_unique<hostapp::ScriptedRun>(ui);
        watcher = std::make_unique<FirstPaint>(clock, parser.value(screenshot), *run);
        if (files.isEmpty()) {
            run->Fail(QStringLiteral("--screenshot and --exit-after-first-paint need a drawing"));
            return 1;
        }
    }
    int opened = 0;
    for (const QString& file : files) {
        hostui::DrawingMainWindow* window = ui.OpenFile(file);
        if (window == nullptr) {
            std::fprintf(stderr, "jotlet-host: cannot open %s\n", qPrintable(file));
            continue;
        }
        ++opened;
        if (watcher != nullptr && opened == 1) {
            window->View()->installEventFilter(watcher.get());
        }
    }
    if (scripted && opened == 0) {
        return 1;
    }
    if (parser.isSet(addin)) {
        if (opened == 0) {
            std::fprintf(stderr, "jotlet-host: --addin needs a drawing to open\n");
        } else if (!ui.StartAddin(parser.value(addin))) {
            const QString why =
                QStringLiteral("add-in %1 could not be started").arg(parser.value(addin));
            if (run != nullptr) {
                run->Fail(why);
            } else {
                std::fprintf(stderr, "jotlet-host: %s\n", qPrintable(why));
            }
        }
    }
    if (scripted) {
        QTimer::singleShot(kScriptedRunLimitMs, &app, [&run] {
            run->Fail(
                QStringLiteral("nothing was painted within %1 s").arg(kScriptedRunLimitMs / 1000));
            QApplication::exit(1);
        });
    }
    if (opened == 0) {
        StartWindow(ui)->show();
    }
    // Closing the last drawing leaves the start window, never a program without a window.
    QObject::connect(&ui, &hostui::HostUi::LastDrawingWindowClosed, &app,
                     [&ui] { StartWindow(ui)->show(); });
    const int rc = app.exec();
    return run != nullptr && run->Failed() ? 1 : rc;
}

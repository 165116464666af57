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
#include "resources/ResourceImages.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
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

// The start window takes drawings dropped on it as a drawing window does.
class DropTarget final : public QMainWindow {
  public:
    explicit DropTarget(hostui::HostUi& ui) : m_ui(ui) { setAcceptDrops(true); }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!hostui::DroppedDrawings(event->mimeData()).isEmpty()) {
            event->acceptProposedAction();
        }
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (!hostui::DroppedDrawings(event->mimeData()).isEmpty()) {
            event->acceptProposedAction();
        }
    }
    void dropEvent(QDropEvent* event) override {
        const QStringList files = hostui::DroppedDrawings(event->mimeData());
        if (files.isEmpty()) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        QTimer::singleShot(0, this, [this, files] {
            bool opened = false;
            for (const QString& file : files) {
                opened |= m_ui.OpenFile(file) != nullptr;
            }
            if (opened) {
                close();
            }
        });
    }

  private:
    hostui::HostUi& m_ui;
};

// Shown when no drawing is open: open a drawing, or one of the recent ones.
QMainWindow* StartWindow(hostui::HostUi& ui) {
    auto* w = new DropTarget(ui);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(QObject::tr("Jotlet Host"));
    auto* central = new QWidget(w);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(new QLabel(
        QObject::tr("Open a .vsdx drawing, or drop one here, to view and edit it."), central));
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
        const QString path = QFileDialog::getOpenFileName(w, QObject::tr("Open Drawing"), QString(),
                                                          QObject::tr(hostui::kDrawingFileFilter));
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
    man += QStringLiteral(
        ".SH SYNOPSIS\n.B jotlet\\-host\n[\\fIOPTIONS\\fR] [\\fIFILE\\fR...]\n"
        ".br\n.B jotlet\\-host\n\\fB\\-\\-addin\\fR \\fIPROGID\\fR "
        "\\fIFILE\\fR\n"
        ".br\n.B jotlet\\-host\n\\fB\\-\\-screenshot\\fR \\fIOUT.png\\fR "
        "\\fIFILE\\fR\n");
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
        ".SH ENVIRONMENT\n"
        ".TP\n.B JOTLET_ADDONS_DIR\n"
        "The folder add\\-ins are loaded from, in place of the folder the host's settings name "
        "(AddonsFolder); the add\\-ons folder beside the program is searched as well.\n"
        ".TP\n.B JOTLET_HOST_SETTINGS_FILE\n"
        "The host's settings file (recent files, the add\\-ons folder), in place of "
        "~/.config/jotlet/jotlet\\-host.ini.\n"
        ".TP\n.B JOTLET_SETTINGS_FILE\n"
        "The add\\-ins' settings file, in place of ~/.config/jotlet/registry.ini.\n"
        ".TP\n.B JOTLET_CONSULTING_ADDRESS\\fR, \\fBJOTLET_TOOLS_ADDRESS\n"
        "The web addresses the notes pane's about box links to, as a host name with an "
        "optional port and path (example.org/tools); read when they are shown.\n"
        ".TP\n.B XDG_CONFIG_HOME\n"
        "The folder that holds jotlet/ with the settings files (default ~/.config).\n");
    man += QStringLiteral(
        ".SH FILES\n"
        ".TP\n.I ~/.config/jotlet/jotlet\\-host.ini\nthe host's settings\n"
        ".TP\n.I ~/.config/jotlet/registry.ini\nthe settings of the add\\-ins\n");
    man += QStringLiteral(".SH SEE ALSO\n.BR jotlet (1)\n");
    return man;
}

// A bash completion script made from the options --help lists: option names,
// the picture --screenshot writes, the drawings to open; PROGID has nothing
// to offer. File names are one a line, so that names with spaces stay whole.
QString BashCompletion(const QList<QCommandLineOption>& options) {
    auto anyCase = [](const QString& glob) {
        QString out;
        for (const QChar c : glob) {
            out += c.isLetter() ? QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper()) : c;
        }
        return out;
    };
    QStringList words;
    QStringList valued;
    for (const QCommandLineOption& option : options) {
        for (const QString& name : option.names()) {
            words << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
            if (!option.valueName().isEmpty()) {
                valued << words.last();
            }
        }
    }
    QString drawings;
    for (const QString& glob : QStringLiteral(JOTLET_DRAWING_GLOBS).split(QLatin1Char(' '))) {
        drawings += QStringLiteral(" '%1'").arg(anyCase(glob));
    }
    QString sh = QStringLiteral(
        "# bash completion for jotlet-host\n"
        "_jotlet_host_files() {\n"
        "    local IFS=$'\\n' pattern\n"
        "    compopt -o filenames 2>/dev/null\n"
        "    COMPREPLY=($(compgen -d -- \"$cur\"))\n"
        "    for pattern in \"$@\"; do\n"
        "        COMPREPLY+=($(compgen -f -X \"!$pattern\" -- \"$cur\"))\n"
        "    done\n"
        "}\n"
        "_jotlet_host() {\n"
        "    local cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
        "    local prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
        "    COMPREPLY=()\n"
        "    case \"$cur\" in\n"
        "        \\\"*|\\'*) cur=\"${cur:1}\" ;;\n"
        "        *) cur=\"${cur//\\\\/}\" ;;\n"
        "    esac\n"
        "    case \"$prev\" in\n"
        "        --screenshot) _jotlet_host_files '%1'; return ;;\n"
        "        %2) return ;;\n"
        "    esac\n"
        "    if [[ \"$cur\" == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W \"%3\" -- \"$cur\"))\n"
        "    else\n"
        "        _jotlet_host_files%4\n"
        "    fi\n"
        "}\n"
        "complete -F _jotlet_host jotlet-host\n");
    valued.removeAll(QStringLiteral("--screenshot"));
    return sh.arg(anyCase(QStringLiteral("*.png")),
                  valued.isEmpty() ? QStringLiteral("--") : valued.join(QLatin1Char('|')),
                  words.join(QLatin1Char(' ')), drawings);
}

// The options of the toolkit itself ("-platform offscreen", "-style Fusion"),
// which QApplication takes from the command line: the program's own parser
// accepts them before QApplication exists, and leaves them to it.
void AddToolkitOptions(QCommandLineParser& parser) {
    for (const char* name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "geometry",
          "qwindowgeometry", "title", "qwindowtitle", "icon", "qwindowicon", "name", "style",
          "stylesheet", "session", "qmljsdebugger", "fontengine"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("VALUE"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// The help text with the program's name, not the path it was started by.
QString HelpText(const QCommandLineParser& parser) {
    QString text = parser.helpText();
    const QString usage = QStringLiteral("Usage: ");
    if (text.startsWith(usage)) {
        const qsizetype end = text.indexOf(QLatin1Char(' '), usage.size());
        if (end > 0) {
            text.replace(usage.size(), end - usage.size(), QStringLiteral("jotlet-host"));
        }
    }
    return text;
}

// The program's icon: the desktop's icon theme's (the installed one), else
// the one the program carries.
QIcon ProgramIcon() {
    return QIcon::fromTheme(QStringLiteral(JOTLET_ICON_NAME), resources::LoadResIcon("IDI_ICON1"));
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::setOrganizationName(QStringLiteral("Jotlet"));
    QCoreApplication::setApplicationName(QStringLiteral("jotlet-host"));
    QCoreApplication::setApplicationVersion(QStringLiteral(JOTLET_VERSION));

    // The command line is read before any application object exists: a
    // mistake in it, --help and --version need no display.
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Jotlet's diagram host: view and edit .vsdx drawings."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show the options and quit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and quit."));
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
    QCommandLineOption bashCompletion(QStringLiteral("bash-completion"),
                                      QStringLiteral("Print the bash completion script."));
    bashCompletion.setFlags(QCommandLineOption::HiddenFromHelp);
    const QList<QCommandLineOption> documented = {help, version, addin, firstPaint, screenshot};
    for (const QCommandLineOption& option : documented) {
        parser.addOption(option);
    }
    parser.addOption(manualPage);
    parser.addOption(bashCompletion);
    AddToolkitOptions(parser);
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Drawings to open."),
                                 QStringLiteral("[FILE...]"));
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "jotlet-host: %s\nRun 'jotlet-host --help' for the options.\n",
                     qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(HelpText(parser).toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("jotlet-host %s\n", JOTLET_VERSION);
        return 0;
    }
    if (parser.isSet(manualPage)) {
        std::fputs(ManualPage(parser, documented).toUtf8().constData(), stdout);
        return 0;
    }
    if (parser.isSet(bashCompletion)) {
        std::fputs(BashCompletion(documented).toUtf8().constData(), stdout);
        return 0;
    }

    // Without a display the toolkit would abort the program; it is said
    // plainly instead.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !parser.isSet(QStringLiteral("platform")) && !parser.isSet(QStringLiteral("display")) &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs(
            "jotlet-host: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): run it "
            "in a desktop session, or under xvfb-run\n",
            stderr);
        return 1;
    }
    QApplication app(argc, argv);
    // The desktop matches the windows to the desktop entry by this name (on
    // Wayland; X11 desktops by the window class jotlet-host, the entry's
    // StartupWMClass), and shows its icon for them.
    QGuiApplication::setDesktopFileName(QStringLiteral(JOTLET_DESKTOP_ID));
    QApplication::setWindowIcon(ProgramIcon());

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
        // What a script looks at is not something the user opened.
        ui.SetRemembersRecentFiles(false);
    }
    int opened = 0;
    for (const QString& file : files) {
        // A drawing that cannot be opened is reported by the error reporter
        // (a message box, or standard error in a scripted run).
        hostui::DrawingMainWindow* window = ui.OpenFile(file);
        if (window == nullptr) {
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
        } else {
            // A failure is reported by the error reporter, as a failed open is.
            ui.StartAddin(parser.value(addin));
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

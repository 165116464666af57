// jotlet-host: the desktop diagram host. Opens .vsdx drawings in windows,
// loads add-ins from its add-ons folder and starts one on request.
//
//   jotlet-host [FILE...]
//   jotlet-host --addin PROGID FILE     open FILE, then start the add-in PROGID
//   jotlet-host --exit-after-first-paint FILE   (timing: quit once the page is painted)
//   jotlet-host --screenshot OUT.png FILE       (save the window once painted, then quit)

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

namespace {

// Watches the first drawing window until its view has painted once.
class FirstPaint : public QObject {
  public:
    FirstPaint(QElapsedTimer clock, QString screenshot)
        : m_clock(clock), m_screenshot(std::move(screenshot)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, this, [this, w = static_cast<QWidget*>(watched)] {
                std::printf("first paint after %lld ms\n",
                            static_cast<long long>(m_clock.elapsed()));
                std::fflush(stdout);
                if (!m_screenshot.isEmpty()) {
                    w->window()->grab().save(m_screenshot);
                }
                QApplication::exit(0);
            });
        }
        return false;
    }

  private:
    QElapsedTimer m_clock;
    QString m_screenshot;
    bool m_done = false;
};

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

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Jotlet"));
    QApplication::setApplicationName(QStringLiteral("jotlet-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Jotlet's diagram host: view and edit .vsdx drawings."));
    parser.addHelpOption();
    QCommandLineOption addin(QStringLiteral("addin"),
                             QStringLiteral("Start add-in PROGID on the drawing."),
                             QStringLiteral("PROGID"));
    QCommandLineOption firstPaint(QStringLiteral("exit-after-first-paint"),
                                  QStringLiteral("Quit once the first page is painted (timing)."));
    QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save the window to FILE once painted, then quit."), QStringLiteral("FILE"));
    parser.addOption(addin);
    parser.addOption(firstPaint);
    parser.addOption(screenshot);
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Drawings to open."),
                                 QStringLiteral("[FILE...]"));
    parser.process(app);

    auto hostApp = host::HostApplication::Create();
    hostui::HostUi ui(hostApp);
    for (const QString& problem : ui.LoadAddinFolders()) {
        std::fprintf(stderr, "jotlet-host: add-in not loaded: %s\n", qPrintable(problem));
    }

    const QStringList files = parser.positionalArguments();
    FirstPaint* watcher = nullptr;
    if (parser.isSet(firstPaint) || parser.isSet(screenshot)) {
        watcher = new FirstPaint(clock, parser.value(screenshot));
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
            window->View()->installEventFilter(watcher);
        }
    }
    if (watcher != nullptr && opened == 0) {
        return 1;
    }
    if (parser.isSet(addin)) {
        if (opened == 0) {
            std::fprintf(stderr, "jotlet-host: --addin needs a drawing to open\n");
        } else if (!ui.StartAddin(parser.value(addin))) {
            std::fprintf(stderr, "jotlet-host: add-in %s could not be started\n",
                         qPrintable(parser.value(addin)));
        }
    }
    if (opened == 0) {
        StartWindow(ui)->show();
    }
    // Closing the last drawing leaves the start window, never a program without a window.
    QObject::connect(&ui, &hostui::HostUi::LastDrawingWindowClosed, &app,
                     [&ui] { StartWindow(ui)->show(); });
    const int rc = app.exec();
    delete watcher;
    return rc;
}

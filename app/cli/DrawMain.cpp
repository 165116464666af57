// jotlet-draw: the commands of jotlet that draw (render, export), with the Qt
// GUI libraries jotlet itself does not load, under one GUI application for
// the whole run. jotlet runs it; its messages and exit codes are jotlet's.

#include <QGuiApplication>
#include <QtGlobal>

#include <cstdio>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "DrawCommands.h"
#include "platform/metafile/Metafile.h"
#include "rtf/qt/RtfDocumentBuilder.h"

namespace cli {

extern const Command kRenderCommand, kExportCommand;

const std::vector<Command>& Commands() {
    static const std::vector<Command> table = {kRenderCommand, kExportCommand};
    return table;
}

// Everything that draws is here: there is nothing further to hand on.
void RunInDrawHelper(const char* command, const std::vector<std::string>&) {
    throw Failure(std::string(kDrawHelperName) + " cannot draw for " + command);
}

namespace {

// The toolkit's own notices (a missing runtime folder, font aliases, ...)
// are not the command's: a script reads standard error for jotlet's messages
// only. What stops the toolkit is still said.
void ToolkitMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "jotlet: %s\n", message.toLocal8Bit().constData());
    }
}

// Draws the EMF and WMF pictures of RTF notes, so that the reports show them
// as the notes pane does instead of placeholders.
QImage DrawNoteMetafile(rtf::PictureKind kind, std::string_view data, QSize pixels) {
    return metafile::Render(
        kind == rtf::PictureKind::Emf ? metafile::Format::Emf : metafile::Format::Wmf, data,
        pixels);
}

}  // namespace

}  // namespace cli

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    qInstallMessageHandler(&cli::ToolkitMessage);
    // Fonts and rich text need a GUI application; pictures and reports need
    // no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int appArgc = 1;
    char name[] = "jotlet";
    char* appArgv[] = {name, nullptr};
    QGuiApplication app(appArgc, appArgv);
    rtf::SetMetafileDecoder(&cli::DrawNoteMetafile);
    for (const cli::Command& c : cli::Commands()) {
        if (!args.empty() && args[0] == c.name) {
            return cli::RunCommand(c, std::vector<std::string>(args.begin() + 1, args.end()));
        }
    }
    std::fprintf(stderr, "jotlet-draw: run by jotlet for its commands render and export\n");
    return 2;
}

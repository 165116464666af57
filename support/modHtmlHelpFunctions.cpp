#include "support/modHtmlHelpFunctions.h"

#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>

#include "platform/help/Help.h"

namespace modHtmlHelpFunctions {
namespace {

QString g_programFileFolder;

// The file that holds the code at `address`: the shared library or the
// executable. The path dladdr gives for an executable is the one it was
// started with and may be relative to a folder since left; /proc/self/exe is
// the executable's real path.
QString FileHoldingAddress(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] == '/') {
        return QFile::decodeName(info.dli_fname);
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

// The address looked up: a function of internal linkage, whose address is
// always this file's own copy even when another module of the process links
// the same code and its exported names take precedence.
void AddressInThisProgramFile() {}

}  // namespace

QString ProgramFileFolder() {
    if (!g_programFileFolder.isEmpty()) {
        return g_programFileFolder;
    }
    const QString file =
        FileHoldingAddress(reinterpret_cast<const void*>(&AddressInThisProgramFile));
    return QFileInfo(file).absolutePath();
}

void SetProgramFileFolder(const QString& folder) {
    g_programFileFolder = folder;
}

QString HelpFilePath() {
    return QDir(ProgramFileFolder()).filePath(QString::fromLatin1(kHelpFileName));
}

QWidget* ShowHelpContents() {
    return platform::Help().DisplayTopic(HelpFilePath(), QString());
}

}  // namespace modHtmlHelpFunctions

// The platform is a shared library that keeps its own code inside it: errors
// it throws are still caught by their type in the programs that link it, and
// its Qt classes are still known to qobject_cast there.

#include <gtest/gtest.h>

#include <QObject>

#include <functional>

#include "QtTestApp.h"
#include "base/RuntimeError.h"
#include "platform/filedialog/FileDialog.h"
#include "platform/picture/PictureLoader.h"
#include "platform/spell/SpellChecker.h"

namespace {

int ErrorNumberOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const base::RuntimeError& e) {
        return e.Number();
    } catch (...) {
        return -1;
    }
    return 0;
}

TEST(PlatformLibrary, ItsRunTimeErrorsAreCaughtByTheirTypeOutsideIt) {
    platform::QtPictureService pictures;
    EXPECT_EQ(ErrorNumberOf([&] { pictures.Load(QStringLiteral("/no/such/picture.png")); }),
              platform::kPictureFileNotFound);
    platform::ScriptedFileDialogService dialogs;
    dialogs.QueueFailure(32755);
    EXPECT_EQ(ErrorNumberOf([&] { dialogs.Show(platform::FileDialogRequest{}); }), 32755);
}

TEST(PlatformLibrary, ItsQtClassesAreKnownOutsideIt) {
    QObject* activity = &platform::SpellCheckActivity::Instance();
    EXPECT_EQ(qobject_cast<platform::SpellCheckActivity*>(activity), activity);
    EXPECT_EQ(activity->metaObject(), &platform::SpellCheckActivity::staticMetaObject);
}

}  // namespace

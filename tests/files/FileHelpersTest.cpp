// The file dialogs and file helpers: the common dialog class, the three uses
// of GetSelectedFileName with their retry loops, and what "in use" and
// "read-only" mean on Linux.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "ErrorNumber.h"
#include "LockHolder.h"
#include "QtTestApp.h"
#include "base/RuntimeError.h"
#include "files/C_CommonDlg.h"
#include "files/modFileOperations.h"
#include "files/modStringFunctions.h"
#include "notes/modGeneral.h"
#include "platform/filedialog/FileDialog.h"
#include "platform/msgbox/ScriptedMessageBoxService.h"

using filestest::LockHolder;
using namespace modFileOperations;

namespace {

// Gives a test its own folder with a Documents folder in it, and puts scripted dialogs and message
// boxes in the place of real ones. A test queues the answers first, calls the helper, then looks
// at what the services recorded.
class FileHelpers : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        modGeneral::LoadGlobalStrings();
        // Folders without an entry here are answered with an empty path, which the picture and
        // special folder tests depend on.
        dialogs.folders[platform::kFolderPersonal] = Path("Documents");
        QDir(m_dir.path()).mkdir(QStringLiteral("Documents"));
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Creates the file with four bytes in it and returns its full path. The folder it lies in must
    // exist already.
    QString Touch(const QString& name) const {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("text");
        return file.fileName();
    }
    std::vector<QString> Texts() const {
        std::vector<QString> texts;
        for (const auto& box : boxes.Shown()) {
            texts.push_back(box.text);
        }
        return texts;
    }

    QTemporaryDir m_dir;
    platform::ScriptedFileDialogService dialogs;
    // The override refers to the service above it, so the order of these members matters: the
    // service is built before its override and destroyed after it. The same holds for the boxes.
    platform::ScopedFileDialogOverride useDialogs{dialogs};
    platform::ScriptedMessageBoxService boxes;
    platform::ScopedMessageBoxOverride useBoxes{boxes};
};

}  // namespace

// Only the forward slash separates. A file directly under the root gives an empty folder, the same
// as a bare name does, so the folder alone can't tell "/a.txt" from "a.txt".
TEST(SplitFilePath, SplitsAtTheLastSeparator) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } rows[] = {
        {"/home/ann/notes/a.txt", "/home/ann/notes", "a.txt"},
        {"a.txt", "", "a.txt"},
        {"/home/ann/", "/home/ann", ""},
        {"/a.txt", "", "a.txt"},
        {"", "", ""},
        {"dir\\with\\backslashes.txt", "", "dir\\with\\backslashes.txt"},
    };
    for (const auto& row : rows) {
        // Both outputs start with old text, so a part that is left unwritten instead of being
        // emptied shows up.
        QString folder = QStringLiteral("old");
        QString name = QStringLiteral("old");
        modStringFunctions::SplitFilePath(QString::fromUtf8(row.path), folder, name);
        EXPECT_EQ(folder, QString::fromUtf8(row.folder)) << row.path;
        EXPECT_EQ(name, QString::fromUtf8(row.name)) << row.path;
    }
    // The path may be one of the parts it is split into.
    QString path = QStringLiteral("/x/y.rtf");
    // Input and folder are the same string here. The function must not read the path again after
    // writing the folder, or the name would be cut from "/x" instead of "/x/y.rtf".
    QString name;
    modStringFunctions::SplitFilePath(path, path, name);
    EXPECT_EQ(path, QStringLiteral("/x"));
    EXPECT_EQ(name, QStringLiteral("y.rtf"));
}

// The comparison takes the last four characters of the name, dot included. That is why "rtf" does
// not match ".RTF", while a file called just ".rtf" does.
TEST(HasExtension, ComparesTheLastFourCharactersInAnyCase) {
    const struct {
        const char* name;
        const char* extension;
        bool expected;
    } rows[] = {
        {"note.rtf", ".RTF", true},  {"NOTE.RTF", ".rtf", true},   {"note.Rtf", ".RTF", true},
        {"note.txt", ".RTF", false}, {"note", ".RTF", false},      {"rtf", ".RTF", false},
        {".rtf", ".RTF", true},      {"a.rtf.txt", ".RTF", false}, {"", "", true},
        {"ab", "AB", true},  // shorter than four: the whole name
    };
    for (const auto& row : rows) {
        EXPECT_EQ(HasExtension(QString::fromUtf8(row.name), QString::fromUtf8(row.extension)),
                  row.expected)
            << row.name << " " << row.extension;
    }
}

TEST(FileDialogFilters, PatternsMatchAnyCaseAndAllFilesMeansAll) {
    // The filter string alternates descriptions and patterns between bars, so six parts make three
    // filters.
    const std::vector<platform::NameFilter> filters = platform::ParseFilter(
        QStringLiteral("Text Files (*.txt)|*.TXT|Rich Text Files (*.rtf)|*.RTF|All files|*.*"));
    ASSERT_EQ(filters.size(), 3u);
    // Each letter of a pattern turns into a class of both cases, because file names on Linux
    // differ by case. "*.*" becomes "*", so that names without a dot are listed too.
    EXPECT_EQ(platform::QtNameFilter(filters[0]), "Text Files (*.txt) (*.[tT][xX][tT])");
    EXPECT_EQ(platform::QtNameFilter(filters[2]), "All files (*)");
    const auto pictures = platform::ParseFilter(
        QStringLiteral("JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|Bitmaps|*.bmp;*.dib|"));
    ASSERT_EQ(pictures.size(), 2u) << "a trailing bar adds no filter";
    // A semicolon separates the patterns of one filter.
    EXPECT_EQ(pictures[0].patterns, QStringList({"*.jpg", "*.jpeg"}));
    EXPECT_EQ(pictures[1].description, "Bitmaps");

    // The leading "*." or "." is dropped. Where a wildcard or nothing remains, the suffix must be
    // empty, or a "*" would be appended to the chosen name.
    const struct {
        const char* defaultExt;
        const char* suffix;
    } rows[] = {{"*.RTF", "rtf"}, {".txt", "txt"}, {"rtf", "rtf"},
                {"*.*", ""},      {"", ""},        {"*", ""}};
    for (const auto& row : rows) {
        EXPECT_EQ(platform::DefaultSuffix(QString::fromUtf8(row.defaultExt)),
                  QString::fromUtf8(row.suffix))
            << row.defaultExt;
    }
}

TEST_F(FileHelpers, TheCommonDialogTakesThePreselectedPatternAsDefaultExtension) {
    files::C_CommonDlg dialog;
    dialog.Filter =
        QStringLiteral("Text Files (*.txt)|*.TXT|Rich Text Files (*.rtf)|*.RTF|All files|*.*");
    // The index counts from 1, so 2 picks the pair with "*.RTF". DefaultExt is not set by the test
    // and must be filled from that pattern.
    dialog.FilterIndex = 2;
    dialogs.QueuePath(Path("chosen.rtf"));
    dialog.ShowSave();
    EXPECT_EQ(dialog.DefaultExt, "*.RTF") << "the property keeps the value";
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].defaultExt, "*.RTF");
    EXPECT_EQ(dialogs.Shown()[0].kind, platform::FileDialogKind::Save);
    EXPECT_EQ(dialog.FileName, Path("chosen.rtf"));
}

TEST_F(FileHelpers,
       TheCommonDialogCancelsLoudlyOnlyWhenAskedAndRefusesAPathLongerThanThePlatformTakes) {
    files::C_CommonDlg dialog;
    dialog.FileName = QStringLiteral("start");
    dialogs.QueueCancel();
    dialog.ShowOpen();
    // A cancelled dialog leaves the earlier name in place, so the caller can't recognise a cancel
    // from FileName being empty.
    EXPECT_EQ(dialog.FileName, "start");

    // With CancelError set, the same cancel is raised as an error with the number cdlCancel.
    dialog.CancelError = true;
    dialogs.QueueCancel();
    EXPECT_EQ(testcommon::ErrorNumberOf([&] { dialog.ShowOpen(); }), files::cdlCancel);

    // The file system's limit counts bytes: a path of 300 characters is a
    // legal one, as is one of PATH_MAX - 1 bytes; "\u00e9" takes two.
    ASSERT_GT(files::kPlatformMaxPath, 300);
    // The longest path in bytes, one less than the limit because the terminating zero needs a
    // place.
    const int max = files::kPlatformMaxPath - 1;
    struct Case {
        QString path;
        bool taken;
    };
    // With a limit of 4096, max is 4095. The slash and 2048 letters of two bytes make 4097 bytes
    // and are refused, though they are just 2049 characters; with 2047 letters the path has 4095
    // bytes and is taken.
    for (const Case& c : {Case{QStringLiteral("/") + QString(299, u'x'), true},
                          Case{QStringLiteral("/") + QString(max - 1, u'x'), true},
                          Case{QStringLiteral("/") + QString(max, u'x'), false},
                          Case{QStringLiteral("/") + QString((max + 1) / 2, u'\u00e9'), false},
                          Case{QStringLiteral("/") + QString((max - 1) / 2, u'\u00e9'), true}}) {
        SCOPED_TRACE(c.path.size());
        // Set anew for each case, so that a refused path can be seen to leave the name alone.
        dialog.FileName = QStringLiteral("start");
        dialogs.QueuePath(c.path);
        if (c.taken) {
            dialog.ShowOpen();
            EXPECT_EQ(dialog.FileName, c.path);
        } else {
            EXPECT_EQ(testcommon::ErrorNumberOf([&] { dialog.ShowOpen(); }),
                      files::kBufferTooSmall);
            EXPECT_EQ(dialog.FileName, QStringLiteral("start"));
        }
    }
}

TEST_F(FileHelpers, ImportAsksForAFileToOpenInTheDocumentsFolder) {
    const QString file = Touch(QStringLiteral("a.rtf"));
    dialogs.QueuePath(file);
    // Starts with the opposite of the expected value, so the check below fails if the function
    // does not write it.
    bool cancelled = true;
    // An import must name a file that exists, which is why the test creates it first; the export
    // test below needs no such file.
    EXPECT_EQ(GetSelectedFileName(kModeImport, cancelled, nullptr), file);
    EXPECT_FALSE(cancelled);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    const platform::FileDialogRequest& shown = dialogs.Shown()[0];
    EXPECT_EQ(shown.kind, platform::FileDialogKind::Open);
    EXPECT_EQ(shown.title, "Import Document");
    EXPECT_EQ(shown.filter, "Text Files (*.txt)|*.TXT|Rich Text Files (*.rtf)|*.RTF|All files|*.*");
    EXPECT_EQ(shown.filterIndex, 2);
    EXPECT_EQ(shown.defaultExt, "*.RTF");
    EXPECT_EQ(shown.flags, 0x1004);
    EXPECT_EQ(shown.initDir, Path("Documents"));
    EXPECT_TRUE(shown.fileName.isEmpty());
}

TEST_F(FileHelpers, ExportAsksForANameToSaveUnder) {
    // Nothing is created under this name. The export accepts a path that does not exist yet.
    dialogs.QueuePath(Path("out.txt"));
    bool cancelled = true;
    EXPECT_EQ(GetSelectedFileName(kModeExport, cancelled, nullptr), Path("out.txt"));
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].kind, platform::FileDialogKind::Save);
    EXPECT_EQ(dialogs.Shown()[0].title, "Save Note As");
    EXPECT_EQ(dialogs.Shown()[0].flags, 0x806);
    EXPECT_EQ(dialogs.Shown()[0].defaultExt, "*.RTF");
    EXPECT_EQ(dialogs.Shown()[0].initDir, Path("Documents"));
}

TEST_F(FileHelpers, PicturesStartInThePicturesFolderOrElseTheDesktop) {
    const QString file = Touch(QStringLiteral("p.png"));
    // There is no entry for kFolderMyPictures during the first call, so the dialog falls back to
    // the folder of kFolderMyDocuments. In the second call both have entries and the pictures
    // folder wins.
    dialogs.folders[platform::kFolderMyDocuments] = Path("Desktop");
    dialogs.QueuePath(file);
    bool cancelled = false;
    EXPECT_EQ(GetSelectedFileName(kModePicture, cancelled, nullptr), file);
    dialogs.folders[platform::kFolderMyPictures] = Path("Pictures");
    dialogs.QueuePath(file);
    EXPECT_EQ(GetSelectedFileName(kModePicture, cancelled, nullptr), file);
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Shown()[0].initDir, Path("Desktop"));
    EXPECT_EQ(dialogs.Shown()[1].initDir, Path("Pictures"));
    EXPECT_EQ(dialogs.Shown()[1].title, "Insert Picture");
    EXPECT_EQ(dialogs.Shown()[1].filterIndex, 1);
    EXPECT_TRUE(dialogs.Shown()[1].filter.startsWith("All Pictures|*.emf;*.wmf;"));
}

// Cancelling must end the retry loop at once, without a message and with an empty path.
TEST_F(FileHelpers, CancelInEveryModeGivesNothingAndSaysNothing) {
    for (std::int32_t mode : {kModeImport, kModeExport, kModePicture}) {
        dialogs.QueueCancel();
        bool cancelled = false;
        EXPECT_TRUE(GetSelectedFileName(mode, cancelled, nullptr).isEmpty()) << mode;
        EXPECT_TRUE(cancelled) << mode;
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(FileHelpers, AFailingDialogIsReportedWithItsNumber) {
    dialogs.QueueFailure(0x3002);
    bool cancelled = true;
    EXPECT_TRUE(GetSelectedFileName(kModeImport, cancelled, nullptr).isEmpty());
    // A failure and a cancel both return an empty path. The flag tells them apart: it stays false
    // here because the user has not cancelled, and the error has been reported already.
    EXPECT_FALSE(cancelled);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // 12290 is the queued 0x3002 in decimal.
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(
        "Problem in modFileOperations.GetSelectedFileName\r\nError Number: 12290"))
        << boxes.Shown()[0].text.toStdString();
}

TEST_F(FileHelpers, AFileLockedByAnotherProgramIsRefusedAndTheDialogReopensInItsFolder) {
    QDir(m_dir.path()).mkdir(QStringLiteral("shared"));
    const QString locked = Touch(QStringLiteral("shared/locked.txt"));
    const QString free = Touch(QStringLiteral("free.txt"));
    // The lock has to sit in another process, since fcntl locks do not conflict within the process
    // that holds them. It lasts until the holder goes out of scope at the end of the test.
    LockHolder holder(locked, LockHolder::Kind::ExclusiveFlock);
    ASSERT_TRUE(holder.Locked());
    // The first answer is refused and the second ends the loop. Had the lock gone unnoticed, the
    // first path would be returned and the second answer left over.
    dialogs.QueuePath(locked);
    dialogs.QueuePath(free);
    bool cancelled = true;
    EXPECT_EQ(GetSelectedFileName(kModeImport, cancelled, nullptr), free);
    EXPECT_EQ(Texts(), std::vector<QString>{"Sharing Violation"});
    EXPECT_EQ(boxes.Shown()[0].style, 64);
    EXPECT_EQ(boxes.Shown()[0].title, "Jotlet");
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    // The reopened dialog starts where the refused file lies, not in the documents folder, and
    // offers no name.
    EXPECT_EQ(dialogs.Shown()[1].initDir, Path("shared"));
    EXPECT_TRUE(dialogs.Shown()[1].fileName.isEmpty());
}

TEST_F(FileHelpers, InUseMeansAnotherProcessLocksTheFileOrAnOfficeLockFileStandsBesideIt) {
    using Kind = LockHolder::Kind;
    const QString file = Touch(QStringLiteral("note.txt"));
    EXPECT_FALSE(IsFileInUse(file));
    EXPECT_FALSE(IsFileInUse(Path("missing.txt")));
    // Exclusive locks of both families count as use. Shared ones don't, because other programs may
    // still read the file beside them.
    const struct {
        Kind kind;
        bool inUse;
    } rows[] = {{Kind::ExclusiveFlock, true},
                {Kind::FcntlWrite, true},
                {Kind::SharedFlock, false},
                {Kind::FcntlRead, false}};
    for (const auto& row : rows) {
        // The holder lives for one pass of the loop. Its destructor waits for the child to end, so
        // the lock is gone before the next kind is tried.
        LockHolder holder(file, row.kind);
        ASSERT_TRUE(holder.Locked()) << static_cast<int>(row.kind);
        EXPECT_EQ(IsFileInUse(file), row.inUse) << static_cast<int>(row.kind);
    }
    EXPECT_FALSE(IsFileInUse(file)) << "the locks went with their holders";
    // The presence of this name beside the file is enough: it holds the word "text", not what an
    // office program would write, and no process locks it.
    Touch(QStringLiteral(".~lock.note.txt#"));
    EXPECT_TRUE(IsFileInUse(file));
}

TEST_F(FileHelpers, AnExportPathOf210CharactersIsTakenAndOf211RefusedWithTheSameNameOffered) {
    const QString folder = m_dir.path() + u'/';
    // Fills the name with "n" until the whole path has the wanted length. With a folder of 20
    // characters including the slash, 211 gives a name of 191.
    const auto pathOf = [&](int length) { return folder + QString(length - folder.size(), u'n'); };
    // Keeps the number of "n" positive and the name a usable one, wherever the temporary folder
    // happens to lie.
    ASSERT_LT(folder.size(), 200);
    dialogs.QueuePath(pathOf(211));
    dialogs.QueuePath(pathOf(210));
    bool cancelled = true;
    EXPECT_EQ(GetSelectedFileName(kModeExport, cancelled, nullptr), pathOf(210));
    EXPECT_EQ(Texts(), std::vector<QString>{"Filename is too long"});
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    // After the refusal the dialog offers the name that was too long again, so the user can
    // shorten it instead of typing it anew.
    EXPECT_EQ(dialogs.Shown()[1].fileName, QString(211 - folder.size(), u'n'));
    EXPECT_EQ(dialogs.Shown()[1].initDir + u'/', folder);
}

TEST_F(FileHelpers, AReadOnlyExportTargetIsRefusedAfterTheOverwriteQuestion) {
    const QString target = Touch(QStringLiteral("old.rtf"));
    // No write permission is left for anyone, which is what the export has to notice before it
    // returns the path.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup));
    dialogs.QueuePath(target);
    // The refusal opens the dialog a second time, and this cancel is what ends the loop.
    dialogs.QueueCancel();
    bool cancelled = false;
    EXPECT_TRUE(GetSelectedFileName(kModeExport, cancelled, nullptr).isEmpty());
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(Texts(), std::vector<QString>{"File is Read Only"});
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_TRUE(dialogs.Shown()[0].flags & platform::ofnOverwritePrompt);
    EXPECT_EQ(dialogs.Shown()[1].fileName, "old.rtf");
}

TEST_F(FileHelpers, ReadOnlyMeansThisUserMayNotReplaceTheFile) {
    const QString file = Touch(QStringLiteral("w.txt"));
    EXPECT_FALSE(IsFileReadOnly(file));
    // A path without a file, or an empty one, is not read-only. Otherwise an export to a new name
    // would be refused.
    EXPECT_FALSE(IsFileReadOnly(Path("missing.txt")));
    EXPECT_FALSE(IsFileReadOnly(QString()));
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner));
    EXPECT_TRUE(IsFileReadOnly(file));
}

TEST_F(FileHelpers, AFileInAFolderThisUserMayNotWriteIsReadOnly) {
    // Permission bits do not hold root back, so the folder below would still count as writable.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write into any folder";
    }
    QDir(m_dir.path()).mkdir(QStringLiteral("locked"));
    const QString inside = Touch(QStringLiteral("locked/w.txt"));
    // The file itself stays writable. The answer must come from the folder, which may be read and
    // entered but takes no new entries.
    ASSERT_TRUE(QFile::setPermissions(Path("locked"), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_TRUE(IsFileReadOnly(inside)) << "its folder takes no new file in its place";
    // The write permission is given back so that the temporary folder can be removed with its
    // content.
    QFile::setPermissions(Path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(FileHelpers, AnOpenedPathWithBlanksIsReturnedAsChosenWhenThatFileExists) {
    // The blanks at both ends belong to the name of an existing file, so trimming the path first
    // would lose that file.
    const QString blanks = Touch(QStringLiteral(" spaced name .txt "));
    const QString plain = Touch(QStringLiteral("plain.txt"));
    dialogs.QueuePath(blanks);
    bool cancelled = false;
    EXPECT_EQ(GetSelectedFileName(kModeImport, cancelled, nullptr), blanks);
    // A typed name that does not exist as it stands loses its blanks.
    dialogs.QueuePath(Path(QStringLiteral("plain.txt  ")));
    EXPECT_EQ(GetSelectedFileName(kModeImport, cancelled, nullptr), plain);
}

TEST_F(FileHelpers, SpecialFoldersComeFromTheDialogService) {
    EXPECT_EQ(FindSystemFolder(platform::kFolderPersonal), Path("Documents"));
    // A folder the service does not know comes back as an empty path and raises no error.
    EXPECT_TRUE(FindSystemFolder(platform::kFolderMyPictures).isEmpty());
    platform::QtFileDialogService qt;
    EXPECT_TRUE(qt.SpecialFolderPath(77).isEmpty()) << "a number of no folder";
    const QString documents = qt.SpecialFolderPath(platform::kFolderPersonal);
    // The real service answers for the machine the test runs on, which may have no documents
    // folder. So an empty answer passes, but a path to nothing does not.
    EXPECT_TRUE(documents.isEmpty() || QDir(documents).exists()) << documents.toStdString();
}

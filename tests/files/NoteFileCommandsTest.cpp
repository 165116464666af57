// Import, export, printing and pictures through the real notes window on a
// real drawing in the substitute host, with scripted dialogs, a scripted
// printer that keeps each job as a PDF, and the application's clipboard.

#include "../addin/AddinTestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <map>

#include "PictureFixtures.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/editor/RichTextBox.h"
#include "platform/filedialog/FileDialog.h"
#include "platform/printer/Printer.h"
#include "rtf/qt/RtfFormat.h"

using namespace filestest;

namespace {

constexpr int kYes = 6;
constexpr int kNo = 7;

// Runs the commands of the notes window with a drawing open and its first shape selected. Files go
// to a folder beside the drawing, which doubles as the documents folder. Dialog and message box
// answers are queued before a command is clicked, because the click runs the command to its end.
class FileCommands : public addintest::AddinFixture {
  protected:
    void SetUp() override {
        AddinFixture::SetUp();
        QDir(m_drawing.Folder().path()).mkpath(QStringLiteral("files"));
        dialogs.folders[platform::kFolderPersonal] = FilePath(QString());
        // The window is opened before the boxes are cleared and the pointer log is marked. What
        // the start-up caused then stays out of the checks of a test.
        OpenAndDisplay();
        DrawingWindow().Select({&Shape(0)});
        m_boxes.Clear();
        m_pointerMark = m_pointer.Log().size();
    }

    // The pointers set since the test began.
    std::vector<int> Pointers() const {
        // With a log of five entries and a mark at 3, the last two are returned.
        return {m_pointer.Log().begin() + static_cast<std::ptrdiff_t>(m_pointerMark),
                m_pointer.Log().end()};
    }

    QString FilePath(const QString& name) const {
        return m_drawing.FilePath(QStringLiteral("files/") + name);
    }
    // Returns the full path. The file is closed, and its bytes flushed, when the local QFile is
    // destroyed on return, so a command can read it straight away.
    QString Write(const QString& name, const QByteArray& bytes) const {
        QFile file(FilePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QByteArray Read(const QString& path) const {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }
    platform::RichTextBox& Editor() { return *Form().txtCurrentNote; }
    // Setting the text alone would count as an edit by the user. The flag is reset so that
    // Changed() reports what the tested command did, not the preparation.
    void SetNote(const QString& text) {
        Editor().SetText(text);
        m_controller->SetDoWeNeedToSaveChanges(false);
    }
    bool Changed() const { return m_controller->DoWeNeedToSaveChanges(); }
    // Queues one path and one answer for the overwrite question, then clicks. The answer is yes
    // unless the caller says otherwise.
    void Import(const QString& path, int answer = kYes) {
        dialogs.QueuePath(path);
        m_boxes.QueueAnswer(answer);
        Form().ButtonOpenClicked();
    }
    // Queues no message box answer, so it fits exports that run through without a question.
    void Export(const QString& path) {
        dialogs.QueuePath(path);
        Form().ButtonSaveAsClick();
    }

    platform::ScriptedFileDialogService dialogs;
    platform::ScopedFileDialogOverride useDialogs{dialogs};
    std::size_t m_pointerMark = 0;
};

// What a PDF says about itself through poppler's tools.
QString PdfTool(const QString& tool, const QString& pdf) {
    QProcess process;
    // The "-" makes the tool write to standard output, from where the text is returned. A tool
    // that fails or takes over a minute gives an empty string, which then fails the comparison in
    // the test.
    process.start(tool, {pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the count from the line of pdfinfo that starts with "Pages:"; the label has six
// characters, so the number is what follows them. Without such a line the result is -1, which no
// page count equals.
int PdfPages(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    process.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QLatin1String("Pages:"))) {
            return line.mid(6).trimmed().toInt();
        }
    }
    return -1;
}

// Printed text breaks lines and pages where the paper ends, so comparisons leave white space out.
// The Unicode option makes \s match blanks beyond ASCII too, such as the no-break space.
QString WithoutSpace(QString text) {
    text.remove(
        QRegularExpression(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption));
    return text;
}

// The RTF groups of the note's pictures, in order.
std::vector<QTextImageFormat> Pictures(const QTextDocument& doc) {
    std::vector<QTextImageFormat> pictures;
    // Blocks run in document order and so do the fragments within a block, which gives the
    // pictures in the order of the text.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat()) {
                pictures.push_back(it.fragment().charFormat().toImageFormat());
            }
        }
    }
    return pictures;
}

}  // namespace

// --- import ----------------------------------------------------------------------

TEST_F(FileCommands, ImportAsksEvenForAnEmptyNoteAndNoLeavesNoteAndStateAsTheyWere) {
    const QString file = Write(QStringLiteral("a.txt"), "imported");
    ASSERT_TRUE(Editor().Text().isEmpty());
    Import(file, kNo);
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Are you sure you want to overwrite the current note?");
    EXPECT_EQ(m_boxes.Shown()[0].style, 36);
    EXPECT_EQ(m_boxes.Shown()[0].owner, m_host->WindowHandle32());
    EXPECT_TRUE(Editor().Text().isEmpty());
    EXPECT_FALSE(Changed());
    // The pointer is set to 11 and put back to 0 even though the user answers no.
    EXPECT_EQ(Pointers(), (std::vector<int>{11, 0}));
}

TEST_F(FileCommands, ImportReplacesTheNoteWhichThenCountsAsChanged) {
    SetNote(QStringLiteral("old note"));
    // The bytes are UTF-8 with a Windows line end. In the editor the line end is a single "\n", so
    // the expected text has no "\r".
    Import(Write(QStringLiteral("new.txt"), "caf\xc3\xa9 \xe2\x98\x83\r\nsecond line"));
    EXPECT_EQ(Editor().Text(), QString::fromUtf8("caf\xc3\xa9 \xe2\x98\x83\nsecond line"));
    EXPECT_TRUE(Changed());
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Import Document");
    // Switching notes now asks to save the imported text.
    m_boxes.Clear();
    // The import has marked the note as changed, so switching to note 2 must ask. Answering no
    // discards the imported text.
    m_boxes.QueueAnswer(kNo);
    std::int16_t two = 2;
    Form().ButtonNoteClicked(two);
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Do you want to save changes to Note 1?");
}

TEST_F(FileCommands, ImportTakesRtfByContentAndTextInItsEncoding) {
    // The content decides, not the name: "rich.txt" is read as RTF, while "plain.rtf" opens with a
    // brace but lacks the RTF header and stays text. The bytes AC 20 after the mark FF FE are
    // U+20AC in little-endian order. A lone 80 can't be UTF-8, so that file is read as code page
    // 1252, where it is the euro sign.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* text;
        bool bold;
    } rows[] = {
        {"rich.txt", "{\\rtf1\\ansi {\\b bold} plain}", "bold plain", true},
        {"plain.rtf", "{not rtf at all}", "{not rtf at all}", false},
        {"bom.txt", "\xEF\xBB\xBF\xe2\x82\xac", "\xe2\x82\xac", false},
        {"utf16.txt", QByteArray("\xFF\xFE\xAC\x20", 4), "\xe2\x82\xac", false},
        {"cp1252.txt", "\x80 and \xe9", "\xe2\x82\xac and \xc3\xa9", false},
    };
    for (const auto& row : rows) {
        Import(Write(QString::fromUtf8(row.name), row.bytes));
        EXPECT_EQ(Editor().Text(), QString::fromUtf8(row.text)) << row.name;
        // The first character is enough to tell whether the RTF was interpreted, because the bold
        // run starts the note.
        Editor().SetSelStart(0);
        Editor().SetSelLength(1);
        EXPECT_EQ(Editor().SelBold(), std::optional<bool>(row.bold)) << row.name;
    }
}

TEST_F(FileCommands, ImportRefusesAFileThatIsNoNoteAndKeepsTheNote) {
    SetNote(QStringLiteral("precious"));
    // The literal is split after "\x7f" because the E that follows is a hexadecimal digit and
    // would be taken into the escape. The length 7 is passed since the content holds zeros, at
    // which the array would otherwise end.
    const QString binary = Write(QStringLiteral("tool.bin"), QByteArray("\x7f"
                                                                        "ELF\0\0\0",
                                                                        7));
    Import(binary);
    // The overwrite question comes first and is answered with yes; the refusal is the second box.
    // A yes alone must therefore not empty the note.
    ASSERT_EQ(m_boxes.Shown().size(), 2u);
    EXPECT_EQ(m_boxes.Shown()[1].text,
              binary + " cannot be imported: it is neither a text file nor a rich-text file.");
    EXPECT_EQ(m_boxes.Shown()[1].style, 64);
    EXPECT_EQ(Editor().Text(), "precious");
    EXPECT_FALSE(Changed());
    // The pointer must be back to 0 on the failing path as well.
    EXPECT_EQ(m_pointer.MousePointer(), 0);
}

// --- cancel everywhere --------------------------------------------------------------

TEST_F(FileCommands, CancelInEveryDialogChangesNothing) {
    QTemporaryDir jobs;
    platform::ScriptedPrinterService printer(jobs.path());
    // The override must not outlive the service it refers to, nor the service its folder, so the
    // three are declared in this order.
    platform::ScopedPrinterOverride usePrinter(printer);
    SetNote(QStringLiteral("as it was"));
    QApplication::clipboard()->setText(QStringLiteral("on the clipboard"));
    // These two commands ask through the file dialog service. Export is left out because it
    // changes state before its dialog opens, which the next test covers.
    for (auto command : {&window::frmJotNotesMain::ButtonOpenClicked,
                         &window::frmJotNotesMain::ButtonPictureClicked}) {
        dialogs.QueueCancel();
        (Form().*command)();
    }
    // The print dialog belongs to the printer service, so its cancel is queued there and does not
    // count among the file dialogs below.
    printer.QueueCancel();
    Form().ButtonPrintClicked();
    EXPECT_EQ(Editor().Text(), "as it was");
    EXPECT_FALSE(Changed());
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_TRUE(Pointers().empty()) << "no hourglass either";
    EXPECT_TRUE(printer.Jobs().empty());
    EXPECT_EQ(QApplication::clipboard()->text(), "on the clipboard");
    EXPECT_EQ(dialogs.Shown().size(), 2u);
}

// --- export ------------------------------------------------------------------------

TEST_F(FileCommands, ExportWritesTheNoteIntoItsShapeFirstEvenWhenTheDialogIsCancelled) {
    // Uses SetText directly, not SetNote, so that the note counts as changed and has something to
    // store.
    Editor().SetText(QStringLiteral("typed, not saved"));
    ASSERT_TRUE(Changed());
    ASSERT_TRUE(StoredFormula(Shape(0), 1).empty());
    dialogs.QueueCancel();
    Form().ButtonSaveAsClick();
    // The text is in the shape and the changed flag is cleared although no file was written:
    // storing the note does not depend on what the user does in the dialog.
    EXPECT_NE(StoredFormula(Shape(0), 1).find("typed, not saved"), std::string::npos);
    EXPECT_FALSE(Changed());
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].kind, platform::FileDialogKind::Save);
    EXPECT_TRUE(QDir(FilePath(QString())).entryList(QDir::Files).isEmpty());
}

TEST_F(FileCommands, ExportWritesRtfForAnRtfNameInAnyCaseAndUtf8TextForAnyOther) {
    SetNote(QString::fromUtf8("snow \xe2\x98\x83 caf\xc3\xa9"));
    // The extension alone picks the format, and a name without one gives text. No suffix is added
    // to "f", since the file is read back under exactly that name.
    const struct {
        const char* name;
        bool rtf;
    } rows[] = {{"a.RTF", true},  {"b.rtf", true}, {"c.Rtf", true}, {"d.txt", false},
                {"e.TXT", false}, {"f", false},    {"g.md", false}};
    for (const auto& row : rows) {
        Export(FilePath(QString::fromUtf8(row.name)));
        const QByteArray bytes = Read(FilePath(QString::fromUtf8(row.name)));
        if (row.rtf) {
            EXPECT_TRUE(bytes.startsWith("{\\rtf1")) << row.name;
            EXPECT_TRUE(bytes.contains("\\u9731?")) << row.name << ": the snowman kept";
        } else {
            // Comparing the complete content also rules out a byte order mark at the start and a
            // line end added at the end.
            EXPECT_EQ(bytes, "snow \xe2\x98\x83 caf\xc3\xa9") << row.name;
        }
    }
}

TEST_F(FileCommands, ExportReplacesAnExistingFileWhole) {
    // The old content is far longer than the five bytes that replace it, so a file overwritten
    // without being cut would keep a tail of "o".
    const QString target = Write(QStringLiteral("old.txt"), QByteArray(10000, 'o'));
    SetNote(QStringLiteral("short"));
    Export(target);
    EXPECT_EQ(Read(target), "short");
    // Hidden files are listed too, because a temporary file may have a name that begins with a
    // dot.
    EXPECT_EQ(QDir(FilePath(QString())).entryList(QDir::Files | QDir::Hidden),
              QStringList{"old.txt"})
        << "no temporary file left beside it";
}

TEST_F(FileCommands, EveryRtfFileImportedExportedAndImportedAgainKeepsItsText) {
    QDir corpus(QStringLiteral(JOTLET_TEST_DATA "/rtf"));
    QStringList files;
    // The corpus has one level of folders, and the RTF files lie inside them.
    for (const QString& folder : corpus.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString& file :
             QDir(corpus.filePath(folder)).entryList({"*.rtf"}, QDir::Files)) {
            files.append(corpus.filePath(folder + u'/' + file));
        }
    }
    // Guards against a wrong data path, with which the loop would have nothing to do and the test
    // would pass.
    ASSERT_GT(files.size(), 40);
    const QString out = FilePath(QStringLiteral("round.rtf"));
    for (const QString& file : files) {
        // One round takes three dialog answers: import, export to the same output file as before,
        // import of that file. The text after the first import is the measure, so the test
        // compares the editor with itself and not with a stored expectation.
        Import(file);
        const QString text = Editor().Text();
        Export(out);
        Import(out);
        EXPECT_EQ(Editor().Text(), text) << file.toStdString();
    }
    // An answer left over would mean that a command returned without opening its dialog, and later
    // rounds would have worked on the wrong file.
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

// --- printing ----------------------------------------------------------------------

class FilePrinting : public FileCommands {
  protected:
    // The members are built from top to bottom: the printer writes its jobs into this folder, and
    // the override refers to the printer. They are destroyed in reverse, so the override goes
    // first.
    QTemporaryDir jobs;
    platform::ScriptedPrinterService printer{jobs.path()};
    platform::ScopedPrinterOverride usePrinter{printer};
};

TEST_F(FilePrinting, AnEmptyNotePrintsOnePage) {
    printer.QueueCopies(1);
    Form().ButtonPrintClicked();
    ASSERT_EQ(printer.Jobs().size(), 1u);
    EXPECT_EQ(PdfPages(printer.Jobs()[0]), 1);
    EXPECT_EQ(printer.DialogsShown(), std::vector<int>{1}) << "the dialog starts at one copy";
}

TEST_F(FilePrinting, TwoCopiesAreTwoJobsOfTheWholeNote) {
    SetNote(QStringLiteral("copy me"));
    printer.QueueCopies(2);
    Form().ButtonPrintClicked();
    // Copies are made by running the print twice, so there are two PDF files with one page each,
    // not one job with a copy count.
    ASSERT_EQ(printer.Jobs().size(), 2u);
    for (const QString& job : printer.Jobs()) {
        EXPECT_EQ(PdfPages(job), 1);
        EXPECT_EQ(WithoutSpace(PdfTool(QStringLiteral("pdftotext"), job)), "copyme");
    }
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(FilePrinting, ALongNotePrintsEveryCharacterOnceAndInOrder) {
    QStringList lines;
    for (int i = 1; i <= 150; ++i) {
        lines.append(QStringLiteral("Line %1 of the note, with words w%1a w%1b w%1c.")
                         .arg(i, 3, 10, QChar(u'0')));
    }
    SetNote(lines.join(u'\n'));
    // Makes the first word bold, so that the printed note has more than one character format.
    Editor().SetSelStart(0);
    Editor().SetSelLength(4);
    Editor().SetSelBold(true);
    printer.QueueCopies(1);
    Form().ButtonPrintClicked();
    ASSERT_EQ(printer.Jobs().size(), 1u);
    // At least two page breaks are needed for the check that follows to mean something. The exact
    // count depends on fonts and paper and is left open.
    EXPECT_GE(PdfPages(printer.Jobs()[0]), 3);
    EXPECT_EQ(WithoutSpace(PdfTool(QStringLiteral("pdftotext"), printer.Jobs()[0])),
              WithoutSpace(Editor().Text()));
}

TEST_F(FilePrinting, ToAFileEveryCopyGoesIntoThatOneFile) {
    SetNote(QStringLiteral("twice"));
    // With an output file set, the copies must follow each other in it. The second must not
    // replace the first, hence two pages and the word twice.
    printer.outputFile = jobs.filePath(QStringLiteral("note.pdf"));
    printer.QueueCopies(2);
    Form().ButtonPrintClicked();
    EXPECT_EQ(PdfPages(printer.outputFile), 2);
    EXPECT_EQ(WithoutSpace(PdfTool(QStringLiteral("pdftotext"), printer.outputFile)), "twicetwice");
}

TEST_F(FilePrinting, APrinterThatCannotStartIsReported) {
    // The folder does not exist, so the PDF can't be created and the print fails after the dialog
    // has been answered.
    printer.outputFile = jobs.filePath(QStringLiteral("no/such/folder/note.pdf"));
    printer.QueueCopies(1);
    Form().ButtonPrintClicked();
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_TRUE(
        m_boxes.Shown()[0].text.startsWith("Problem in frmJotNotesMain.ButtonPrintClicked"));
    EXPECT_EQ(m_pointer.MousePointer(), 0);
}

// --- pictures ----------------------------------------------------------------------

TEST_F(FileCommands, APictureReplacesTheSelectionAndKeepsItsOwnBytesInTheNote) {
    const QByteArray png = Encoded(Swatch(qRgb(0, 0, 255)), "PNG");
    SetNote(QStringLiteral("before [replace me] after"));
    // "before " has 7 characters and "[replace me]" has 12, so the selection covers exactly the
    // bracketed part.
    Editor().SetSelStart(7);
    Editor().SetSelLength(12);
    dialogs.QueuePath(Write(QStringLiteral("blue.png"), png));
    Form().ButtonPictureClicked();
    EXPECT_EQ(Editor().Text(), QString::fromUtf16(u"before \uFFFC after"));
    EXPECT_TRUE(Changed());
    EXPECT_TRUE(m_boxes.Shown().empty());
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Insert Picture");
    const std::string rtf = Editor().TextRTF();
    EXPECT_NE(rtf.find("\\pngblip"), std::string::npos);
    // RTF holds picture data as hexadecimal digits and may break them into lines, so the line ends
    // are removed before the search. Finding the digits of the file unbroken shows that the
    // picture was not encoded anew.
    EXPECT_NE(QByteArray::fromStdString(rtf).replace('\n', "").indexOf(png.toHex()), -1)
        << "the file's own bytes";
}

TEST_F(FileCommands, PicturesOfEveryKindAreStoredAsRtfHasThem) {
    // JPEG, EMF and WMF keep their own kind in the RTF, while GIF and BMP are stored as PNG.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* stored;
    } rows[] = {
        {"p.jpg", Encoded(Swatch(qRgb(200, 100, 0)), "JPEG"), "\\jpegblip"},
        {"p.emf", RectangleEmf(qRgb(200, 0, 0)), "\\emfblip"},
        {"p.wmf", RectangleWmf(qRgb(0, 128, 0)), "\\wmetafile8"},
        {"p.gif", RedGif(), "\\pngblip"},
        {"p.bmp", Encoded(Swatch(qRgb(1, 2, 3)), "BMP"), "\\pngblip"},
    };
    for (const auto& row : rows) {
        // Emptying the note for each row makes the picture its whole content, so the text must be
        // the single character U+FFFC.
        SetNote(QString());
        dialogs.QueuePath(Write(QString::fromUtf8(row.name), row.bytes));
        Form().ButtonPictureClicked();
        EXPECT_EQ(Editor().Text(), QString(QChar(0xFFFC))) << row.name;
        EXPECT_NE(Editor().TextRTF().find(row.stored), std::string::npos) << row.name;
        const auto pictures = Pictures(*Editor().Document());
        ASSERT_EQ(pictures.size(), 1u) << row.name;
        // A picture that carries this property stands in the note without being drawn. The RTF
        // alone would not reveal that, so the document is checked as well.
        EXPECT_FALSE(pictures[0].hasProperty(rtf::PlaceholderProperty)) << row.name << " is drawn";
    }
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(FileCommands, TheClipboardHoldsWhatItHeldBeforeAfterAPictureGoesIn) {
    // Two kinds of data are put on the clipboard, because restoring just the text would lose the
    // image.
    auto before = std::make_unique<QMimeData>();
    before->setText(QStringLiteral("text the user copied"));
    before->setImageData(Swatch(qRgb(10, 20, 30)));
    // The clipboard takes ownership of the data, so the pointer is released to it.
    QApplication::clipboard()->setMimeData(before.release());
    dialogs.QueuePath(Write(QStringLiteral("p.png"), Encoded(Swatch(qRgb(0, 0, 255)), "PNG")));
    Form().ButtonPictureClicked();
    ASSERT_EQ(Pictures(*Editor().Document()).size(), 1u);
    const QMimeData* after = QApplication::clipboard()->mimeData();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->text(), "text the user copied");
    // QImage compares the pixel format along with the pixels, and the clipboard may hand the image
    // back in another format. Converting first leaves the colours as what is compared.
    EXPECT_EQ(qvariant_cast<QImage>(after->imageData()).convertToFormat(QImage::Format_RGB32),
              Swatch(qRgb(10, 20, 30)));
    EXPECT_FALSE(after->hasFormat(QStringLiteral("text/rtf"))) << "the picture is gone from it";
}

TEST_F(FileCommands, AFileThatIsNoPictureGivesInvalidImageTypeAndChangesNothing) {
    SetNote(QStringLiteral("unchanged"));
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    // The name promises a PNG, so the refusal has to come from reading the content.
    dialogs.QueuePath(Write(QStringLiteral("fake.png"), "this is text, not a picture"));
    Form().ButtonPictureClicked();
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Invalid image type.");
    EXPECT_EQ(m_boxes.Shown()[0].style, 64);
    EXPECT_EQ(m_boxes.Shown()[0].owner, m_host->WindowHandle32());
    EXPECT_EQ(Editor().Text(), "unchanged");
    EXPECT_FALSE(Changed());
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    // The pointer is changed and put back on the refusing path as well.
    EXPECT_EQ(Pointers(), (std::vector<int>{11, 0}));
}

// --- the exported files in another word processor ------------------------------------

namespace {

// Converts files with LibreOffice (headless, its own profile so that tests
// running side by side do not share one) into `format`, in `outDir`.
bool LibreOfficeConvert(const QStringList& files, const QString& format, const QString& outDir) {
    // The profile folder is removed on return, by which time the process has ended on both paths.
    QTemporaryDir profile;
    QProcess process;
    // Error output joins standard output, so that the message below holds whatever the program had
    // to say.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(
        QStringLiteral("soffice"),
        QStringList{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                    QStringLiteral("-env:UserInstallation=") +
                        QUrl::fromLocalFile(profile.path()).toString(),
                    QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir} +
            files);
    if (!process.waitForFinished(240000)) {
        // Conversion gets four minutes. After the kill the process is waited for, because a
        // QProcess must not be destroyed while its program still runs.
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "LibreOffice did not finish";
        return false;
    }
    // EXPECT records the output of the program, and the returned value lets the caller stop before
    // it looks for files that were not made.
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    return process.exitCode() == 0;
}

bool HaveLibreOffice() {
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

// The text as both programs show it: pictures, blanks and line breaks aside,
// and a symbol font's characters as their codes in the font.
QString Comparable(QString text) {
    for (QChar& c : text) {
        // Characters of a symbol font may be stored at F000 plus their code, so U+F0B7 becomes
        // U+00B7. Applied to both sides, this makes the two spellings equal.
        if (c.unicode() >= 0xF020 && c.unicode() <= 0xF0FF) {
            c = QChar(c.unicode() - 0xF000);
        }
    }
    text.remove(QChar(0xFFFC));
    // A byte order mark is not white space, so WithoutSpace would leave it in and it would count
    // as a difference.
    text.remove(QChar(0xFEFF));
    return WithoutSpace(text);
}

// Where LibreOffice's text export, line by line, leaves the note's text
// (blanks and pictures aside), or an empty string when it holds the same
// text. A line may begin with a list item's number or bullet, which the note
// does not hold as text.
QString TextDifference(const QString& exported, const QString& note) {
    const QString ours = Comparable(note);
    // Marks how much of the note has been matched. It moves forward line by line, so text in the
    // wrong order is found as well as text that is absent.
    qsizetype at = 0;
    for (QString line : exported.split(u'\n')) {
        line = line.trimmed();
        const QString whole = Comparable(line);
        const qsizetype blank = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
        // Take "12.\tItem": the blank is at 3, so "Item" is tried as the text without its label. A
        // first word of more than 8 characters is not taken for a label, which keeps ordinary text
        // from being skipped.
        const QString afterLabel =
            blank > 0 && blank <= 8 ? Comparable(line.mid(blank)) : QString();
        // The complete line is tried first, because a number at its start may be real text of the
        // note. An empty line matches anywhere and moves nothing.
        if (QStringView(ours).mid(at).startsWith(whole)) {
            at += whole.size();
        } else if (!afterLabel.isEmpty() && QStringView(ours).mid(at).startsWith(afterLabel)) {
            at += afterLabel.size();
        } else {
            return QStringLiteral("note: \"%1\", exported line: \"%2\"")
                .arg(ours.mid(at, 60), line.left(60));
        }
    }
    // Lines that all match are not enough: the export may stop early, so the note must be used up
    // too.
    return at == ours.size()
               ? QString()
               : QStringLiteral("the export ends before \"%1\"").arg(ours.mid(at, 60));
}

// The RTF files of the corpus (those its manifest lists).
QStringList CorpusRtfFiles() {
    const QDir corpus(QStringLiteral(JOTLET_TEST_DATA "/rtf"));
    QFile manifest(corpus.filePath(QStringLiteral("MANIFEST.txt")));
    QStringList files;
    // Without a manifest the list stays empty, and the caller's check on the number of files
    // fails.
    if (!manifest.open(QIODevice::ReadOnly)) {
        return files;
    }
    for (const QString& line : QString::fromUtf8(manifest.readAll()).split(u'\n')) {
        // The path is the first field of a line, with tabs between fields. Lines that begin with
        // "#" are notes in the manifest.
        const QString file = line.section(u'\t', 0, 0);
        if (!line.startsWith(u'#') && file.endsWith(QLatin1String(".rtf"))) {
            files.append(corpus.filePath(file));
        }
    }
    return files;
}

}  // namespace

TEST_F(FileCommands, EveryExportedRtfFileOpensInLibreOfficeWithTheSameText) {
    if (!HaveLibreOffice()) {
        GTEST_SKIP() << "soffice (LibreOffice Writer) is not installed";
    }
    QStringList exported;
    std::map<QString, QString> texts;
    for (const QString& file : CorpusRtfFiles()) {
        Import(file);
        const QFileInfo info(file);
        // The results all land in one folder, so the name of the corpus folder is put in front:
        // "x/a.rtf" becomes "x-a". Otherwise files of the same name would overwrite each other.
        const QString name = info.dir().dirName() + u'-' + info.completeBaseName();
        exported.append(FilePath(name + QStringLiteral(".rtf")));
        Export(exported.back());
        texts[name] = Editor().Text();
    }
    ASSERT_GT(exported.size(), 40);
    QTemporaryDir out;
    // The files go through one run of the program, since starting it for each would cost far more
    // time.
    ASSERT_TRUE(
        LibreOfficeConvert(exported, QStringLiteral("txt:Text (encoded):UTF8"), out.path()));
    for (const auto& [name, text] : texts) {
        QFile converted(out.filePath(name + QStringLiteral(".txt")));
        if (!converted.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << name.toStdString() << " was not converted";
            // One file that was not converted is recorded and the rest are still compared.
            continue;
        }
        const QString theirs = QString::fromUtf8(converted.readAll());
        EXPECT_EQ(TextDifference(theirs, text), QString()) << name.toStdString();
    }
}

TEST_F(FileCommands, ANoteWithAPngAJpegAndAnEmfPictureShowsThemAllInLibreOffice) {
    if (!HaveLibreOffice()) {
        GTEST_SKIP() << "soffice (LibreOffice Writer) is not installed";
    }
    SetNote(QStringLiteral("three pictures: "));
    const struct {
        const char* name;
        QByteArray bytes;
    } pictures[] = {
        {"p.png", Encoded(Swatch(qRgb(0, 0, 255), 40, 30), "PNG")},
        {"p.jpg", Encoded(Swatch(qRgb(200, 100, 0), 40, 30), "JPEG")},
        {"p.emf", RectangleEmf(qRgb(200, 0, 0))},
    };
    for (const auto& picture : pictures) {
        // Puts the caret at the end, so that a picture is added after the previous one. The text
        // has 16 characters and a picture counts as one, which gives 16, 17 and 18.
        Editor().SetSelStart(static_cast<int>(Editor().Text().size()));
        dialogs.QueuePath(Write(QString::fromUtf8(picture.name), picture.bytes));
        Form().ButtonPictureClicked();
    }
    ASSERT_EQ(Pictures(*Editor().Document()).size(), 3u);
    const QString exported = FilePath(QStringLiteral("pictures.rtf"));
    Export(exported);
    QTemporaryDir out;
    ASSERT_TRUE(LibreOfficeConvert({exported}, QStringLiteral("fodt"), out.path()));
    // The flat document holds each picture it shows as a frame of images
    // (a metafile comes with a drawn copy beside it), each with its bytes.
    const QString document = QString::fromUtf8(Read(out.filePath(QStringLiteral("pictures.fodt"))));
    // The lazy match ends at the nearest closing tag, so a frame does not swallow the next one.
    // The dot has to match line ends because the data spans many lines.
    static const QRegularExpression frame(QStringLiteral("<draw:frame[^>]*>(.*?)</draw:frame>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression image(
        QStringLiteral("<draw:image[^>]*>\\s*<office:binary-data>([^<]+)</office:binary-data>"));
    QStringList kinds;
    for (auto f = frame.globalMatch(document); f.hasNext();) {
        // Takes the first image of the frame, ahead of a drawn copy. Line breaks within the base64
        // text do no harm, as fromBase64 skips characters outside its alphabet.
        const QByteArray first =
            QByteArray::fromBase64(image.match(f.next().captured(1)).captured(1).toLatin1());
        // The kind is read from the bytes themselves: PNG and JPEG by how they begin, EMF by the
        // signature " EMF" at byte 40 of its header.
        kinds.append(first.startsWith("\x89PNG")              ? QStringLiteral("png")
                     : first.startsWith("\xFF\xD8")           ? QStringLiteral("jpeg")
                     : first.mid(40, 4) == QByteArray(" EMF") ? QStringLiteral("emf")
                                                              : QStringLiteral("other"));
    }
    // The list is compared in order, so a picture that was dropped, converted to another kind or
    // moved makes the test fail.
    EXPECT_EQ(kinds, (QStringList{"png", "jpeg", "emf"}));
    EXPECT_NE(document.indexOf(QStringLiteral("three pictures:")), -1);
    EXPECT_TRUE(m_boxes.Shown().empty());
}

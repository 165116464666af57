// The platform services of the file commands: metafiles, the picture loader,
// the clipboard, the scripted printer, the picture's RTF, and the editor's
// refusal of files that are no note.

#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include "ErrorNumber.h"
#include "PictureFixtures.h"
#include "QtTestApp.h"
#include "base/RuntimeError.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/editor/RichTextBox.h"
#include "platform/metafile/Metafile.h"
#include "platform/picture/PictureLoader.h"
#include "platform/printer/Printer.h"
#include "rtf/qt/RtfFormat.h"
#include "rtf/qt/RtfWriter.h"

using namespace filestest;
using platform::PictureType;

namespace {

// Writes `bytes` to the file `name` in `dir`; returns its path.
QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    // The expectation is not fatal, so a failed open is reported and the path is still returned.
    // The destructor of `file` flushes and closes it on return, so the caller can open the path
    // straight away.
    QFile file(dir.filePath(QLatin1String(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

// The view borrows the array's memory: a temporary passed here lasts only to the end of the full
// expression, which is enough for the calls below. The explicit size keeps zero bytes inside the
// data, where a plain C string would end at the first one.
std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The colour at the middle of an image, opaque.
QRgb Middle(const QImage& image) {
    // The image must not be null, so the tests assert that first. A 12 x 8 swatch is sampled at
    // (6, 4) and a 1 x 1 GIF at (0, 0). Setting the top byte keeps alpha out of the printed value.
    return image.pixel(image.width() / 2, image.height() / 2) | 0xFF000000u;
}

// Compares channel by channel and ignores alpha. The margin allows for lossy JPEG and for drawing:
// 200 against 223 passes, 200 against 224 does not.
bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 &&
           std::abs(qBlue(a) - qBlue(b)) < 24;
}

}  // namespace

TEST(Metafile, EmfAndWmfAreRecognisedSizedAndDrawn) {
    const QByteArray emf = RectangleEmf(qRgb(200, 0, 0));
    const QByteArray wmf = RectangleWmf(qRgb(0, 128, 0));
    EXPECT_EQ(metafile::Detect(View(emf)), metafile::Format::Emf);
    EXPECT_EQ(metafile::Detect(View(wmf)), metafile::Format::Wmf);
    // The placeable header takes 4 + 2 + 8 + 2 + 4 + 2 = 22 bytes, so the cut leaves a metafile
    // that starts at its own header.
    EXPECT_EQ(metafile::Detect(View(wmf.mid(22))), metafile::Format::Wmf)
        << "without its placeable header";
    EXPECT_EQ(metafile::Detect("not a metafile at all, just some text"), std::nullopt);
    // The " EMF" mark sits at offset 40, after type, size, bounds and frame, so 30 bytes end
    // before it. The record type at the start alone must not be enough.
    EXPECT_EQ(metafile::Detect(View(emf.left(30))), std::nullopt);

    // The EMF frame is already in hundredths of a millimetre, so the size has to come back
    // exactly.
    EXPECT_EQ(metafile::NaturalSizeHimetric(metafile::Format::Emf, View(emf)), QSizeF(5292, 2646));
    const QSizeF wmfSize = metafile::NaturalSizeHimetric(metafile::Format::Wmf, View(wmf));
    // A WMF states units and units per inch, and an inch is 2540 hundredths of a millimetre: 200
    // units at 96 an inch give about 5291.7. The tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(wmfSize.width(), 200 * 2540.0 / 96, 1);
    EXPECT_NEAR(wmfSize.height(), 100 * 2540.0 / 96, 1);

    // Half the natural scale: the rectangle from (10, 10) to (190, 90) lands at about (5, 5) to
    // (95, 45), so the sampled middle (50, 25) is well inside the fill.
    const QImage red = metafile::Render(metafile::Format::Emf, View(emf), QSize(100, 50));
    ASSERT_FALSE(red.isNull());
    EXPECT_EQ(red.size(), QSize(100, 50));
    EXPECT_TRUE(Near(Middle(red), qRgb(200, 0, 0))) << std::hex << Middle(red);
    // This green is a named SVG colour, which the WMF fixture asks for.
    const QImage green = metafile::Render(metafile::Format::Wmf, View(wmf), QSize(80, 40));
    ASSERT_FALSE(green.isNull());
    EXPECT_TRUE(Near(Middle(green), qRgb(0, 128, 0))) << std::hex << Middle(green);
}

TEST(Metafile, DamagedOrForeignInputDrawsNothing) {
    EXPECT_TRUE(metafile::Render(metafile::Format::Wmf, View(RectangleEmf(qRgb(1, 2, 3)))).isNull())
        << "an EMF is not drawn as a WMF";
    EXPECT_TRUE(metafile::ToSvg(metafile::Format::Emf, "").isEmpty());
}

TEST(PictureLoader, ReadsEveryTypeByContent) {
    const QImage blue = Swatch(qRgb(0, 0, 255));
    // A DIB is a BMP without its 14-byte file header, so the data has no "BM" at the start to be
    // recognised by.
    QByteArray dib = Encoded(blue, "BMP").mid(14);
    const struct {
        const char* name;
        QByteArray bytes;
        PictureType type;
        QRgb color;
    } rows[] = {
        {"png", Encoded(blue, "PNG"), PictureType::Png, qRgb(0, 0, 255)},
        {"jpeg", Encoded(blue, "JPEG"), PictureType::Jpeg, qRgb(0, 0, 255)},
        {"bmp", Encoded(blue, "BMP"), PictureType::Bmp, qRgb(0, 0, 255)},
        {"dib", dib, PictureType::Dib, qRgb(0, 0, 255)},
        {"gif", RedGif(), PictureType::Gif, qRgb(255, 0, 0)},
        {"tiff", Encoded(blue, "TIFF"), PictureType::Tiff, qRgb(0, 0, 255)},
        {"emf", RectangleEmf(qRgb(200, 0, 0)), PictureType::Emf, qRgb(200, 0, 0)},
        {"wmf", RectangleWmf(qRgb(0, 128, 0)), PictureType::Wmf, qRgb(0, 128, 0)},
    };
    // Without the plugin the TIFF row would hold no bytes. Checking first gives a clear reason
    // instead of a bare failure in the loop.
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("tiff"))
        << "TIFF needs Qt's image format plugins";
    for (const auto& row : rows) {
        ASSERT_FALSE(row.bytes.isEmpty()) << row.name;
        // Only the bytes are passed, with no name or extension, so the type can come from the
        // content alone. The result must also carry those bytes unchanged.
        const platform::LoadedPicture picture = platform::DecodePictureFile(row.bytes);
        EXPECT_EQ(picture.type, row.type) << row.name;
        EXPECT_EQ(picture.bytes, row.bytes) << row.name;
        ASSERT_FALSE(picture.image.isNull()) << row.name;
        EXPECT_TRUE(Near(Middle(picture.image), row.color))
            << row.name << std::hex << " " << Middle(picture.image);
    }
    const platform::LoadedPicture emf = platform::DecodePictureFile(RectangleEmf(qRgb(1, 1, 1)));
    // 5292 hundredths of a millimetre at 96 pixels an inch are 5292 * 96 / 2540, about 200 pixels.
    EXPECT_NEAR(emf.shown.width(), 5292 * 96 / 2540.0, 1) << "shown at its frame's size";
    EXPECT_GE(emf.image.width(), emf.shown.width()) << "drawn at least at that size";
}

TEST(PictureLoader, RefusesWhatIsNoPictureOfTheTypesRead) {
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        return WriteFile(dir, name, bytes);
    };
    QByteArray cutPng = Encoded(Swatch(qRgb(1, 2, 3), 64, 64), "PNG");
    // Half the file still begins with the PNG signature, so the type is recognisable but the image
    // data is incomplete.
    cutPng.truncate(cutPng.size() / 2);
    // The rows cover plain text, no content, a damaged picture, and two real picture formats
    // outside the accepted types. The explicit lengths make the last row 128 bytes, zeros
    // included.
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"text.png", "just some text"},
        {"empty.png", ""},
        {"cut.png", cutPng},
        {"drawing.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>"},
        {"picture.pcx", QByteArray("\x0a\x05\x01\x08", 4) + QByteArray(124, '\0')},
    };
    platform::QtPictureService loader;
    for (const auto& row : rows) {
        EXPECT_EQ(testcommon::ErrorNumberOf([&] { loader.Load(write(row.name, row.bytes)); }),
                  platform::kInvalidPicture)
            << row.name;
    }
    // A missing file has its own error number, while a path that exists but is a folder counts as
    // an invalid picture.
    EXPECT_EQ(testcommon::ErrorNumberOf([&] { loader.Load(dir.filePath("missing.png")); }),
              platform::kPictureFileNotFound);
    EXPECT_EQ(testcommon::ErrorNumberOf([&] { loader.Load(dir.path()); }),
              platform::kInvalidPicture)
        << "a folder";
}

TEST(PictureRtf, CarriesTheFilesOwnBytesForTheTypesRtfHas) {
    const QByteArray png = Encoded(Swatch(qRgb(0, 0, 255)), "PNG");
    const QByteArray emf = RectangleEmf(qRgb(200, 0, 0));
    const QByteArray wmf = RectangleWmf(qRgb(0, 128, 0));
    // `stored` is what the RTF must hold in hex. It differs from `bytes` only for the WMF, which
    // goes in without its 22-byte placeable header.
    const struct {
        rtf::PictureKind kind;
        QByteArray bytes;
        const char* blip;
        QByteArray stored;
    } rows[] = {
        {rtf::PictureKind::Png, png, "\\pngblip", png},
        {rtf::PictureKind::Emf, emf, "\\emfblip", emf},
        {rtf::PictureKind::Wmf, wmf, "\\wmetafile8", wmf.mid(22)},
    };
    for (const auto& row : rows) {
        // The goal size is in twips, 1440 to the inch: 12 x 8 pixels at 96 an inch are 12 * 15 =
        // 180 by 8 * 15 = 120.
        const std::string rtf =
            rtf::WritePictureRtf(row.kind, View(row.bytes), QSize(12, 8), QSizeF(180, 120));
        EXPECT_NE(rtf.find(row.blip), std::string::npos) << row.blip;
        EXPECT_NE(rtf.find("\\picwgoal180\\pichgoal120"), std::string::npos) << row.blip;
        // Read by the editor, which draws metafiles.
        platform::RichTextBox box;
        box.SetTextRTF(rtf);
        const QTextDocument& doc = *box.Document();
        QTextImageFormat image;
        // Walks the fragments of the first block only, where the single picture is expected.
        for (auto it = doc.begin().begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat()) {
                image = it.fragment().charFormat().toImageFormat();
            }
        }
        ASSERT_TRUE(image.isValid()) << row.blip;
        EXPECT_FALSE(image.hasProperty(rtf::PlaceholderProperty))
            << row.blip << ": drawn, not a placeholder";
        // The group the reader keeps is the one written, with the bytes as they were.
        const QByteArray kept = image.property(rtf::OriginalRtfProperty).toByteArray();
        // toHex writes lower-case digits, so the writer must do so too. Line breaks are removed
        // from a copy before the search, because `kept` is needed intact for the next check.
        QByteArray hex = row.stored.toHex();
        EXPECT_EQ(QByteArray(kept).replace('\n', "").contains(hex), true) << row.blip;
        // Writing the document again must reproduce the kept group exactly, line breaks included.
        EXPECT_NE(rtf::WriteRtfFromDocument(doc).find(kept.toStdString()), std::string::npos)
            << row.blip;
    }
    // For a DIB the writer returns an empty string instead of a picture group.
    EXPECT_TRUE(
        rtf::WritePictureRtf(rtf::PictureKind::Dib, "BMxx", QSize(1, 1), QSizeF(1, 1)).empty());
}

TEST(Clipboard, KeepsEveryFormatAndPutsItBack) {
    platform::QtClipboardService clipboard;
    auto mime = std::make_unique<QMimeData>();
    mime->setText(QStringLiteral("copied text"));
    mime->setImageData(Swatch(qRgb(9, 99, 199)));
    mime->setData(QStringLiteral("application/x-custom"), "custom bytes");
    clipboard.SetData(std::move(mime));

    // What is kept must not depend on the clipboard's own data, because the clipboard is emptied
    // before it is put back.
    std::unique_ptr<QMimeData> kept = platform::KeepClipboard(clipboard);
    ASSERT_TRUE(kept);
    clipboard.SetData(nullptr);
    EXPECT_EQ(clipboard.Data(), nullptr);
    clipboard.SetData(std::move(kept));
    const QMimeData* back = clipboard.Data();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), "copied text");
    EXPECT_EQ(back->data(QStringLiteral("application/x-custom")), "custom bytes");
    // QImage compares formats as well as pixels, and the clipboard may return another format, so
    // both sides are brought to RGB32.
    EXPECT_EQ(qvariant_cast<QImage>(back->imageData()).convertToFormat(QImage::Format_RGB32),
              Swatch(qRgb(9, 99, 199)));
    clipboard.SetData(nullptr);
    EXPECT_EQ(platform::KeepClipboard(clipboard), nullptr) << "an empty clipboard keeps nothing";
}

TEST(Clipboard, TheEditorCopiesAndPastesThroughTheService) {
    platform::ScriptedClipboardService clipboard;
    // Declared after the service, so it is destroyed first and the override does not outlive what
    // it refers to.
    platform::ScopedClipboardOverride use(clipboard);
    platform::RichTextBox box;
    box.SetText(QStringLiteral("abc"));
    box.SetSelStart(0);
    box.SetSelLength(2);
    box.Cut();
    EXPECT_EQ(box.Text(), "c");
    ASSERT_EQ(clipboard.Sets().size(), 1u);
    EXPECT_TRUE(clipboard.Sets()[0].contains(QStringLiteral("text/rtf")));
    // Cutting "ab" left "c", so position 1 is the end of the text and the paste gives "cab".
    box.SetSelStart(1);
    box.Paste();
    EXPECT_EQ(box.Text(), "cab");
}

TEST(Printer, TheScriptedPrinterKeepsEveryJobAsItsOwnPdf) {
    QTemporaryDir dir;
    platform::ScriptedPrinterService printer(dir.path());
    // Queued answers are used up in order: the first dialog is cancelled and returns no value, the
    // second returns 2 copies. The cancelled dialog is still recorded as shown.
    printer.QueueCancel();
    printer.QueueCopies(2);
    EXPECT_EQ(printer.ShowPrinterDialog(1, 0), std::nullopt);
    EXPECT_EQ(printer.ShowPrinterDialog(1, 0), 2);
    EXPECT_EQ(printer.DialogsShown(), (std::vector<int>{1, 1}));
    for (int job = 0; job < 2; ++job) {
        // The painter ends with each pass of the loop, which finishes that PDF before the next job
        // starts and before the files are read below.
        QPainter painter(&printer.PrinterForJob());
        painter.drawText(100, 100, QStringLiteral("job"));
    }
    ASSERT_EQ(printer.Jobs().size(), 2u);
    EXPECT_NE(printer.Jobs()[0], printer.Jobs()[1]);
    for (const QString& job : printer.Jobs()) {
        QFile pdf(job);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << job.toStdString();
        EXPECT_TRUE(pdf.read(5) == "%PDF-");
    }
    EXPECT_FALSE(printer.PrintsToFile());
    // With an output file set, the job goes to exactly that path instead of one chosen by the
    // service.
    printer.outputFile = dir.filePath("one.pdf");
    EXPECT_TRUE(printer.PrintsToFile());
    EXPECT_EQ(printer.PrinterForJob().outputFileName(), dir.filePath("one.pdf"));
}

TEST(EditorLoad, RefusesAFileThatIsNoNoteAndKeepsTheNote) {
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        return WriteFile(dir, name, bytes);
    };
    platform::RichTextBox box;
    box.SetText(QStringLiteral("keep me"));
    // Lengths are given because the zero bytes would otherwise cut the literals short: "ab\0cd"
    // would become "ab". The last row is one byte over the limit, the smallest size that must be
    // refused.
    const struct {
        const char* name;
        QByteArray bytes;
        int error;
    } rows[] = {
        {"binary.txt", QByteArray("ab\0cd", 5), platform::RichTextBox::kNotANoteFile},
        {"utf16-no-mark.txt", QByteArray("a\0b\0", 4), platform::RichTextBox::kNotANoteFile},
        {"big.txt", QByteArray(platform::RichTextBox::kMaxLoadFileBytes + 1, 'x'),
         platform::RichTextBox::kFileTooLarge},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(testcommon::ErrorNumberOf([&] { box.LoadFile(write(row.name, row.bytes)); }),
                  row.error)
            << row.name;
        // Checked after each refusal, so a load that cleared or partly replaced the text before
        // failing would show up at the row that caused it.
        EXPECT_EQ(box.Text(), "keep me") << row.name;
    }
    EXPECT_EQ(testcommon::ErrorNumberOf([&] { box.LoadFile(dir.path()); }),
              platform::RichTextBox::kNotANoteFile);
    // Text at the limit, UTF-16 with its mark, and RTF with binary data load.
    box.LoadFile(write("utf16.txt", QByteArray("\xFE\xFF\0h\0i", 6)));
    // The mark FE FF means big-endian, so the pairs 00 'h' and 00 'i' read as "hi". Here the mark
    // is what makes zero bytes acceptable.
    EXPECT_EQ(box.Text(), "hi");
    // \bin2 announces two raw bytes after its single space, here zeros, which must not get the
    // file refused like binary.txt. The reader has to skip them by count and drop the unknown \*
    // group, leaving "a" and "b".
    box.LoadFile(write("bin.rtf", QByteArray("{\\rtf1 a{\\*\\junk\\bin2 ") + QByteArray(2, '\0') +
                                      QByteArray("}b}")));
    EXPECT_EQ(box.Text(), "ab");
}

// The RTF reader against Qt's own rich-text import: RtfToPlainText and
// ReadRtfIntoDocument on the corpus and on a generated 5 MB note, beside
// QTextDocument::setHtml of the same content (the HTML is made once, from the
// document our reader built, with its pictures inlined as data URLs).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchmarkMain.h"
#include "RtfNoteGenerator.h"
#include "rtf/core/RtfToText.h"
#include "rtf/qt/RtfReader.h"

namespace {

namespace fs = std::filesystem;

// One note in both forms. The HTML is derived from the RTF, so the readers compared below work on
// the same content.
struct Input {
    std::string rtf;
    QString html;
};

// Binary mode keeps the bytes as stored; a file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QString HtmlOf(const std::string& rtf) {
    QTextDocument doc;
    rtf::ReadRtfIntoDocument(rtf, doc);
    QString html = doc.toHtml();
    // Pictures are document resources; inline them so that the HTML carries them.
    static const QRegularExpression src(QStringLiteral("src=\"(rtfpict:[0-9]+)\""));
    QString out;
    // End of the part of the HTML already copied to the output. A match of src="rtfpict:7" at 100
    // copies what lies before it, writes the data URL in its place and moves this to 115.
    qsizetype last = 0;
    for (auto it = src.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The pictures live in this local document alone, so they are fetched by name before it
        // goes away; another document could not resolve these names.
        const QImage image =
            doc.resource(QTextDocument::ImageResource, QUrl(m.captured(1))).value<QImage>();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        out += html.mid(last, m.capturedStart() - last);
        out += QStringLiteral("src=\"data:image/png;base64,") +
               QString::fromLatin1(png.toBase64()) + QLatin1Char('"');
        last = m.capturedEnd();
    }
    out += html.mid(last);
    return out;
}

// Built at the first call and kept, so that reading and converting the files happens once for the
// benchmarks that share them.
const std::vector<Input>& Corpus() {
    static const std::vector<Input> inputs = [] {
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(fs::path(JOTLET_TEST_DATA) / "rtf")) {
            if (e.path().extension() == ".rtf")
                files.push_back(e.path());
        }
        // Directory iteration has no specified order; sorting makes the inputs come in the same
        // order on every run.
        std::sort(files.begin(), files.end());
        std::vector<Input> result;
        for (const fs::path& f : files) {
            std::string rtf = ReadFile(f);
            if (!rtf::LooksLikeRtf(rtf))
                continue;
            result.push_back({rtf, HtmlOf(rtf)});
        }
        return result;
    }();
    return inputs;
}

// The generator stops at the first paragraph that reaches the size, so the note is slightly longer
// than 5 MiB.
const std::vector<Input>& Note() {
    static const std::vector<Input> inputs = [] {
        const std::string rtf = rtfbench::GenerateNote(5 * 1024 * 1024);
        return std::vector<Input>{{rtf, HtmlOf(rtf)}};
    }();
    return inputs;
}

std::int64_t RtfBytes(const std::vector<Input>& inputs) {
    std::int64_t n = 0;
    for (const Input& i : inputs)
        n += static_cast<std::int64_t>(i.rtf.size());
    return n;
}

// The inputs are fetched before the loop, which keeps their one-time construction out of the
// measured time.
void PlainText(benchmark::State& state, const std::vector<Input>& (*inputs)()) {
    const auto& in = inputs();
    for (auto _ : state) {
        for (const Input& i : in)
            benchmark::DoNotOptimize(rtf::RtfToPlainText(i.rtf));
    }
    state.SetBytesProcessed(state.iterations() * RtfBytes(in));
}

// Each read starts from an empty document; making and destroying it is part of the time, as in
// QtSetHtml.
void ReadDocument(benchmark::State& state, const std::vector<Input>& (*inputs)()) {
    const auto& in = inputs();
    for (auto _ : state) {
        for (const Input& i : in) {
            QTextDocument doc;
            rtf::ReadRtfIntoDocument(i.rtf, doc);
            benchmark::DoNotOptimize(doc.characterCount());
        }
    }
    state.SetBytesProcessed(state.iterations() * RtfBytes(in));
}

void QtSetHtml(benchmark::State& state, const std::vector<Input>& (*inputs)()) {
    const auto& in = inputs();
    for (auto _ : state) {
        for (const Input& i : in) {
            QTextDocument doc;
            doc.setHtml(i.html);
            benchmark::DoNotOptimize(doc.characterCount());
        }
    }
    // Counted in RTF bytes, not HTML bytes, so that the rate compares directly with that of the
    // RTF readers.
    state.SetBytesProcessed(state.iterations() * RtfBytes(in));
}

// The functions are passed uncalled: registration runs before main, when no QGuiApplication exists
// yet for the documents that HtmlOf builds.
BENCHMARK_CAPTURE(PlainText, Corpus, &Corpus)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadDocument, Corpus, &Corpus)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(QtSetHtml, Corpus, &Corpus)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainText, Note5MB, &Note)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadDocument, Note5MB, &Note)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(QtSetHtml, Note5MB, &Note)->Unit(benchmark::kMillisecond);

}  // namespace

// QTextDocument needs the font system, hence a QGuiApplication; no widgets are used.
int main(int argc, char** argv) {
    return testcommon::RunBenchmarks<QGuiApplication>(argc, argv);
}

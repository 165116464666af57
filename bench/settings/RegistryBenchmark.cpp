// The settings file under load: parsing a large registry file, and the
// option procedures over one (every registry call re-reads the file, so this
// is what a start of the notes window costs with a crowded settings file).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <string>

#include "platform/msgbox/ScriptedMessageBoxService.h"
#include "platform/registry/FileRegistry.h"
#include "platform/registry/RegistryTree.h"
#include "settings/OptionSettings.h"

namespace {

// `keys` keys of four values each under HKEY_CURRENT_USER\Software\Bench.
std::string LargeRegistryText(int keys) {
    std::string text;
    for (int k = 0; k < keys; ++k) {
        text += "[HKEY_CURRENT_USER\\Software\\Bench\\Key " + std::to_string(k) + "]\n";
        for (int v = 0; v < 4; ++v)
            text += "\"Value" + std::to_string(v) + "\"=\"data of " + std::to_string(k) + "\"\n";
    }
    return text;
}

void BM_ParseRegistryText(benchmark::State& state) {
    const std::string text = LargeRegistryText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        platform::RegistryTree tree = platform::RegistryTree::Parse(text);
        benchmark::DoNotOptimize(tree.Top().Subkeys().size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseRegistryText)->RangeMultiplier(10)->Range(100, 100000)->Complexity();

struct Holder : settings::IOptionsTarget {
    std::int32_t format = 0;
    std::int32_t TextStorageFormat() override { return format; }
    void SetTextStorageFormat(std::int32_t f) override { format = f; }
};

void BM_LoadAndSaveOptions(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.ini");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        const std::string text = LargeRegistryText(static_cast<int>(state.range(0)));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    platform::FileRegistry registry(path);
    platform::ScopedRegistryOverride useRegistry(registry);
    platform::ScriptedMessageBoxService boxes;
    platform::ScopedMessageBoxOverride useBoxes(boxes);
    Holder holder;
    for (auto _ : state) {
        settings::GetOptionSettingsFromTheRegistry(holder);
        holder.format = 1 - holder.format;  // a real change to write each time
        settings::SaveOptionSettingsToTheRegistry(holder);
    }
    if (!boxes.Shown().empty())
        state.SkipWithError("the option procedures reported a failure");
}
BENCHMARK(BM_LoadAndSaveOptions)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Reader, writer and whole run on the benchmark shapes.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "chunk_writer.h"
#include "conversion_run.h"
#include "page_file_reader.h"
#include "page_file_shapes.h"

namespace {

const std::string& shape_text(const std::string& shape) {
    static std::map<std::string, std::string> cache;
    auto& text = cache[shape];
    if (text.empty()) text = qel::bench::make_page_file(shape);
    return text;
}

std::vector<std::string> button_sections() {
    std::vector<std::string> names;
    for (int b = 0; b < 51; ++b) names.push_back("StaticButton" + std::to_string(b));
    for (int p = 0; p < 51; ++p)
        for (int b = 0; b < 51; ++b)
            names.push_back("Page" + std::to_string(p) + "Button" + std::to_string(b));
    return names;
}

void BM_IndexPageFile(benchmark::State& state, const std::string& shape) {
    const std::string& text = shape_text(shape);
    for (auto _ : state) benchmark::DoNotOptimize(qel::PageFileReader(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadAllButtons(benchmark::State& state, const std::string& shape) {
    const qel::PageFileReader reader(shape_text(shape));
    const auto sections = button_sections();
    for (auto _ : state) {
        qel::ButtonRecord record;
        for (const auto& s : sections) benchmark::DoNotOptimize(reader.read_button(s, record));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sections.size()));
}

void BM_WriteAllButtons(benchmark::State& state, const std::string& shape) {
    const qel::PageFileReader reader(shape_text(shape));
    std::vector<qel::ButtonRecord> records;
    for (const auto& s : button_sections()) {
        qel::ButtonRecord r;
        reader.read_button(s, r);
        records.push_back(r);
    }
    for (auto _ : state) {
        qel::MemoryOutputStream out;
        qel::ChunkWriter writer(out);
        std::uint32_t size = writer.begin_page("p");
        for (const auto& r : records) size += 8 + writer.write_button(r);
        writer.end_page(size);
        benchmark::DoNotOptimize(out.bytes().data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records.size()));
}

void BM_WholeRun(benchmark::State& state, const std::string& shape) {
    const auto folder = std::filesystem::temp_directory_path() / "qelconv-bench";
    std::filesystem::create_directories(folder);
    const auto source = folder / "pages.qpd";
    {
        std::ofstream out(source, std::ios::binary);
        out << shape_text(shape);
    }
    for (auto _ : state) qel::run_conversion(source.string(), folder.string());
    std::filesystem::remove_all(folder);
}

BENCHMARK_CAPTURE(BM_IndexPageFile, max, std::string("max"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IndexPageFile, huge, std::string("huge"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadAllButtons, max, std::string("max"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadAllButtons, huge, std::string("huge"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteAllButtons, max, std::string("max"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteAllButtons, huge, std::string("huge"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeRun, max, std::string("max"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeRun, huge, std::string("huge"))->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

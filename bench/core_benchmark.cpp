// Reader, writer and whole run on the benchmark shapes.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "conversion_report.h"
#include "conversion_run.h"
#include "data_file_writer.h"
#include "memory_output_stream.h"
#include "page_file_reader.h"
#include "page_file_shapes.h"
#include "page_loop.h"
#include "streamed_page_file.h"

namespace {

const std::string& shape_text(const std::string& shape) {
    static std::map<std::string, std::string> cache;
    auto& text = cache[shape];
    if (text.empty()) text = qel::bench::make_page_file(shape);
    return text;
}

// Index time per section: it must stay flat from ten thousand to a million
// sections (no quadratic work), for the whole text and for the streamed pass.
void BM_IndexSections(benchmark::State& state) {
    const std::string& text = shape_text("sections-" + std::to_string(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(qel::PageFileReader(text));
    state.counters["ns_per_section"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StreamSections(benchmark::State& state) {
    const std::string& text = shape_text("sections-" + std::to_string(state.range(0)));
    for (auto _ : state) {
        qel::MemoryInputFile file("p.qpd", text);
        benchmark::DoNotOptimize(qel::StreamedPageFile(file));
    }
    state.counters["ns_per_section"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A folder holding the shape as pages.qpd, removed with everything in it.
class ShapeFolder {
  public:
    explicit ShapeFolder(const std::string& shape)
        : folder_(std::filesystem::temp_directory_path() / "qelconv-bench") {
        std::filesystem::create_directories(folder_);
        std::ofstream(source(), std::ios::binary) << shape_text(shape);
    }
    ~ShapeFolder() { std::filesystem::remove_all(folder_); }
    ShapeFolder(const ShapeFolder&) = delete;
    ShapeFolder& operator=(const ShapeFolder&) = delete;
    std::string folder() const { return folder_.string(); }
    std::string source() const { return (folder_ / "pages.qpd").string(); }

  private:
    std::filesystem::path folder_;
};

void BM_WholeRun(benchmark::State& state, const std::string& shape) {
    const ShapeFolder files(shape);
    for (auto _ : state) qel::run_conversion(files.source(), files.folder());
}

// What `check` does: the run's reading of the page file, with nothing written.
void BM_CheckPageFile(benchmark::State& state, const std::string& shape) {
    const ShapeFolder files(shape);
    for (auto _ : state) benchmark::DoNotOptimize(qel::check_page_file(files.source()));
}

// Every question of a run and every chunk it writes, in memory, through the
// run's page loop, from the page file streamed out of memory: the time per
// button must not grow with the number of pages (no hidden quadratic work).
void BM_ConvertInMemory(benchmark::State& state, const std::string& shape) {
    const std::string& text = shape_text(shape);
    qel::MemoryOutputStream out;
    qel::StreamPageSink sink(out);
    std::int64_t buttons = 0;
    for (auto _ : state) {
        out.clear();
        qel::MemoryInputFile file("p.qpd", text);
        qel::StreamedPageFile streamed(file);
        buttons = qel::convert_pages(streamed, sink).buttons;
        benchmark::DoNotOptimize(out.bytes().data());
    }
    state.counters["us_per_button"] =
        benchmark::Counter(static_cast<double>(state.iterations() * buttons) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_ConvertInMemory, scaling_5, std::string("scaling-5"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertInMemory, scaling_15, std::string("scaling-15"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertInMemory, scaling_30, std::string("scaling-30"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertInMemory, scaling_51, std::string("scaling-51"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexSections)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamSections)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckPageFile, max, std::string("max"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckPageFile, huge, std::string("huge"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeRun, max, std::string("max"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeRun, huge, std::string("huge"))->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Speed of the services under the game: the random sequence, PollKey, the title file reader and replay parsing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/session.h"
#include "platform/host/headless_presenter.h"
#include "platform/machine/machine.h"
#include "platform/input/replay.h"

namespace {

void BM_Random(benchmark::State& state) {
  // Built once outside the loop, so each pass times a single Next and the sequence runs on from
  // pass to pass.
  platform::RandomSequence r;
  for (auto _ : state) benchmark::DoNotOptimize(r.Next());
}
BENCHMARK(BM_Random);

// The flight's one ask per frame, with an empty queue.
void BM_PollKeyEmpty(benchmark::State& state) {
  platform::HeadlessPresenter presenter;
  std::FILE* null = std::fopen("/dev/null", "w");
  {
    app::SessionConfig config;
    // Keys come from a source, but none is set here, so nothing feeds the queue between asks.
    config.keys = app::SessionConfig::Keys::kSource;
    config.console = platform::Console{null, true, true};
    app::Session session(std::move(config));
    session.Start(presenter);
    platform::Machine& m = session.machine();
    for (auto _ : state) benchmark::DoNotOptimize(m.PollKey());
  }
  // The inner block has already destroyed the session, which was given this stream as its console,
  // so the stream must be closed only here.
  std::fclose(null);
}
BENCHMARK(BM_PollKeyEmpty);

// A title file written once to a temporary folder.
std::string TempFile(const std::string& content) {
  // mkstemp writes the chosen name over the six X's, so this has to be a writable array and not a
  // string literal.
  char tmpl[] = "/tmp/lander-bench-XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) std::abort();
  // A short write aborts as well, since a cut file would make the byte rate wrong.
  if (write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) std::abort();
  close(fd);
  return tmpl;
}

// Opening and closing are timed along with the reading; writing the temporary file and unlinking
// it are not.
void ReadWholeFile(benchmark::State& state, const std::string& content) {
  std::string path = TempFile(content);
  platform::TextFile file;
  for (auto _ : state) {
    file.Open(path);
    std::size_t lines = 0;
    while (!file.AtEnd()) {
      benchmark::DoNotOptimize(file.ReadLine());
      ++lines;
    }
    file.Close();
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(content.size()));
  unlink(path.c_str());
}

void BM_TextFile100kLines(benchmark::State& state) {
  std::string content;
  for (int i = 0; i < 100000; ++i) content += "A line of the title text, number " + std::to_string(i) + "\r\n";
  ReadWholeFile(state, content);
}
BENCHMARK(BM_TextFile100kLines)->Unit(benchmark::kMillisecond);

// One line of 10 << 20 = 10485760 characters plus its two line-end bytes, so the cost of line
// length shows apart from the number of lines.
void BM_TextFile10MiBLine(benchmark::State& state) { ReadWholeFile(state, std::string(10 << 20, 'x') + "\r\n"); }
BENCHMARK(BM_TextFile10MiBLine)->Unit(benchmark::kMillisecond);

// An hour of play with a key every few frames.
void BM_ParseReplay(benchmark::State& state) {
  std::string text = "lander-replay 1\n";
  // The leading number cycles through 0 to 6 and every third line is the quoted key: i = 0 gives 0
  // key "y", i = 1 gives 1 key Up, i = 9 gives 2 key "y".
  for (int i = 0; i < 60000; ++i) text += std::to_string(i % 7) + (i % 3 ? " key Up\n" : " key \"y\"\n");
  for (auto _ : state) benchmark::DoNotOptimize(platform::ParseReplay(text, "bench.rep"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseReplay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

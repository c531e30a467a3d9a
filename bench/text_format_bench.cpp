// The text helpers per call, on the texts a browser pass and F7 give them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "text/command_words.h"
#include "text/format_using.h"
#include "text/wrap_text.h"

// At 204 characters this can't fit in two rows of 100, so the wrap has to break it more than once.
static const std::string instructions =
    "Instructions: Use this interface to manage and compile levels and holes for Tiltworld and "
    "Tiltgreen. Filter may be adjusted to list only certain maps, and/or change directories. "
    "Additional commands below.";

static void BM_WrapInstructions(benchmark::State& state) {
  // DoNotOptimize keeps each returned result in use; without it the compiler could drop the work
  // being timed.
  for (auto _ : state) benchmark::DoNotOptimize(wrapText(instructions, 100));
}
BENCHMARK(BM_WrapInstructions);

// A long path makes the goal radius question span both rows it may use.
static void BM_WrapQuestion(benchmark::State& state) {
  // Built before the loop, so its allocation isn't timed. At 115 characters it runs just past one
  // row of 100.
  const std::string question =
      "Old Tiltgreen goal radii detected for levels/tiltgreen/course02/hole17-final.map. Update "
      "0.125 to 0.1375? (Y/N/All)";
  for (auto _ : state) benchmark::DoNotOptimize(wrapText(question, 100));
}
BENCHMARK(BM_WrapQuestion);

static void BM_FormatRowWithBothDates(benchmark::State& state) {
  // Each doubled backslash is a single one in the mask, so the pair brackets the text field; the
  // six # groups after it form two dates.
  const std::string mask = "\\                      \\    ##/##/####    ##/##/####    ";
  // Values follow the mask's order: the name first, then three numbers for each date.
  const std::vector<FieldValue> fields{std::string("hole000017"),
                                       int64_t(7),
                                       int64_t(4),
                                       int64_t(2012),
                                       int64_t(7),
                                       int64_t(5),
                                       int64_t(2012)};
  for (auto _ : state) benchmark::DoNotOptimize(formatUsing(mask, fields));
}
BENCHMARK(BM_FormatRowWithBothDates);

static void BM_FormatCount(benchmark::State& state) {
  // Six digits fill all six # places, so the comma between the groups is needed.
  const std::vector<FieldValue> fields{int64_t(123456)};
  for (auto _ : state) benchmark::DoNotOptimize(formatUsing(" ###,### instances   ", fields));
}
BENCHMARK(BM_FormatCount);

// A play command of the longest line play.ini takes, all "{}": linear in the line's length
// (Complexity), where replacing in place was quadratic.
static void BM_PlaceholdersOfALongLine(benchmark::State& state) {
  std::vector<std::string> line{"game", ""};
  for (int64_t i = 0; i < state.range(0) / 2; ++i) line[1] += "{}";
  const std::string level = "/home/author/tiltworld/levels/easy/level01.sol";
  for (auto _ : state) benchmark::DoNotOptimize(withPlaceholder(line, level));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PlaceholdersOfALongLine)->RangeMultiplier(4)->Range(1024, 64 * 1024)->Complexity();

// The time the renderer takes to work out the bytes for the screens of a real
// run, beside the time of the plainest drawing of the same screen (every
// cell written in its colours, RenderFinalRows) measured in the same
// benchmark. The least bytes for these changes are worked out, and proved,
// by bench/least_bytes.py.
//
// Counters: bytes (sent), x_plain (renderer time / plain drawing time); for
// typed characters also glyph_bytes (the character's own UTF-8 bytes).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "bench_support.h"
#include "console/console.h"
#include "console/printer.h"
#include "console/scripted_backend.h"
#include "console/terminal_renderer.h"
#include "console/whole_screen_text.h"
#include "program/flow.h"

namespace odovant::bench {
namespace {

// The screen at every input of one visit: title, menu, chooser, the history
// of 12 records (two pages, the reminder, both questions), the cost analysis
// table and its print question, the current cost question, the menu again.
struct Visit {
  std::vector<Screen> screens;

  const Screen& Find(const std::string& text, int nth = 1) const {
    for (const Screen& screen : screens) {
      for (int row = 1; row <= kScreenRows; ++row) {
        if (screen.RowText(row).find(text) != std::string::npos && --nth == 0) return screen;
      }
      if (nth == 0) break;
    }
    throw std::logic_error("no screen shows " + text);
  }
};

const Visit& TheVisit() {
  static const Visit visit = [] {
    BenchDir dir;
    WriteVehicleFiles();
    WriteBenchLog(12);
    ScriptedBackend backend({"", "2", "1", "", "", "n", "y", "n", "n", "7"});
    Console con(backend, std::make_unique<CapturePrinterSink>());
    RunOdovant(con);
    return Visit{backend.Snapshots()};
  }();
  return visit;
}

// Which screen of the visit a benchmark draws, found by a text it shows.
struct ScreenChoice {
  const char* text;
  int nth;
};

const Screen& Pick(const ScreenChoice& choice) {
  return TheVisit().Find(choice.text, choice.nth);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best time of writing every cell of the screen in its colours.
double PlainSeconds(const Screen& screen) {
  double best = 1e9;
  for (int round = 0; round < 200; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const std::string out = RenderFinalRows(screen.Cells(), kScreenRows);
    benchmark::DoNotOptimize(out.data());
    best = std::min(best, SecondsSince(start));
  }
  return best;
}

void Report(benchmark::State& state, std::size_t bytes, double seconds, const Screen& screen) {
  state.counters["bytes"] = static_cast<double>(bytes);
  const double perIteration =
      seconds / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["x_plain"] = perIteration / PlainSeconds(screen);
}

// A whole screen on a terminal whose content is not known (the first screen,
// or after a resize): every cell is drawn.
void BenchFullDraw(benchmark::State& state, ScreenChoice choice) {
  const Screen& screen = Pick(choice);
  std::string out;
  double seconds = 0;
  for (auto _ : state) {
    TerminalRenderer renderer;
    out.clear();
    const auto start = std::chrono::steady_clock::now();
    renderer.Render(screen.Cells(), screen.CursorRow(), screen.CursorCol(), out);
    benchmark::DoNotOptimize(out.data());
    const double taken = SecondsSince(start);
    state.SetIterationTime(taken);
    seconds += taken;
  }
  Report(state, out.size(), seconds, screen);
}

// One screen following another, as the program shows them.
void BenchChange(benchmark::State& state, ScreenChoice from, ScreenChoice to) {
  const Screen& first = Pick(from);
  const Screen& second = Pick(to);
  std::string out;
  double seconds = 0;
  for (auto _ : state) {
    TerminalRenderer renderer;
    renderer.Render(first.Cells(), first.CursorRow(), first.CursorCol(), out);
    out.clear();
    const auto start = std::chrono::steady_clock::now();
    renderer.Render(second.Cells(), second.CursorRow(), second.CursorCol(), out);
    benchmark::DoNotOptimize(out.data());
    const double taken = SecondsSince(start);
    state.SetIterationTime(taken);
    seconds += taken;
  }
  Report(state, out.size(), seconds, second);
}

// Characters typed at a prompt: the first one after the prompt was drawn,
// then each following one.
void BenchTyping(benchmark::State& state, ScreenChoice prompt, std::string typed, std::size_t nth) {
  const Screen& start = Pick(prompt);
  std::vector<Screen> steps{start};
  for (const char c : typed) {
    steps.push_back(steps.back());
    steps.back().Put(static_cast<std::uint8_t>(c));
  }
  const Screen& before = steps[nth];
  const Screen& after = steps[nth + 1];
  std::string out;
  TerminalRenderer renderer;
  for (std::size_t i = 0; i <= nth; ++i) {
    renderer.Render(steps[i].Cells(), steps[i].CursorRow(), steps[i].CursorCol(), out);
  }
  // The bytes of typing it the first time.
  out.clear();
  renderer.Render(after.Cells(), after.CursorRow(), after.CursorCol(), out);
  const std::string sent = out;
  out.clear();
  renderer.Render(before.Cells(), before.CursorRow(), before.CursorCol(), out);
  double seconds = 0;
  for (auto _ : state) {
    // Typed, then taken back (untimed), so that every round types anew.
    out.clear();
    const auto start = std::chrono::steady_clock::now();
    renderer.Render(after.Cells(), after.CursorRow(), after.CursorCol(), out);
    benchmark::DoNotOptimize(out.data());
    const double taken = SecondsSince(start);
    state.SetIterationTime(taken);
    seconds += taken;
    out.clear();
    renderer.Render(before.Cells(), before.CursorRow(), before.CursorCol(), out);
  }
  Report(state, sent.size(), seconds, after);
  state.counters["glyph_bytes"] =
      static_cast<double>(GlyphUtf8(static_cast<std::uint8_t>(typed[nth])).size());
}

constexpr ScreenChoice kTitle{"Press ENTER to continue", 1};
constexpr ScreenChoice kMenu{"FUNCTION CHOICE", 1};
constexpr ScreenChoice kChooser{"WHICH VEHICLE?", 1};
constexpr ScreenChoice kHistoryPage1{"ENTER for more...", 1};
constexpr ScreenChoice kHistoryPage2{"ENTER for more...", 2};
constexpr ScreenChoice kHardCopyQuestion{"Print hard copy (y/N)?", 1};
constexpr ScreenChoice kCostQuestion{"  Cost analysis (y/N)?", 1};
constexpr ScreenChoice kCostTable{"Print hardcopy (y/N)?", 1};
constexpr ScreenChoice kCurrentCostQuestion{"Figure current cost/mile (y/N)?", 1};

BENCHMARK_CAPTURE(BenchFullDraw, title, kTitle)->UseManualTime();
BENCHMARK_CAPTURE(BenchFullDraw, menu, kMenu)->UseManualTime();
BENCHMARK_CAPTURE(BenchFullDraw, chooser, kChooser)->UseManualTime();
BENCHMARK_CAPTURE(BenchFullDraw, history_page, kHistoryPage1)->UseManualTime();
BENCHMARK_CAPTURE(BenchFullDraw, cost_table, kCostTable)->UseManualTime();
BENCHMARK_CAPTURE(BenchChange, menu_after_title, kTitle, kMenu)->UseManualTime();
BENCHMARK_CAPTURE(BenchChange, chooser_over_menu, kMenu, kChooser)->UseManualTime();
BENCHMARK_CAPTURE(BenchChange, history_first_page, kChooser, kHistoryPage1)->UseManualTime();
BENCHMARK_CAPTURE(BenchChange, history_next_page, kHistoryPage1, kHistoryPage2)->UseManualTime();
BENCHMARK_CAPTURE(BenchChange, history_reminder, kHistoryPage2, kHardCopyQuestion)->UseManualTime();
BENCHMARK_CAPTURE(BenchChange, history_next_question, kHardCopyQuestion, kCostQuestion)
    ->UseManualTime();
BENCHMARK_CAPTURE(BenchChange, cost_table, kCostQuestion, kCostTable)->UseManualTime();
BENCHMARK_CAPTURE(BenchChange, cost_next_question, kCostTable, kCurrentCostQuestion)
    ->UseManualTime();
BENCHMARK_CAPTURE(BenchTyping, menu_first_char, kMenu, std::string("25"), 0)->UseManualTime();
BENCHMARK_CAPTURE(BenchTyping, menu_next_char, kMenu, std::string("25"), 1)->UseManualTime();
BENCHMARK_CAPTURE(BenchTyping, chooser_first_char, kChooser, std::string("1x\x82"), 0)
    ->UseManualTime();
BENCHMARK_CAPTURE(BenchTyping, chooser_next_char, kChooser, std::string("1x\x82"), 1)
    ->UseManualTime();
BENCHMARK_CAPTURE(BenchTyping, chooser_next_accented_char, kChooser, std::string("1x\x82"), 2)
    ->UseManualTime();
BENCHMARK_CAPTURE(BenchTyping, history_prompt_first_char, kHistoryPage1, std::string("ab"), 0)
    ->UseManualTime();
BENCHMARK_CAPTURE(BenchTyping, history_prompt_next_char, kHistoryPage1, std::string("ab"), 1)
    ->UseManualTime();

}  // namespace
}  // namespace odovant::bench

#include <benchmark/benchmark.h>

#include <array>
#include <cfloat>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/format.h"

namespace odovant {
namespace {

// Typical values of each column, cycled so the work is not one cached case.
constexpr std::array<float, 8> kValues = {45.0f,   1234.5f, 0.125f, 12000.0f,
                                          7500.5f, 0.0456f, -45.0f, 999999.5f};

void BenchFormatNumber(benchmark::State& state, std::string_view pattern) {
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatNumber(pattern, kValues[next]));
    next = (next + 1) % kValues.size();
  }
}

void BenchFormatNumberExtreme(benchmark::State& state, float value) {
  for (auto _ : state) benchmark::DoNotOptimize(FormatNumber("$###,###.##", value));
}

// The reference beside the patterns: the C library writing the same values
// with two decimals into a string.
void BenchSnprintfReference(benchmark::State& state) {
  std::size_t next = 0;
  for (auto _ : state) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.2f", static_cast<double>(kValues[next]));
    benchmark::DoNotOptimize(std::string(text, static_cast<std::size_t>(length)));
    next = (next + 1) % kValues.size();
  }
}

void BenchFormatText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FormatText("date: \\      \\", "03/15/91"));
}

BENCHMARK_CAPTURE(BenchFormatNumber, cost, std::string_view("$#,###.##"));
BENCHMARK_CAPTURE(BenchFormatNumber, mileage, std::string_view("miles:####,###"));
BENCHMARK_CAPTURE(BenchFormatNumber, whole, std::string_view("###,###"));
BENCHMARK_CAPTURE(BenchFormatNumber, per_mile, std::string_view("$#.######"));
BENCHMARK_CAPTURE(BenchFormatNumberExtreme, largest, FLT_MAX);
BENCHMARK_CAPTURE(BenchFormatNumberExtreme, smallest_subnormal, FLT_TRUE_MIN);
BENCHMARK(BenchFormatText);
BENCHMARK(BenchSnprintfReference);

}  // namespace
}  // namespace odovant

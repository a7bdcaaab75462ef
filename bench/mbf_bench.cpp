#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "data/encoding.h"
#include "data/records.h"

namespace odovant {
namespace {

// Mileages, costs and intervals as a log holds them, cycled so that the work
// is not one cached case.
constexpr std::array<float, 8> kValues = {45678.0f, 1234.5f, 0.125f, 3000.0f,
                                          -45.0f,   12.99f,  0.0f,   999999.5f};

std::array<MbfBytes, kValues.size()> EncodedValues() {
  std::array<MbfBytes, kValues.size()> encoded{};
  for (std::size_t i = 0; i < kValues.size(); ++i) encoded[i] = EncodeMbf(kValues[i]);
  return encoded;
}

void BenchDecodeMbf(benchmark::State& state) {
  const auto encoded = EncodedValues();
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeMbf(encoded[next].data()));
    next = (next + 1) % encoded.size();
  }
}

void BenchEncodeMbf(benchmark::State& state) {
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(EncodeMbf(kValues[next]));
    next = (next + 1) % kValues.size();
  }
}

// The reference beside the decoding: the same values read as the machine's
// own floats, four bytes each.
void BenchNativeFloatReference(benchmark::State& state) {
  std::array<std::array<unsigned char, 4>, kValues.size()> bytes{};
  for (std::size_t i = 0; i < kValues.size(); ++i) std::memcpy(bytes[i].data(), &kValues[i], 4);
  std::size_t next = 0;
  for (auto _ : state) {
    float value = 0;
    std::memcpy(&value, bytes[next].data(), sizeof value);
    benchmark::DoNotOptimize(value);
    next = (next + 1) % bytes.size();
  }
}

// The smallest stored exponents decode to subnormal floats, through the slow
// path.
void BenchDecodeMbfSmallest(benchmark::State& state) {
  const MbfBytes smallest = {0x34, 0x12, 0x40, 0x01};
  for (auto _ : state) benchmark::DoNotOptimize(DecodeMbf(smallest.data()));
}

// Both numbers of a log record, as every report row reads them.
void BenchRecordNumbers(benchmark::State& state) {
  MaintenanceRecord record;
  record.SetNumber(MaintenanceRecord::kMileage, 45678.0f);
  record.SetNumber(MaintenanceRecord::kCost, 1234.5f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(record.Mileage());
    benchmark::DoNotOptimize(record.Cost());
  }
}

BENCHMARK(BenchDecodeMbf);
BENCHMARK(BenchNativeFloatReference);
BENCHMARK(BenchEncodeMbf);
BENCHMARK(BenchDecodeMbfSmallest);
BENCHMARK(BenchRecordNumbers);

}  // namespace
}  // namespace odovant

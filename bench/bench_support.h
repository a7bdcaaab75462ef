#pragma once

// What the benchmarks share: a directory of vehicle files, a backend that
// draws every screen the way the terminal backend does (into memory), the
// least bytes a terminal can be sent for a change, and the process's heap and
// read counters.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/terminal_renderer.h"
#include "data/records.h"

namespace odovant::bench {

// A fresh directory made current for the life of the object.
class BenchDir {
 public:
  BenchDir();
  ~BenchDir();
  BenchDir(const BenchDir&) = delete;
  BenchDir& operator=(const BenchDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// Record n of a benchmark log: every field filled to its width, mileages
// rising by 1,000 and costs between $1 and $999.
MaintenanceRecord BenchRecord(long long n);

// The colour settings, the names file and vehicle 1's sheet (interval 3,000,
// purchase at mileage 500) in the current directory.
void WriteVehicleFiles();
// Vehicle 1's log of `count` records, written in large blocks.
void WriteBenchLog(long long count);

// A backend that turns every Present into the bytes the terminal backend
// would send (through the same renderer) and keeps only their count. At each
// input, once its prompt screen has been drawn, it asks `answer` for the
// line to type (the screen and the number of the input, from 1); no line
// ends the input.
class RenderingBackend : public Backend {
 public:
  using Answer = std::function<std::optional<std::string>(const Screen&, long long)>;
  explicit RenderingBackend(Answer answer) : answer_(std::move(answer)) {}
  // Types the lines, then ENTER at up to `enters` later prompts.
  static Answer Lines(std::vector<std::string> lines, long long enters = 0);

  void Present(const Screen& screen) override;
  void BeginInput(const Screen& screen) override;
  Key ReadKey() override;
  void Bell() override { ++bells_; }
  void Sleep(int) override {}
  std::string Today() override { return "03-15-1991"; }
  void Finish(const Screen& screen) override { Present(screen); }

  std::uint64_t BytesSent() const { return bytes_; }
  long long Inputs() const { return inputs_; }

 private:
  Answer answer_;
  TerminalRenderer renderer_;
  std::string out_;
  std::uint64_t bytes_ = 0;
  long long inputs_ = 0;
  long long bells_ = 0;
  std::optional<std::string> typing_;
  std::size_t position_ = 0;
};

// The text of the cursor's row up to the cursor: the prompt of an input.
std::string PromptOf(const Screen& screen);

// The heap bytes held now, and the most held at once since the last reset.
std::int64_t HeapInUse();
void ResetHeapPeak();
std::int64_t HeapPeak();

// Bytes this process has read from files so far (the kernel's count).
std::int64_t BytesReadByProcess();

}  // namespace odovant::bench

#pragma once

#include <deque>
#include <string>
#include <vector>

#include "console/backend.h"

namespace odovant {

// A backend that plays a script of typed lines, for tests. Each line is
// typed as its characters and ENTER; when the lines run out the input ends.
// It keeps a snapshot of the screen at every input, counts bells and
// pauses, and gives a fixed date. Nothing waits.
class ScriptedBackend : public Backend {
 public:
  explicit ScriptedBackend(std::vector<std::string> lines = {}, std::string today = "03-15-1991");

  void Add(std::string line) { lines_.push_back(std::move(line)); }

  void Present(const Screen&) override {}
  void BeginInput(const Screen& screen) override;
  Key ReadKey() override;
  void Bell() override {
    ++bells_;
    ++bellsSinceInput_;
  }
  void Sleep(int milliseconds) override { slept_ += milliseconds; }
  std::string Today() override { return today_; }
  void Finish(const Screen& screen) override;

  // The screen as it stood at each input, in order.
  const std::vector<Screen>& Snapshots() const { return snapshots_; }
  // Bells rung before each input (since the previous one).
  const std::vector<int>& BellsBeforeInput() const { return bellsBeforeInput_; }
  int Bells() const { return bells_; }
  int SleptMilliseconds() const { return slept_; }
  bool Finished() const { return finished_; }
  const Screen& FinalScreen() const { return final_; }
  std::size_t LinesLeft() const { return lines_.size() + (typing_ ? 1 : 0); }

 private:
  std::deque<std::string> lines_;
  std::string today_;
  std::string current_;
  std::size_t position_ = 0;
  bool typing_ = false;
  std::vector<Screen> snapshots_;
  std::vector<int> bellsBeforeInput_;
  int bells_ = 0;
  int bellsSinceInput_ = 0;
  int slept_ = 0;
  bool finished_ = false;
  Screen final_;
};

}  // namespace odovant

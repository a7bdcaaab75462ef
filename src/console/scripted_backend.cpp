/*
 * Replays queued lines one key per call, with typing_ carrying a half-read line between calls,
 * while BeginInput and Finish copy the screen for later inspection.
 */
#include "console/scripted_backend.h"

namespace odovant {

ScriptedBackend::ScriptedBackend(std::vector<std::string> lines, std::string today)
    : lines_(lines.begin(), lines.end()), today_(std::move(today)) {}

void ScriptedBackend::BeginInput(const Screen& screen) {
  // Both vectors grow together, so one index names the same input in each.
  snapshots_.push_back(screen);
  bellsBeforeInput_.push_back(bellsSinceInput_);
  bellsSinceInput_ = 0;
}

Key ScriptedBackend::ReadKey() {
  if (!typing_) {
    if (lines_.empty()) return {Key::Kind::kEndOfInput, 0};
    current_ = std::move(lines_.front());
    lines_.pop_front();
    position_ = 0;
    typing_ = true;
  }
  if (position_ < current_.size()) {
    return {Key::Kind::kChar, static_cast<std::uint8_t>(current_[position_++])};
  }
  // An empty line gets here on its first call and yields ENTER alone.
  typing_ = false;
  return {Key::Kind::kEnter, 0};
}

void ScriptedBackend::Finish(const Screen& screen) {
  finished_ = true;
  final_ = screen;
}

}  // namespace odovant

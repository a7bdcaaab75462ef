#pragma once

// Helpers shared by the maintenance log tests: whole-program scripts and a
// backend that changes files while the program waits (the vehicle's files
// themselves come from support/vehicle_files.h).

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/printer.h"
#include "console/scripted_backend.h"
#include "data/record_file.h"
#include "data/records.h"
#include "program/flow.h"
#include "support/test_support.h"
#include "support/vehicle_files.h"

namespace odovant::testing {

// The title screen's ENTER, then the given lines (settings are written by
// the test, so the colour question is not asked).
inline std::vector<std::string> Script(std::vector<std::string> lines) {
  lines.insert(lines.begin(), "");
  return lines;
}

inline bool ScreenHas(const Screen& screen, const std::string& text) {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (screen.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// A name padded to its stored 33 characters.
inline std::string Stored(const std::string& name) {
  std::string text = name.substr(0, 33);
  text.resize(33, ' ');
  return text;
}

// A scripted backend that also calls a hook at every input (to change files
// while the program waits for an answer) and keeps the screen as it stood at
// every pause without input.
class HookedBackend : public ScriptedBackend {
 public:
  using Hook = std::function<void(const Screen&)>;
  HookedBackend(std::vector<std::string> lines, Hook hook)
      : ScriptedBackend(std::move(lines)), hook_(std::move(hook)) {}
  void BeginInput(const Screen& screen) override {
    ScriptedBackend::BeginInput(screen);
    if (hook_) hook_(screen);
  }
  void Present(const Screen& screen) override { presented_ = screen; }
  void Sleep(int milliseconds) override {
    ScriptedBackend::Sleep(milliseconds);
    pauses_.push_back(presented_);
  }
  const std::vector<Screen>& PauseScreens() const { return pauses_; }

 private:
  Hook hook_;
  Screen presented_;
  std::vector<Screen> pauses_;
};

// RunProgram with a hooked backend.
inline std::unique_ptr<HookedBackend> RunHooked(std::vector<std::string> lines,
                                                HookedBackend::Hook hook) {
  auto backend = std::make_unique<HookedBackend>(std::move(lines), std::move(hook));
  Console con(*backend, std::make_unique<FilePrinterSink>(kPrinterFileName));
  RunOdovant(con);
  return backend;
}

}  // namespace odovant::testing

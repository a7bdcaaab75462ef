#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/scripted_backend.h"
#include "data/record_file.h"
#include "ui/session.h"

namespace odovant::testing {

// A fresh empty directory made current for the life of the object; the old
// current directory comes back at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

std::vector<std::uint8_t> ReadFileBytes(const std::string& name);
void WriteFileBytes(const std::string& name, const std::vector<std::uint8_t>& bytes);
std::vector<std::string> ReadLines(const std::string& name);

// Row text of a screen (80 characters), or a slice of it.
std::string RowText(const Screen& screen, int row);
std::string TextAt(const Screen& screen, int row, int col, int length);

// Runs the whole program on a script of typed lines, in the current
// directory, with a fixed date; the printer writes "Odovant.PRN" there.
struct ProgramRun {
  std::unique_ptr<ScriptedBackend> backend;
  int status = 0;
  const Screen& Final() const { return backend->FinalScreen(); }
  const std::vector<Screen>& Snapshots() const { return backend->Snapshots(); }
  // The snapshot taken at the input whose prompt screen shows text anywhere.
  const Screen* FindSnapshot(const std::string& text) const;
};
ProgramRun RunProgram(std::vector<std::string> lines, std::string today = "03-15-1991");
// The same with the hard copies going to the given printer.
ProgramRun RunProgram(std::vector<std::string> lines, std::unique_ptr<PrinterSink> printer,
                      std::string today = "03-15-1991");

// Lowers the limit on the size of files this process may write, for the
// life of the object, with SIGXFSZ ignored: a write that grows a file past
// it fails as on a full disk, also for root.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Ok() const { return ok_; }

 private:
  std::uint64_t previousLimit_ = 0;
  bool ok_ = false;
  void (*previousHandler_)(int) = nullptr;
};

// Settings files for tests.
void WriteColorSettings();
void WriteMonochromeSettings();

// A session on a scripted console, for running single steps.
struct StepHarness {
  explicit StepHarness(std::vector<std::string> lines = {});
  ScriptedBackend backend;
  Console con;
  Session session;
};

}  // namespace odovant::testing

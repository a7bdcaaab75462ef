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

// A block of the screen: rows top to bottom, columns left to right, all
// counted from 1 and inclusive.
struct Region {
  int top;
  int left;
  int bottom;
  int right;
};

// The glyphs of a region in UTF-8 (code 0, a blank on the screen, as ␀),
// each row ended by a line feed, so a test states the box it expects as the
// rows it sees:
//   EXPECT_EQ(Picture(screen, {4, 8, 5, 12}), "╔═══╗\n"
//                                              "║ab ║\n");
std::string Picture(const Screen& screen, Region region);

// The colours of a region, one letter a cell, each row ended by a line
// feed: the foregrounds, the backgrounds, or which cells blink. The
// colours 0 to 7 are
//   k black, b blue, g green, c cyan, r red, m magenta, y brown, w light grey,
// and the same letters in capitals for 8 to 15 (K dark grey ... Y yellow,
// W white). Blinking is * for a blinking cell, . for a steady one.
enum class Plane { kForeground, kBackground, kBlink };
std::string ColorPicture(const Screen& screen, Region region, Plane plane);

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

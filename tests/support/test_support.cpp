/*
 * Gives tests a private working directory, runs the program on scripted input and turns the
 * resulting screens into strings to compare. File helpers take names as given, so a relative name
 * lands in whatever directory is current; a TempDir must therefore exist before files are written
 * or the program runs. A run hands back its backend, whose snapshots and final screen the text and
 * colour helpers then read. TempDir and FileSizeLimit change state of the whole process and put it
 * back when destroyed, so nested ones must end in reverse order.
 */
#include "support/test_support.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "base/cp437.h"
#include "data/records.h"
#include "program/flow.h"

namespace odovant::testing {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  previous_ = std::filesystem::current_path();
  // The process id keeps parallel test processes apart, the counter several objects within one
  // process.
  path_ = std::filesystem::temp_directory_path() /
          ("odovant-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // An earlier process with the same id may have left files here.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  // A test may have taken away its own write permission on the directory, which would stop the
  // removal of its entries.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> ReadLines(const std::string& name) {
  // Only line feeds split, so a carriage return stays at the end of its line.
  std::ifstream in(name, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string RowText(const Screen& screen, int row) {
  return screen.RowText(row);
}

std::string Picture(const Screen& screen, Region region) {
  std::string text;
  for (int row = region.top; row <= region.bottom; ++row) {
    for (int col = region.left; col <= region.right; ++col) {
      const std::uint8_t glyph = screen.At(row, col).glyph;
      // Code 0 is a blank on the screen; here it stays apart from code 32.
      text += glyph == 0 ? std::string_view("\u2400") : GlyphUtf8(glyph);
    }
    text += '\n';
  }
  return text;
}

std::string ColorPicture(const Screen& screen, Region region, Plane plane) {
  static constexpr char kLetters[] = "kbgcrmywKBGCRMYW";
  std::string text;
  for (int row = region.top; row <= region.bottom; ++row) {
    for (int col = region.left; col <= region.right; ++col) {
      const Cell& cell = screen.At(row, col);
      switch (plane) {
        case Plane::kForeground:
          text += kLetters[cell.Color()];
          break;
        case Plane::kBackground:
          // The mask keeps the index inside the 16 letters: 23 & 15 is 7, giving w.
          text += kLetters[cell.bg & 15];
          break;
        case Plane::kBlink:
          text += cell.Blinking() ? '*' : '.';
          break;
      }
    }
    text += '\n';
  }
  return text;
}

std::string TextAt(const Screen& screen, int row, int col, int length) {
  // Columns count from 1 and substr from 0, so column 1 is offset 0; a length running past the
  // row's end is cut short.
  return screen.RowText(row).substr(static_cast<std::size_t>(col - 1),
                                    static_cast<std::size_t>(length));
}

// Searches row by row, so text wrapped over two rows is not found. The earliest match wins, and
// the pointer is good only while backend lives.
const Screen* ProgramRun::FindSnapshot(const std::string& text) const {
  for (const Screen& screen : backend->Snapshots()) {
    for (int row = 1; row <= kScreenRows; ++row) {
      if (screen.RowText(row).find(text) != std::string::npos) return &screen;
    }
  }
  return nullptr;
}

ProgramRun RunProgram(std::vector<std::string> lines, std::string today) {
  return RunProgram(std::move(lines), std::make_unique<FilePrinterSink>(kPrinterFileName),
                    std::move(today));
}

ProgramRun RunProgram(std::vector<std::string> lines, std::unique_ptr<PrinterSink> printer,
                      std::string today) {
  ProgramRun run;
  // The backend lives on the heap because the console refers to it and the caller reads it after
  // the console is gone.
  run.backend = std::make_unique<ScriptedBackend>(std::move(lines), std::move(today));
  Console con(*run.backend, std::move(printer));
  run.status = RunOdovant(con);
  return run;
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  // By default this signal ends the process; ignored, it lets the write return an error instead.
  previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ok_ = ::getrlimit(RLIMIT_FSIZE, &limit) == 0;
  previousLimit_ = limit.rlim_cur;
  // Only the soft limit drops; the hard one stays, so the destructor can raise it again without
  // privileges.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  if (ok_ && ::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
    limit.rlim_cur = static_cast<rlim_t>(previousLimit_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Comes after the limit is restored, so no write meets the lowered limit with the old handler.
  std::signal(SIGXFSZ, previousHandler_);
}

void WriteColorSettings() {
  WriteFileBytes(kSettingsFileName, ColorSet::Color().Encode());
}
void WriteMonochromeSettings() {
  WriteFileBytes(kSettingsFileName, ColorSet::Monochrome().Encode());
}

// Members are built in declaration order, which matters here: con needs backend, and session needs
// con.
StepHarness::StepHarness(std::vector<std::string> lines)
    : backend(std::move(lines)),
      con(backend, std::make_unique<CapturePrinterSink>()),
      session(con) {}

}  // namespace odovant::testing

#include "ui/notice.h"

#include <string>
#include <vector>

#include "console/command_printer.h"
#include "ui/idioms.h"

namespace odovant {
namespace {

void NoticeRow(Session& s, int row, std::string_view text) {
  std::string line(text.substr(0, kScreenCols));
  line.resize(kScreenCols, ' ');
  s.con.Locate(row, 1);
  s.con.Write(line);
}

}  // namespace

std::string DescribeFailure(const FileError& error) {
  std::string text = error.what();
  // An ASCII capital whatever the locale.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

void ShowNotice(Session& s, std::string_view line, std::string_view extraLine) {
  Console& con = s.con;
  con.SetWindow(1, kScreenRows);
  SetPair(s, s.colors.hiliteColor, kLightGrey, kBlack, kLightGrey);
  if (s.colors.hiliteColor == kBlack) con.SetColor(kBlack, kLightGrey);
  if (!extraLine.empty()) NoticeRow(s, 23, extraLine);
  NoticeRow(s, 24, line);
  con.Locate(25, 1);
  con.Write(std::string(kScreenCols, ' '));
  con.Locate(25, 1);
  con.SetColor(kLightGrey, s.colors.backColor);
  con.Bell();
  con.LineInput("Press ENTER to continue...", {.questionMark = false, .stayOnLine = true});
}

void ShowFileNotes(Session& s) {
  std::vector<FileNote> notes = TakeFileNotes();
  if (notes.empty()) return;
  const Screen before = s.con;
  for (const FileNote& note : notes) {
    if (note.reason.empty()) {
      ShowNotice(s, note.headline);
    } else {
      ShowNotice(s, note.reason, note.headline);
    }
  }
  static_cast<Screen&>(s.con) = before;
}

bool ShowPrinterCommandReason(Session& s, const FileError& error, int row) {
  if (dynamic_cast<const PrinterCommandError*>(&error) == nullptr) return false;
  std::string_view first = error.Reason();
  std::string_view second;
  constexpr std::size_t kRow = kScreenCols;
  if (first.size() > kRow) {
    // Broken at the last blank that lets the first row hold its words
    // whole; a word that long (a path, say) is cut at the row's end instead,
    // rather than leave most of the first row empty.
    const std::size_t blank = first.rfind(' ', kRow);
    const bool atBlank = blank != std::string_view::npos && blank >= kRow / 2;
    const std::size_t cut = atBlank ? blank : kRow;
    second = first.substr(atBlank ? cut + 1 : cut);
    first = first.substr(0, cut);
  }
  NoticeRow(s, row, first);
  NoticeRow(s, row + 1, second);
  return true;
}

void ShowFailureNotice(Session& s, const FileError& error, std::string_view extraLine) {
  if (dynamic_cast<const PrinterCommandError*>(&error) != nullptr) {
    // The reason is longer than the one row a notice line has.
    s.con.SetWindow(1, kScreenRows);
    SetPair(s, s.colors.hiliteColor, kLightGrey, kBlack, kLightGrey);
    if (s.colors.hiliteColor == kBlack) s.con.SetColor(kBlack, kLightGrey);
    ShowPrinterCommandReason(s, error, 22);
    ShowNotice(s,
               extraLine.empty() ? std::string_view("The hard copy was not printed.") : extraLine);
    return;
  }
  ShowNotice(s, DescribeFailure(error), extraLine);
}

}  // namespace odovant

#include "ui/notice.h"

#include <string>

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
  SetPair(s, s.colors.hiliteColor, 7, 0, 7);
  if (s.colors.hiliteColor == 0) con.SetColor(0, 7);
  if (!extraLine.empty()) NoticeRow(s, 23, extraLine);
  NoticeRow(s, 24, line);
  con.Locate(25, 1);
  con.Write(std::string(kScreenCols, ' '));
  con.Locate(25, 1);
  con.SetColor(7, s.colors.backColor);
  con.Bell();
  con.LineInput("Press ENTER to continue...", {.questionMark = false, .stayOnLine = true});
}

void ShowFailureNotice(Session& s, const FileError& error, std::string_view extraLine) {
  ShowNotice(s, DescribeFailure(error), extraLine);
}

}  // namespace odovant

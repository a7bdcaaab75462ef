#pragma once

#include <string_view>

#include "base/file_error.h"
#include "ui/session.h"

namespace odovant {

// A failure the user must hear about: a one-line notice naming the file and
// the reason on row 24 (with an optional line above it on row 23), then
// "Press ENTER to continue..." on row 25. Returns after ENTER. The text
// window becomes rows 1 to 25.
// A failed printer command shows its reason instead, over rows 22 and 23,
// with the extra line on row 24.
void ShowFailureNotice(Session& s, const FileError& error, std::string_view extraLine = {});
void ShowNotice(Session& s, std::string_view line, std::string_view extraLine = {});

// Shows what the data files have to tell (TakeFileNotes): a write cut off by
// a crash and rolled back, writes going ahead without a journal. Each is a
// notice as above; afterwards the screen, cursor, colours and window are as
// they were, so the screen under it goes on unchanged. Nothing when there is
// nothing to tell.
void ShowFileNotes(Session& s);

// When the error is a printer command's failure, writes its reason from
// column 1 of `row` on, over two rows at most (broken between words), each
// filled to its end, in the colours in force, and returns true. The text window is not changed, so
// both rows must lie inside it.
bool ShowPrinterCommandReason(Session& s, const FileError& error, int row);

// "Cannot write "Car1File.001": No space left on device".
std::string DescribeFailure(const FileError& error);

}  // namespace odovant

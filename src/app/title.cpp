#include "app/title.h"

#include <initializer_list>
#include <iterator>
#include <string>

#include "base/cp437.h"
#include "ui/idioms.h"

namespace odovant {
namespace {

std::string Glyphs(std::initializer_list<std::uint8_t> codes) {
  std::string text;
  for (const std::uint8_t code : codes) text.push_back(static_cast<char>(code));
  return text;
}

struct GlyphRow {
  int row;
  int col;
  std::string glyphs;
};

// The shaded body of the picture: light, medium, dark shades around five
// full blocks.
const std::string kShadedBody =
    Glyphs({kLightShade, kMediumShade, kMediumShade, kDarkShade, kDarkShade, kFullBlock, kFullBlock,
            kFullBlock, kFullBlock, kFullBlock, kDarkShade, kDarkShade, kMediumShade, kMediumShade,
            kLightShade});
// A post of the picture: a full block between double lines.
const std::string kPost = Glyphs({kDoubleVertical, kFullBlock, kDoubleVertical});

// The picture cells drawn in light grey on the screen background.
const GlyphRow kPictureLight[] = {
    {11, 10, kShadedBody},
    {13, 10, kShadedBody},
    {14, 10, kShadedBody},
    {15, 10, kShadedBody},
    {16, 16, kPost},
    {17, 16, kPost},
    {18, 16, kPost},
    {19, 14,
     Glyphs({kLowerHalfBlock, kFullBlock, kUpperHalfBlock, kUpperHalfBlock, kUpperHalfBlock,
             kFullBlock, kLowerHalfBlock})},
    {20, 13,
     Glyphs({kLowerHalfBlock, kFullBlock, ' ', ' ', ' ', ' ', ' ', kFullBlock, kLowerHalfBlock})},
};

// The picture cells drawn in black on light grey, over and between the
// shaded rows.
const GlyphRow kPictureDark[] = {
    {12, 10, std::string(15, static_cast<char>(kDoubleHorizontal))},
    {14, 16, Glyphs({kSmallSquare, kFullBlock, kSmallSquare})},
};

struct TextRow {
  int row;
  int col;
  const char* text;
};

const TextRow kTextColumn[] = {
    {10, 45, "Includes:"},
    {11, 50, "* Maintenance records"},
    {12, 50, "* Identification records"},
    {13, 50, "* Cost analysis"},
    {14, 50, "* Hard-copy options"},
    {15, 50, "* Maintenance due reminder"},
    {16, 50, "* Easy corrections"},
    {17, 45, "  ______________________________"},
    {18, 45, "  Odovant, version 2.1"},
    {19, 45, "  Service and repair history,"},
    {20, 45, "  costs per mile and hard copy"},
    {21, 45, "  for up to five vehicles."},
};

void PrintRows(Console& con, const GlyphRow* first, const GlyphRow* last) {
  for (const GlyphRow* row = first; row != last; ++row) {
    con.Locate(row->row, row->col);
    con.WriteLine(row->glyphs);
  }
}

}  // namespace

Step ShowTitle(Session& s) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  con.SetWindow(1, kScreenRows);
  con.SetColor(kLightGrey, c.backColor, c.backColor);
  con.Clear();
  DrawBox(con, 8, 72, 3, 7);

  // The black band inside the frame: rows 4 and 6 in black blocks, row 5
  // the title on black.
  con.SetForeground(kBlack);
  for (const int row : {4, 6}) {
    con.Locate(row, 10);
    Repeat(con, kFullBlock, 61);
    con.EndLine();
  }
  SetPair(s, c.hiliteColor, kBlack, kLightGrey, kBlack);
  con.Locate(5, 10);
  con.WriteLine("            ODOVANT Automotive Maintenance File              ");

  con.SetColor(kLightGrey, c.backColor);
  PrintRows(con, std::begin(kPictureLight), std::end(kPictureLight));
  con.SetColor(kBlack, kLightGrey);
  PrintRows(con, std::begin(kPictureDark), std::end(kPictureDark));

  con.SetColor(kLightGrey, c.backColor);
  for (const TextRow& line : kTextColumn) {
    con.Locate(line.row, line.col);
    con.WriteLine(line.text);
  }

  con.Locate(24, 27);
  con.LineInput("  Press ENTER to continue...");
  return Step::kReturnPoint;
}

}  // namespace odovant

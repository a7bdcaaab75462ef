#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace odovant {
namespace {

using testing::RunProgram;
using testing::TempDir;
using testing::TextAt;

constexpr const char* kTitle = "            ODOVANT Automotive Maintenance File              ";

struct Scheme {
  const char* name;
  std::vector<std::string> script;  // up to and including the title's ENTER
  bool writeColorSettings;
  bool writeMonoSettings;
  int backColor;
  int titleFg;
};

// The all-zero set comes from a colour question answered with neither yes
// nor no in a directory without settings.
const Scheme kSchemes[] = {
    {"colour", {""}, true, false, 1, 4},
    {"monochrome", {""}, false, true, 0, 7},
    {"all zero", {"x", ""}, false, false, 0, 0},
};

const Screen& TitleScreen(const testing::ProgramRun& run) {
  const Screen* screen = run.FindSnapshot("ODOVANT Automotive Maintenance File");
  EXPECT_NE(screen, nullptr);
  return screen ? *screen : run.Final();
}

// The picture in glyphs, with the light-on-background rows and the cells
// drawn black on light grey.
const std::string kShaded = "\xB0\xB1\xB1\xB2\xB2\xDB\xDB\xDB\xDB\xDB\xB2\xB2\xB1\xB1\xB0";

struct PictureRow {
  int row;
  int col;
  std::string glyphs;
  bool darkOnGrey;
};

const PictureRow kPicture[] = {
    {11, 10, kShaded, false},
    {12, 10, std::string(15, '\xCD'), true},
    {13, 10, kShaded, false},
    {14, 10, "\xB0\xB1\xB1\xB2\xB2\xDB", false},
    {14, 16, "\xFE\xDB\xFE", true},
    {14, 19, "\xDB\xB2\xB2\xB1\xB1\xB0", false},
    {15, 10, kShaded, false},
    {16, 16, "\xBA\xDB\xBA", false},
    {17, 16, "\xBA\xDB\xBA", false},
    {18, 16, "\xBA\xDB\xBA", false},
    {19, 14, "\xDC\xDB\xDF\xDF\xDF\xDB\xDC", false},
    {20, 13, "\xDC\xDB     \xDB\xDC", false},
};

TEST(TitleScreen, DrawsBandPictureAndTextInEachColourScheme) {
  for (const Scheme& scheme : kSchemes) {
    SCOPED_TRACE(scheme.name);
    TempDir dir;
    if (scheme.writeColorSettings) testing::WriteColorSettings();
    if (scheme.writeMonoSettings) testing::WriteMonochromeSettings();
    const auto run = RunProgram(scheme.script);
    const Screen& screen = TitleScreen(run);
    const int back = scheme.backColor;

    // The frame around the band.
    EXPECT_EQ(screen.At(3, 8).glyph, 201);
    EXPECT_EQ(screen.At(7, 72).glyph, 188);
    EXPECT_EQ(screen.At(5, 8).glyph, 186);
    EXPECT_EQ(screen.At(5, 72).glyph, 186);

    // Rows 4 to 6, columns 10 to 70 show black: black blocks above and below,
    // the title on black between.
    for (const int row : {4, 6}) {
      for (int col = 10; col <= 70; ++col) {
        const Cell& cell = screen.At(row, col);
        EXPECT_TRUE(cell.glyph == 219 && cell.fg == 0) << row << "," << col;
      }
    }
    EXPECT_EQ(TextAt(screen, 5, 10, 61), kTitle);
    for (int col = 10; col <= 70; ++col) {
      EXPECT_EQ(screen.At(5, col).bg, 0) << col;
      EXPECT_EQ(screen.At(5, col).fg, scheme.titleFg) << col;
    }
    // Between frame and band: blank on the screen background.
    for (int row = 4; row <= 6; ++row) {
      for (const int col : {9, 71}) {
        EXPECT_EQ(screen.At(row, col), (Cell{' ', 7, static_cast<std::uint8_t>(back)}))
            << row << "," << col;
      }
    }

    for (const PictureRow& part : kPicture) {
      for (std::size_t i = 0; i < part.glyphs.size(); ++i) {
        const int col = part.col + static_cast<int>(i);
        const Cell& cell = screen.At(part.row, col);
        SCOPED_TRACE(std::to_string(part.row) + "," + std::to_string(col));
        EXPECT_EQ(cell.glyph, static_cast<std::uint8_t>(part.glyphs[i]));
        EXPECT_EQ(cell.fg, part.darkOnGrey ? 0 : 7);
        EXPECT_EQ(cell.bg, part.darkOnGrey ? 7 : back);
      }
    }
    // Nothing of the picture reaches past column 24.
    for (int row = 10; row <= 21; ++row) {
      EXPECT_EQ(TextAt(screen, row, 25, 20), std::string(20, ' ')) << row;
    }

    EXPECT_EQ(TextAt(screen, 10, 45, 36), "Includes:" + std::string(27, ' '));
    const char* features[] = {
        "* Maintenance records", "* Identification records",   "* Cost analysis",
        "* Hard-copy options",   "* Maintenance due reminder", "* Easy corrections"};
    for (int i = 0; i < 6; ++i) {
      const std::string expected = features[i];
      EXPECT_EQ(TextAt(screen, 11 + i, 45, 36),
                "     " + expected + std::string(31 - expected.size(), ' '));
    }
    EXPECT_EQ(TextAt(screen, 17, 45, 36), "  " + std::string(30, '_') + "    ");
    EXPECT_EQ(TextAt(screen, 18, 45, 36), "  Odovant, version 2.1" + std::string(14, ' '));
    for (int row = 19; row <= 21; ++row) {
      // A credit line: two blanks, then text, within 31 columns.
      EXPECT_EQ(TextAt(screen, row, 45, 2), "  ") << row;
      EXPECT_NE(screen.At(row, 47).glyph, ' ') << row;
      EXPECT_EQ(TextAt(screen, row, 76, 5), "     ") << row;
      for (int col = 45; col <= 80; ++col) {
        EXPECT_EQ(screen.At(row, col).fg, 7);
        EXPECT_EQ(screen.At(row, col).bg, back);
      }
    }

    EXPECT_EQ(TextAt(screen, 24, 1, 80),
              std::string(26, ' ') + "  Press ENTER to continue..." + std::string(26, ' '));
    EXPECT_EQ(screen.CursorRow(), 24);
    EXPECT_EQ(screen.CursorCol(), 55);
    EXPECT_EQ(screen.Border(), back);
  }
}

TEST(TitleScreen, AnyAnswerGoesOnToTheMenu) {
  for (const std::string answer : {"", "x", "7"}) {
    SCOPED_TRACE(answer);
    TempDir dir;
    testing::WriteColorSettings();
    const auto run = RunProgram({answer});
    ASSERT_EQ(run.Snapshots().size(), 2u);
    EXPECT_EQ(TextAt(run.Snapshots()[1], 5, 10, 34), "         FUNCTION CHOICE          ");
  }
}

}  // namespace
}  // namespace odovant

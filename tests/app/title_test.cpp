/*
 * Compares the title screen cell by cell with drawn pictures, in colour, in monochrome and with an
 * all-zero colour set. Glyphs, foregrounds and backgrounds are separate pictures of the same
 * region, one letter or character to a cell. The glyph pictures hold for every scheme, while the
 * colour pictures carry two placeholders that are filled in from the scheme before the comparison.
 * A last test checks that whatever is typed at the title leads to the menu.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace odovant {
namespace {

using testing::ColorPicture;
using testing::Picture;
using testing::Plane;
using testing::Region;
using testing::RunProgram;
using testing::TempDir;
using testing::TextAt;

// One way to reach the title: the settings to write beforehand, the answers to give, and the
// colours then expected.
struct Scheme {
  const char* name;
  std::vector<std::string> script;  // up to and including the title's ENTER
  // At most one of the two flags is set. With neither there is no settings file, so the script has
  // to answer the colour question before the title's ENTER.
  bool writeColorSettings;
  bool writeMonoSettings;
  // The number compared with the screen's border. The letter below stands for the same colour in
  // the pictures, as 1 and 'b' do for blue.
  int backColor;
  char back;   // the background's letter in a ColorPicture
  char title;  // the title's
};

// The all-zero set comes from a colour question answered with neither yes
// nor no in a directory without settings.
const Scheme kSchemes[] = {
    {"colour", {""}, true, false, 1, 'b', 'r'},
    {"monochrome", {""}, false, true, 0, 'k', 'w'},
    {"all zero", {"x", ""}, false, false, 0, 'k', 'k'},
};

// A missing title is recorded as a failure, and the final screen stands in for it, so that the
// caller's comparisons go on without a null pointer.
const Screen& TitleScreen(const testing::ProgramRun& run) {
  const Screen* screen = run.FindSnapshot("ODOVANT Automotive Maintenance File");
  EXPECT_NE(screen, nullptr);
  return screen ? *screen : run.Final();
}

// A colour picture with @ standing for the scheme's background and # for its
// title colour.
std::string InScheme(std::string picture, const Scheme& scheme) {
  // Works on its own copy and leaves other letters alone. In the colour scheme "ww##" becomes
  // "wwrr" and "@@kk" becomes "bbkk"; w and k are the same in every scheme.
  for (char& letter : picture) {
    if (letter == '@') letter = scheme.back;
    if (letter == '#') letter = scheme.title;
  }
  return picture;
}

// The frame and the black band in it (rows 4 and 6 black blocks, the title
// on black between, blanks between frame and band).
constexpr Region kBand{3, 8, 7, 72};
// 65 characters a row, for columns 8 to 72. Columns 9 and 71 are the blanks between frame and
// band.
const char* const kBandPicture =
    "╔═══════════════════════════════════════════════════════════════╗\n"
    "║ █████████████████████████████████████████████████████████████ ║\n"
    "║             ODOVANT Automotive Maintenance File               ║\n"
    "║ █████████████████████████████████████████████████████████████ ║\n"
    "╚═══════════════════════════════════════════════════════════════╝\n";
// In the all-zero scheme # becomes k, and the title is black on black. Its text then shows in the
// glyph picture but not in the colours.
const char* const kBandForegrounds =
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww\n"
    "wwkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkww\n"
    "ww#############################################################ww\n"
    "wwkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkww\n"
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww\n";
// The band's outer rows keep the scheme's background, since a full block is painted in the
// foreground colour alone. Just the title's row has a black background.
const char* const kBandBackgrounds =
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
    "@@kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk@@\n"
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n";

// The picture: shaded rows and posts in light grey on the background, the
// double line and the squares black on light grey; nothing of it reaches
// past column 24.
constexpr Region kPictureSide{10, 1, 21, 44};
// Rows 10 to 21. The region runs on to column 44, next to the text column, so that a stray glyph
// between the two is noticed.
const char* const kPicture =
    "                                            \n"
    "         ░▒▒▓▓█████▓▓▒▒░                    \n"
    "         ═══════════════                    \n"
    "         ░▒▒▓▓█████▓▓▒▒░                    \n"
    "         ░▒▒▓▓█■█■█▓▓▒▒░                    \n"
    "         ░▒▒▓▓█████▓▓▒▒░                    \n"
    "               ║█║                          \n"
    "               ║█║                          \n"
    "               ║█║                          \n"
    "             ▄█▀▀▀█▄                        \n"
    "            ▄█     █▄                       \n"
    "                                            \n";
// The k cells are the double line on row 12, columns 10 to 24, and columns 16 to 18 on row 14. The
// full block between the two squares is black as well.
const char* const kPictureForegrounds =
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww\n"
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww\n"
    "wwwwwwwwwkkkkkkkkkkkkkkkwwwwwwwwwwwwwwwwwwww\n"
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww\n"
    "wwwwwwwwwwwwwwwkkkwwwwwwwwwwwwwwwwwwwwwwwwww\n"
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww\n"
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww\n"
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww\n"
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww\n"
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww\n"
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww\n"
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww\n";
// The w cells lie exactly where the foregrounds have k, which gives black on light grey. Change
// the two pictures together.
const char* const kPictureBackgrounds =
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
    "@@@@@@@@@wwwwwwwwwwwwwww@@@@@@@@@@@@@@@@@@@@\n"
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
    "@@@@@@@@@@@@@@@www@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n";

// The text column: the features and the version; the credit lines below
// them are checked by their layout alone.
constexpr Region kTextColumn{10, 45, 18, 80};
// Rows are padded to the region's 36 columns, so the blanks after the text are checked too.
const char* const kText =
    "Includes:                           \n"
    "     * Maintenance records          \n"
    "     * Identification records       \n"
    "     * Cost analysis                \n"
    "     * Hard-copy options            \n"
    "     * Maintenance due reminder     \n"
    "     * Easy corrections             \n"
    "  ______________________________    \n"
    "  Odovant, version 2.1              \n";

TEST(TitleScreen, DrawsBandPictureAndTextInEachColourScheme) {
  for (const Scheme& scheme : kSchemes) {
    SCOPED_TRACE(scheme.name);
    // A new directory for each scheme, made before the settings are written. Settings left from
    // another scheme would keep the all-zero case from being asked its question.
    TempDir dir;
    if (scheme.writeColorSettings) testing::WriteColorSettings();
    if (scheme.writeMonoSettings) testing::WriteMonochromeSettings();
    const auto run = RunProgram(scheme.script);
    const Screen& screen = TitleScreen(run);

    EXPECT_EQ(Picture(screen, kBand), kBandPicture);
    EXPECT_EQ(ColorPicture(screen, kBand, Plane::kForeground), InScheme(kBandForegrounds, scheme));
    EXPECT_EQ(ColorPicture(screen, kBand, Plane::kBackground), InScheme(kBandBackgrounds, scheme));

    EXPECT_EQ(Picture(screen, kPictureSide), kPicture);
    EXPECT_EQ(ColorPicture(screen, kPictureSide, Plane::kForeground),
              InScheme(kPictureForegrounds, scheme));
    EXPECT_EQ(ColorPicture(screen, kPictureSide, Plane::kBackground),
              InScheme(kPictureBackgrounds, scheme));

    EXPECT_EQ(Picture(screen, kTextColumn), kText);
    for (int row = 19; row <= 21; ++row) {
      // A credit line: two blanks, then text, within 31 columns.
      EXPECT_EQ(TextAt(screen, row, 45, 2), "  ") << row;
      EXPECT_NE(screen.At(row, 47).glyph, ' ') << row;
      EXPECT_EQ(TextAt(screen, row, 76, 5), "     ") << row;
    }
    // The whole column, credits included, light grey on the background.
    const Region column{10, 45, 21, 80};
    // Columns 45 to 80 make 36 cells. Blanks are compared as well, because they carry colours too.
    const std::string grey(36, 'w');
    const std::string back(36, scheme.back);
    std::string greyRows;
    std::string backRows;
    for (int row = 10; row <= 21; ++row) {
      greyRows += grey + "\n";
      backRows += back + "\n";
    }
    EXPECT_EQ(ColorPicture(screen, column, Plane::kForeground), greyRows);
    EXPECT_EQ(ColorPicture(screen, column, Plane::kBackground), backRows);

    // Nothing on the title screen blinks.
    std::string steady;
    // A dot is a cell that does not blink, so the expected plane is dots over the full screen.
    for (int row = 1; row <= kScreenRows; ++row) steady += std::string(kScreenCols, '.') + "\n";
    EXPECT_EQ(ColorPicture(screen, {1, 1, kScreenRows, kScreenCols}, Plane::kBlink), steady);

    EXPECT_EQ(TextAt(screen, 24, 1, 80),
              std::string(26, ' ') + "  Press ENTER to continue..." + std::string(26, ' '));
    EXPECT_EQ(screen.CursorRow(), 24);
    // 26 blanks and the 28 characters of the prompt, its two leading blanks included, end at
    // column 54.
    EXPECT_EQ(screen.CursorCol(), 55);
    // The border takes the scheme's background colour: 1 in colour, 0 in the other two.
    EXPECT_EQ(screen.Border(), scheme.backColor);
  }
}

TEST(TitleScreen, AnyAnswerGoesOnToTheMenu) {
  for (const std::string answer : {"", "x", "7"}) {
    SCOPED_TRACE(answer);
    TempDir dir;
    testing::WriteColorSettings();
    const auto run = RunProgram({answer});
    // The title uses up its one answer, and the second snapshot is the menu waiting for the next.
    // A "7" typed at the title is therefore not taken as the menu's choice to leave.
    ASSERT_EQ(run.Snapshots().size(), 2u);
    EXPECT_EQ(TextAt(run.Snapshots()[1], 5, 10, 34), "         FUNCTION CHOICE          ");
  }
}

}  // namespace
}  // namespace odovant

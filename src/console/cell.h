#pragma once

#include <array>
#include <cstdint>

namespace odovant {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

// The sixteen colours in the CGA order. A background takes the first eight
// only.
constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kGreen = 2;
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kMagenta = 5;
constexpr int kBrown = 6;
constexpr int kLightGrey = 7;
constexpr int kDarkGrey = 8;
constexpr int kLightBlue = 9;
constexpr int kLightGreen = 10;
constexpr int kLightCyan = 11;
constexpr int kLightRed = 12;
constexpr int kLightMagenta = 13;
constexpr int kYellow = 14;
constexpr int kWhite = 15;

// Foreground values 16 to 31 are the colours 0 to 15 blinking.
constexpr int kBlink = 16;

// One character cell of the text screen: a code page 437 glyph, a foreground
// colour 0-15 (plus kBlink when blinking) and a background colour 0-7.
struct Cell {
  std::uint8_t glyph = ' ';
  std::uint8_t fg = kLightGrey;
  std::uint8_t bg = kBlack;

  bool Blinking() const { return (fg & kBlink) != 0; }
  int Color() const { return fg & 15; }
  friend bool operator==(const Cell&, const Cell&) = default;
};

using CellGrid = std::array<Cell, kScreenRows * kScreenCols>;

}  // namespace odovant

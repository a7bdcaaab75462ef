#pragma once

#include <array>
#include <cstdint>

namespace odovant {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

// Foreground values 16 to 31 are the colours 0 to 15 blinking.
constexpr int kBlink = 16;

// One character cell of the text screen: a code page 437 glyph, a foreground
// colour 0-15 (plus kBlink when blinking) and a background colour 0-7, all in
// the CGA colour order (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 light grey, 8-15 their bright forms).
struct Cell {
  std::uint8_t glyph = ' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;

  bool Blinking() const { return (fg & kBlink) != 0; }
  int Colour() const { return fg & 15; }
  friend bool operator==(const Cell&, const Cell&) = default;
};

using CellGrid = std::array<Cell, kScreenRows * kScreenCols>;

}  // namespace odovant

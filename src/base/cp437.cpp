/*
 * Converts text between code page 437 and UTF-8 in both directions, from one glyph table. Going to
 * UTF-8 is a plain index into the table and cannot fail; going back decodes one sequence at a time
 * and looks the character up in a reverse map made from the same table. Runs of printable ASCII,
 * equal in both encodings, skip the table and are copied whole. The strict conversion stops at the
 * first failure, while the lenient one puts a question mark and goes on.
 */
#include "base/cp437.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace odovant {
namespace {

// Code page 437 as drawn on a PC text screen. Code 0 is drawn as a blank.
// clang-format off
constexpr std::array<std::string_view, 256> kGlyphs = {
    " ",  "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶",  "§",  "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ",  "!",  "\"", "#",  "$",  "%",  "&",  "'",  "(",  ")",  "*",  "+",  ",",  "-",  ".",  "/",
    "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  ":",  ";",  "<",  "=",  ">",  "?",
    "@",  "A",  "B",  "C",  "D",  "E",  "F",  "G",  "H",  "I",  "J",  "K",  "L",  "M",  "N",  "O",
    "P",  "Q",  "R",  "S",  "T",  "U",  "V",  "W",  "X",  "Y",  "Z",  "[",  "\\", "]",  "^",  "_",
    "`",  "a",  "b",  "c",  "d",  "e",  "f",  "g",  "h",  "i",  "j",  "k",  "l",  "m",  "n",  "o",
    "p",  "q",  "r",  "s",  "t",  "u",  "v",  "w",  "x",  "y",  "z",  "{",  "|",  "}",  "~",  "⌂",
    "Ç",  "ü",  "é",  "â",  "ä",  "à",  "å",  "ç",  "ê",  "ë",  "è",  "ï",  "î",  "ì",  "Ä",  "Å",
    "É",  "æ",  "Æ",  "ô",  "ö",  "ò",  "û",  "ù",  "ÿ",  "Ö",  "Ü",  "¢",  "£",  "¥",  "₧", "ƒ",
    "á",  "í",  "ó",  "ú",  "ñ",  "Ñ",  "ª",  "º",  "¿",  "⌐", "¬",  "½",  "¼",  "¡",  "«",  "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α",  "ß",  "Γ",  "π",  "Σ",  "σ",  "µ",  "τ",  "Φ",  "Θ",  "Ω",  "δ",  "∞", "φ",  "ε",  "∩",
    "≡", "±",  "≥", "≤", "⌠", "⌡", "÷",  "≈", "°",  "∙", "·",  "√", "ⁿ", "²",  "■", "\xC2\xA0",
};
// clang-format on

// Decodes one UTF-8 sequence at the start of text; returns its length, or 0
// when the bytes there are not a well-formed, shortest-form sequence.
std::size_t DecodeUtf8(std::string_view text, char32_t& cp) {
  // cp is written only on success; a result of 0 leaves it as it was.
  if (text.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(text[0]);
  std::size_t len = 0;
  char32_t value = 0;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    value = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    value = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    value = b0 & 0x07;
  } else {
    return 0;
  }
  if (text.size() < len) return 0;
  // Each further byte must have the form 10xxxxxx and adds six bits. For E2 96 88 the value goes
  // from 0x2 to 0x96 to 0x2588, the full block.
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  // Indexed by length, so the first two entries only fill places. C0 80 decodes to 0, which is
  // below 0x80 and is refused as an overlong form; surrogates and values above 0x10FFFF are
  // refused as well.
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[len] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  cp = value;
  return len;
}

const std::unordered_map<char32_t, std::uint8_t>& ReverseTable() {
  // Made on the first call and never freed, so it can still be used while other static objects are
  // destroyed at exit.
  static const auto* table = [] {
    auto* map = new std::unordered_map<char32_t, std::uint8_t>();
    // Starts at 1 because code 0 is drawn as a blank too and emplace keeps the first entry: from 0
    // on, the space would map to code 0.
    for (int code = 1; code < 256; ++code) {
      char32_t cp = 0;
      if (DecodeUtf8(kGlyphs[code], cp) == kGlyphs[code].size()) map->emplace(cp, code);
    }
    return map;
  }();
  return *table;
}

}  // namespace

std::string_view GlyphUtf8(std::uint8_t code) {
  return kGlyphs[code];
}

std::optional<std::uint8_t> Cp437FromCodePoint(char32_t cp) {
  // 127 is left out of the shortcut: code 127 is the house picture, so the control character
  // U+007F finds no entry and has no code.
  if (cp >= 32 && cp < 127) return static_cast<std::uint8_t>(cp);
  const auto& table = ReverseTable();
  const auto it = table.find(cp);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// Whether eight bytes are all printable ASCII (0x20 to 0x7E).
bool AllPrintable(std::uint64_t bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  // 0x1F - 0x20 wraps to 0xFF and sets the high bit, while 0x20 gives 0. A borrow can also mark
  // the byte above a failing one, so the result tells only whether some byte fails, not which; the
  // callers find the place byte by byte.
  const std::uint64_t below = (bytes - 0x20 * kOnes) & ~bytes;  // a high bit where < 0x20
  const std::uint64_t del = bytes ^ (0x7F * kOnes);
  const std::uint64_t isDel = (del - kOnes) & ~del;  // a high bit where == 0x7F
  return ((bytes | below | isDel) & kHighs) == 0;
}

void AppendCp437AsUtf8(std::string_view cp437, std::string& out) {
  std::size_t i = 0;
  while (i < cp437.size()) {
    // Printable ASCII is the same in both: copied a run at a time, found
    // eight bytes at a time.
    std::size_t end = i;
    // On a failing group the byte loop below finds the exact end. It also stops at bytes from 0x80
    // up, whether char is signed or not.
    while (end + 8 <= cp437.size()) {
      std::uint64_t bytes = 0;
      std::memcpy(&bytes, cp437.data() + end, sizeof bytes);
      if (!AllPrintable(bytes)) break;
      end += 8;
    }
    while (end < cp437.size() && cp437[end] >= ' ' && cp437[end] < '\x7F') ++end;
    out.append(cp437.substr(i, end - i));
    if (end == cp437.size()) break;
    // The cast keeps the index from being negative where char is signed. With "A", 0xDB, "B" the
    // output is one byte, three for the block, then one.
    out.append(kGlyphs[static_cast<unsigned char>(cp437[end])]);
    i = end + 1;
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  AppendCp437AsUtf8(cp437, out);
  return out;
}

namespace {

// The length of the run of printable ASCII (0x20 to 0x7E) at the start of
// text, found eight bytes at a time.
std::size_t PrintableRun(std::string_view text) {
  std::size_t end = 0;
  while (end + 8 <= text.size()) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, text.data() + end, sizeof bytes);
    if (!AllPrintable(bytes)) break;
    end += 8;
  }
  while (end < text.size() && text[end] >= ' ' && text[end] < '\x7F') ++end;
  return end;
}

}  // namespace

// Text converted before a failure stays in out, so a caller that wants all or nothing has to
// discard it. A line feed counts as a character without a glyph, so line ends must be split off
// beforehand.
std::optional<Cp437Failure> AppendUtf8AsCp437(std::string_view utf8, std::string& out) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t run = PrintableRun(utf8.substr(i));
    out.append(utf8.substr(i, run));
    i += run;
    if (i == utf8.size()) break;
    char32_t cp = 0;
    const std::size_t len = DecodeUtf8(utf8.substr(i), cp);
    if (len == 0) return Cp437Failure{Cp437Failure::Kind::kMalformed, i, 0};
    const auto code = Cp437FromCodePoint(cp);
    if (!code) return Cp437Failure{Cp437Failure::Kind::kNoGlyph, i, cp};
    out.push_back(static_cast<char>(*code));
    i += len;
  }
  return std::nullopt;
}

std::optional<std::size_t> FindMalformedUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Every byte below 0x80 stands alone.
    while (i + 8 <= text.size()) {
      std::uint64_t bytes = 0;
      std::memcpy(&bytes, text.data() + i, sizeof bytes);
      // Only the high bits matter here: control characters and NUL are well-formed UTF-8 and pass.
      if ((bytes & 0x8080808080808080u) != 0) break;
      i += 8;
    }
    if (i == text.size()) break;
    // Steps over the ASCII bytes ahead of a longer sequence, or the last few of the text.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t len = DecodeUtf8(text.substr(i), cp);
    if (len == 0) return i;
    i += len;
  }
  return std::nullopt;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    char32_t cp = 0;
    std::size_t len = DecodeUtf8(utf8, cp);
    if (len == 0) {
      out.push_back('?');
      utf8.remove_prefix(1);
      continue;
    }
    const auto code = Cp437FromCodePoint(cp);
    out.push_back(code ? static_cast<char>(*code) : '?');
    utf8.remove_prefix(len);
  }
  return out;
}

}  // namespace odovant

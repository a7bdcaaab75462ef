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
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[len] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  cp = value;
  return len;
}

const std::unordered_map<char32_t, std::uint8_t>& ReverseTable() {
  static const auto* table = [] {
    auto* map = new std::unordered_map<char32_t, std::uint8_t>();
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
    while (end + 8 <= cp437.size()) {
      std::uint64_t bytes = 0;
      std::memcpy(&bytes, cp437.data() + end, sizeof bytes);
      if (!AllPrintable(bytes)) break;
      end += 8;
    }
    while (end < cp437.size() && cp437[end] >= ' ' && cp437[end] < '\x7F') ++end;
    out.append(cp437.substr(i, end - i));
    if (end == cp437.size()) break;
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
      if ((bytes & 0x8080808080808080u) != 0) break;
      i += 8;
    }
    if (i == text.size()) break;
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

namespace odovant {
namespace {

// The Latin-9 letters that replaced eight Latin-1 signs, by their byte.
constexpr std::pair<std::uint8_t, char32_t> kLatin9Letters[] = {
    {0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
    {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178},
};

char32_t EightBitCodePoint(Charset set, std::uint8_t byte) {
  if (set == Charset::kLatin9) {
    for (const auto& [letterByte, cp] : kLatin9Letters) {
      if (letterByte == byte) return cp;
    }
  }
  return byte;
}

// The byte of a character in a Latin set, if the set has it.
std::optional<std::uint8_t> LatinByte(Charset set, char32_t cp) {
  if (set != Charset::kLatin1 && set != Charset::kLatin9) return std::nullopt;
  if (set == Charset::kLatin9) {
    for (const auto& [byte, letter] : kLatin9Letters) {
      if (letter == cp) return byte;
      if (byte == cp) return std::nullopt;  // a sign Latin-9 gave up
    }
  }
  if (cp >= 0xA0 && cp <= 0xFF) return static_cast<std::uint8_t>(cp);
  return std::nullopt;
}

// Box lines 179 to 218 in the DEC line-drawing set: j k l m are the corners
// (lower right, upper right, upper left, lower left), t u v w the tees
// (pointing right, left, up, down), n the cross, q and x the lines.
constexpr std::string_view kDecBoxes = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
static_assert(kDecBoxes.size() == 218 - 179 + 1);

// The DEC line-drawing character of a glyph, or 0.
char DecLineDrawing(std::uint8_t code) {
  if (code >= 179 && code <= 218) return kDecBoxes[code - 179];
  if ((code >= 176 && code <= 178) || (code >= 219 && code <= 223)) return 'a';  // the shade
  switch (code) {
    case 4:  // diamond
      return '`';
    case 7:  // bullet
    case 249:
    case 250:
      return '~';  // centred dot
    case 28:       // right angle
      return 'm';
    case 156:  // pound
      return '}';
    case 227:  // pi
      return '{';
    case 241:  // plus-minus
      return 'g';
    case 242:  // greater or equal
      return 'z';
    case 243:  // less or equal
      return 'y';
    case 248:  // degree
      return 'f';
    default:
      return 0;
  }
}

// One ASCII character for each glyph outside printable ASCII, for what no
// set has: codes 0-31, 127, 128-175 and 224-255.
constexpr std::string_view kStandInLow = " oo****o#o#oo***><|!PS-|^v><L-^v";
constexpr std::string_view kStandInAccented = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--//!<>";
constexpr std::string_view kStandInHigh = "aBGnEsutFOOd8fen=+><()/~o..vn2# ";
static_assert(kStandInLow.size() == 32 && kStandInAccented.size() == 48 &&
              kStandInHigh.size() == 32);

char StandIn(std::uint8_t code) {
  if (code < 32) return kStandInLow[code];
  if (code == 127) return '^';  // house
  if (code >= 128 && code < 176) return kStandInAccented[code - 128];
  if (code >= 224) return kStandInHigh[code - 224];
  return '#';
}

char32_t GlyphCodePoint(std::uint8_t code) {
  char32_t cp = ' ';
  DecodeUtf8(kGlyphs[code], cp);
  return cp;
}

std::array<EightBitGlyph, 256> MakeEightBitTable(Charset set) {
  std::array<EightBitGlyph, 256> table{};
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    if (c == 0 || (c >= ' ' && c < 0x7F)) {
      table[c] = {static_cast<char>(c == 0 ? ' ' : c), false};
    } else if (const auto byte = LatinByte(set, GlyphCodePoint(c))) {
      table[c] = {static_cast<char>(*byte), false};
    } else if (const char dec = DecLineDrawing(c)) {
      table[c] = {dec, true};
    } else {
      table[c] = {StandIn(c), false};
    }
  }
  return table;
}

}  // namespace

EightBitGlyph EightBitGlyphOf(Charset set, std::uint8_t code) {
  static const auto kLatin1 = MakeEightBitTable(Charset::kLatin1);
  static const auto kLatin9 = MakeEightBitTable(Charset::kLatin9);
  static const auto kAscii = MakeEightBitTable(Charset::kAscii);
  switch (set) {
    case Charset::kLatin1:
      return kLatin1[code];
    case Charset::kLatin9:
      return kLatin9[code];
    default:
      return kAscii[code];
  }
}

std::optional<std::uint8_t> Cp437FromEightBit(Charset set, std::uint8_t byte) {
  if (byte >= ' ' && byte < 0x7F) return byte;
  if (byte < 0xA0) return std::nullopt;  // C0 and C1 controls, DEL
  // A letter of a set without a table: the same byte is another letter in
  // ISO-8859-1, so reading it as one would store the wrong character.
  if (set == Charset::kOther) return std::nullopt;
  return Cp437FromCodePoint(EightBitCodePoint(set, byte));
}

}  // namespace odovant

#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/cp437.h"
#include "data/encoding.h"

namespace odovant {

// A stored text as it leaves the program: code page 437 to UTF-8, less the
// blanks that pad it on the side its writer pads (trailing blanks for a
// left-justified field, leading blanks for a right-justified one). A zero
// byte, which only a never-written place holds, goes out as the blank the
// screens show for it, and counts as padding where it stands at that side.
void AppendFieldText(std::string_view stored, Justify justify, std::string& out);
std::string FieldText(std::string_view stored, Justify justify);

// The stored name of a vehicle as the commands show it: UTF-8, less the
// trailing blanks.
std::string DisplayName(std::string_view storedName);

// A text coming in for a field of the given width: UTF-8 to code page 437,
// its blanks on the padding side dropped (they would only be padding).
struct IncomingText {
  std::string cp437;
  std::optional<Cp437Failure> failure;  // no code page 437 form (offset in the text as given)
  bool tooLong = false;                 // longer than the field
};
IncomingText ReadFieldText(std::string_view utf8, std::size_t width, Justify justify);
// The same into `into`, whose room is used again.
void ReadFieldText(std::string_view utf8, std::size_t width, Justify justify, IncomingText& into);
// The usual case of the above without a copy: the text less its blanks on
// the padding side when it is printable ASCII alone (the same bytes in both
// encodings) and fits the width; nothing otherwise.
std::optional<std::string_view> PlainFieldText(std::string_view utf8, std::size_t width,
                                               Justify justify);
// The same for a text already known to be printable ASCII: its blanks on
// the padding side dropped, where it then fits the width.
std::optional<std::string_view> FittedFieldText(std::string_view text, std::size_t width,
                                                Justify justify);

// What the bytes of a stored field of at most 64 bytes are, a bit a byte
// (bit i for byte i), for the long outputs' fast paths: a field whose text
// is printable ASCII with nothing to quote or escape is copied as it is.
struct FieldScan {
  std::uint64_t text = 0;  // not padding (a blank or a zero byte)
  // Outside printable ASCII (below 0x20, or 0x7F and above), a quote, and
  // for HTML also '&', '<', '>' and '\''.
  std::uint64_t odd = 0;
  std::uint64_t comma = 0;  // for CSV

  // Bits first to last (first <= last < 64).
  static std::uint64_t Span(int first, int last) {
    const std::uint64_t upTo = last == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << last) - 1;
    return upTo & ~((std::uint64_t{1} << first) - 1);
  }
  int First() const { return std::countr_zero(text); }  // text != 0
  int Last() const { return 63 - std::countl_zero(text); }
};

enum class FieldUse { kHtml, kCsv };

// `field` has 64 bytes to read, whatever its width; the bytes from `width`
// on count for nothing.
template <FieldUse use>
inline FieldScan ScanField(const char* field, std::size_t width) {
  FieldScan scan;
#if defined(__SSE2__)
  const auto is = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
  std::uint64_t pad = 0;
  for (std::size_t chunk = 0; chunk * 16 < width; ++chunk) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + 16 * chunk));
    const auto bits = [&](__m128i found) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(found)))
             << (16 * chunk);
    };
    // Signed: from 0x80 the bytes are below 0x20 too.
    __m128i odd = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)), is(bytes, 0x7F));
    odd = _mm_or_si128(odd, is(bytes, '"'));
    if constexpr (use == FieldUse::kHtml) {
      odd = _mm_or_si128(odd, _mm_or_si128(_mm_or_si128(is(bytes, '&'), is(bytes, '<')),
                                           _mm_or_si128(is(bytes, '>'), is(bytes, '\''))));
    } else {
      scan.comma |= bits(is(bytes, ','));
    }
    pad |= bits(_mm_or_si128(is(bytes, ' '), is(bytes, '\0')));
    scan.odd |= bits(odd);
  }
  scan.text = ~pad;
#else
  for (std::size_t i = 0; i < width; ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (c != ' ' && c != 0) scan.text |= bit;
    bool odd = c < 0x20 || c >= 0x7F || c == '"';
    if (use == FieldUse::kHtml) odd = odd || c == '&' || c == '<' || c == '>' || c == '\'';
    if (odd) scan.odd |= bit;
    if (use == FieldUse::kCsv && c == ',') scan.comma |= bit;
  }
#endif
  const std::uint64_t inField = width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
  scan.text &= inField;
  scan.odd &= inField;
  scan.comma &= inField;
  return scan;
}

}  // namespace odovant

/*
 * Converts numbers and text to and from fixed-width stored fields, low byte first for the numbers.
 * Encoding clamps or wraps values that do not fit instead of reporting an error.
 */
#include "data/encoding.h"

#include <bit>
#include <cmath>
#include <limits>

namespace odovant {

// The sign takes the top bit of bytes[2], where the implied leading 1 would be. Bytes 00 00 20 84
// (hex) have exponent 132 and fraction 0x200000: 1.25 * 2^3 = 10.
float DecodeMbf(const std::uint8_t* bytes) {
  const int exponent = bytes[3];
  if (exponent == 0) return 0.0f;
  const bool negative = (bytes[2] & 0x80) != 0;
  const std::uint32_t fraction =
      (static_cast<std::uint32_t>(bytes[2] & 0x7F) << 16) | (bytes[1] << 8) | bytes[0];
  // 1.f * 2^(e - 129) is a normal float with the biased exponent e - 2 for
  // every e from 3 up: the bits are put together directly.
  if (exponent >= 3) {
    return std::bit_cast<float>((negative ? 0x8000'0000u : 0u) |
                                (static_cast<std::uint32_t>(exponent - 2) << 23) | fraction);
  }
  // (2^23 + f) * 2^(e - 152) is exact in double; every value fits a float,
  // the smallest exponents as subnormals.
  const double magnitude = std::ldexp(static_cast<double>((1u << 23) | fraction), exponent - 152);
  return static_cast<float>(negative ? -magnitude : magnitude);
}

MbfBytes EncodeMbf(float value) {
  // Tested first, since a NaN would otherwise pass the range check below and become the largest
  // value.
  if (std::isnan(value)) return {0, 0, 0, 0};
  const bool negative = std::signbit(value);
  float magnitude = std::fabs(value);
  if (magnitude < 0x1p-126f) return {0, 0, 0, 0};
  // The exponent byte is biased + 2 and must not exceed 255, so infinity and anything from 2^127
  // up become the largest float below 2^127, keeping their sign.
  if (!(magnitude < 0x1p127f)) magnitude = std::nextafter(0x1p127f, 0.0f);
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const std::uint32_t fraction = bits & 0x7FFFFF;
  const std::uint32_t biased = (bits >> 23) & 0xFF;
  return {static_cast<std::uint8_t>(fraction & 0xFF),
          static_cast<std::uint8_t>((fraction >> 8) & 0xFF),
          static_cast<std::uint8_t>(((fraction >> 16) & 0x7F) | (negative ? 0x80 : 0)),
          static_cast<std::uint8_t>(biased + 2)};
}

// Bytes FF FF (hex) read as 65535 and become -1.
int DecodeInt16(const std::uint8_t* bytes) {
  const int value = bytes[0] | (bytes[1] << 8);
  return value >= 32768 ? value - 65536 : value;
}

std::array<std::uint8_t, 2> EncodeInt16(int value) {
  // Keeps the value modulo 65536: -1 becomes 0xFFFF, and 65537 is stored as 1.
  const auto bits = static_cast<std::uint16_t>(value);
  return {static_cast<std::uint8_t>(bits & 0xFF), static_cast<std::uint8_t>(bits >> 8)};
}

std::string StoreText(std::string_view text, std::size_t width, Justify justify) {
  // Cutting first keeps width - text.size() from wrapping around; the start of the text is kept
  // for either justification.
  text = text.substr(0, width);
  const std::string fill(width - text.size(), ' ');
  return justify == Justify::kLeft ? std::string(text) + fill : fill + std::string(text);
}

}  // namespace odovant

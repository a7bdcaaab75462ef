#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace odovant {

// The 4-byte single-precision number of the Microsoft Binary Format: three
// mantissa bytes (sign in bit 7 of byte 2) and an exponent byte biased by
// 128; exponent 0 means zero.
using MbfBytes = std::array<std::uint8_t, 4>;

float DecodeMbf(const std::uint8_t* bytes);
// Magnitudes below 2^-126 are stored as zero. The inputs never produce a
// magnitude of 2^127 or more; such a value (or one not finite) is stored as
// the largest value of its sign.
MbfBytes EncodeMbf(float value);

// Signed 2-byte integer, least significant byte first.
int DecodeInt16(const std::uint8_t* bytes);
std::array<std::uint8_t, 2> EncodeInt16(int value);

enum class Justify { kLeft, kRight };

// A text as stored in a field of the given width: cut to the width, and
// filled with spaces after it (left) or before it (right).
std::string StoreText(std::string_view text, std::size_t width, Justify justify);

}  // namespace odovant

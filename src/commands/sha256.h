#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace odovant {

// SHA-256 (FIPS 180-4) over bytes given a piece at a time.
class Sha256 {
 public:
  Sha256();
  void Add(std::string_view bytes);
  // The digest of everything added; the hash is spent after it.
  std::array<std::uint8_t, 32> Finish();
  // The digest as 64 lower-case hexadecimal digits.
  std::string FinishHex();

  // Whether the processor's SHA instructions do the rounds (x86-64 with
  // SHA-NI); false makes every hash use the portable rounds (for the tests
  // of both).
  static bool& UseShaInstructions();

 private:
  void Compress(const std::uint8_t* blocks, std::size_t count);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingLength_ = 0;
  std::uint64_t totalLength_ = 0;
};

// The digest of one text, in hexadecimal.
std::string Sha256Hex(std::string_view bytes);

}  // namespace odovant

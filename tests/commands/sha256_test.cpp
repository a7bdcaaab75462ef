/*
 * Checks SHA-256 digests against known values, hashing each short text both in one call and in
 * pieces, so buffering across calls must agree with the one-shot result. SetUp writes the
 * fixture's parameter into a switch that the hash class hands out by reference, and TearDown
 * restores it. The switch outlives a test, so leaving it changed would alter later ones.
 */
#include "commands/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace odovant {
namespace {

// Each case with the processor's SHA instructions (where it has them) and
// with the portable rounds.
class Sha256Rounds : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam() && !Sha256::UseShaInstructions()) GTEST_SKIP() << "no SHA instructions";
    had_ = Sha256::UseShaInstructions();
    Sha256::UseShaInstructions() = GetParam();
  }
  void TearDown() override { Sha256::UseShaInstructions() = had_; }
  // GTEST_SKIP leaves SetUp before this is assigned, yet TearDown still runs. Writing back false
  // is then right, as the skip is taken only when the switch already reads false.
  bool had_ = false;
};
INSTANTIATE_TEST_SUITE_P(BothRounds, Sha256Rounds, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Instructions" : "Portable"; });

TEST_P(Sha256Rounds, KnownDigestsOnEitherSideOfTheBlockAndPaddingEdges) {
  const struct {
    std::string text;
    std::string_view digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // The length's 8 bytes fit the last block (55) or need one more (56).
      {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {std::string(63, 'x'), "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
      {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
      {std::string(119, 'x'), "000b48d4edf0fa7bee3c6236ecd2785baa5db4eeb8bb54341b029e0d9fa5fb0c"},
      {std::string(120, 'x'), "13f05a0b594787f5ecd315edc96141bd3243203d1b7d4f0836f37308b276ba98"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sha256Hex(c.text), c.digest) << c.text.size() << " bytes";
    // The same, added a byte, then pieces of 1 to 70 bytes, at a time.
    Sha256 pieces;
    std::size_t at = 0;
    for (std::size_t size = 1; at < c.text.size(); ++size) {
      // At 120 bytes the pieces run from 1 to 15, which sum to exactly 120; at 64 the first ten
      // make 55 and the minimum cuts the eleventh to 9.
      const std::size_t take = std::min(size % 71, c.text.size() - at);
      pieces.Add(std::string_view(c.text).substr(at, take));
      at += take;
    }
    EXPECT_EQ(pieces.FinishHex(), c.digest) << c.text.size() << " bytes in pieces";
  }
}

TEST_P(Sha256Rounds, AMillionBytesInUnevenPieces) {
  Sha256 hash;
  // 997 is 37 more than a multiple of 64, so successive pieces start at shifting offsets within a
  // block. The last piece is 9 bytes.
  const std::string piece(997, 'a');
  std::size_t left = 1000000;
  while (left > 0) {
    const std::size_t take = std::min(left, piece.size());
    hash.Add(std::string_view(piece).substr(0, take));
    left -= take;
  }
  EXPECT_EQ(hash.FinishHex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
}  // namespace odovant

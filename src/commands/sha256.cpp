/*
 * Computes SHA-256 digests of bytes that may arrive in pieces of any length. Add keeps an
 * incomplete 64-byte block between calls and passes whole blocks to Compress, which folds them
 * into the eight-word state with the processor's SHA instructions or with portable code, to the
 * same result. Finish sends the padding through Add as well, so that the last block is compressed
 * like the others, then reads the digest from the state. The state is not reset afterwards, so
 * each message needs its own object.
 */
#include "commands/sha256.h"

#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace odovant {
namespace {

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes.
constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The first 32 bits of the fractional parts of the square roots of the
// first 8 primes.
constexpr std::array<std::uint32_t, 8> kInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must be from 1 to 31: at 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
constexpr std::uint32_t Rotate(std::uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

// Built byte by byte, so the block needs no alignment and the host's byte order does not matter.
std::uint32_t BigEndian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// The rounds of one block, portably.
void CompressPortable(std::array<std::uint32_t, 8>& state, const std::uint8_t* block) {
  std::uint32_t w[64];
  for (int i = 0; i < 16; ++i) w[i] = BigEndian(block + 4 * i);
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t s1 = Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25);
    const std::uint32_t choice = (e & f) ^ (~e & g);
    const std::uint32_t t1 = h + s1 + choice + kRound[i] + w[i];
    const std::uint32_t s0 = Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22);
    const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const std::uint32_t t2 = s0 + majority;
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // The block's result is added to the state it started from, modulo 2^32, so each block depends
  // on all before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

#if defined(__x86_64__)
// The SSE flags are taken from leaf 1 before the second query overwrites c. All three features are
// required, as the function below is compiled for all three.
bool HasShaInstructions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool sse41 = (c & (1u << 19)) != 0;
  const bool ssse3 = (c & (1u << 9)) != 0;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return sse41 && ssse3 && (b & (1u << 29)) != 0;
}

// The rounds of `count` blocks with the SHA instructions. They keep the
// state as two halves, ABEF and CDGH, and do two rounds an instruction;
// the message schedule comes from SHA256MSG1 and SHA256MSG2, four words at
// a time.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressWithShaInstructions(
    std::array<std::uint32_t, 8>& state, const std::uint8_t* blocks, std::size_t count) {
  // Reverses the bytes within each 32-bit lane, as the message words are big-endian and the loads
  // little-endian.
  const __m128i bigEndian = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  // Register names list the lanes from high to low. The state loads as DCBA and HGFE; swapping
  // pairs gives CDAB, reversing gives EFGH, and their halves are then joined into ABEF and CDGH.
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (; count > 0; --count, blocks += 64) {
    const __m128i abefBefore = abef;
    const __m128i cdghBefore = cdgh;
    __m128i words[4];
    // Unrolled, the four words of the schedule stay in registers.
#pragma GCC unroll 16
    for (int group = 0; group < 16; ++group) {
      __m128i w;
      if (group < 4) {
        w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * group)),
                             bigEndian);
      } else {
        // W[t-16] + s0(W[t-15]), then + W[t-7], then + s1(W[t-2]).
        w = _mm_sha256msg1_epu32(words[group & 3], words[(group + 1) & 3]);
        // Shifting the last eight words by one lane yields W[t-7] to W[t-4]: for group 4, where t
        // is 16, words 9 to 12.
        w = _mm_add_epi32(w, _mm_alignr_epi8(words[(group + 3) & 3], words[(group + 2) & 3], 4));
        w = _mm_sha256msg2_epu32(w, words[(group + 3) & 3]);
      }
      words[group & 3] = w;
      __m128i k =
          _mm_add_epi32(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[4 * group])));
      // The instruction returns the new ABEF, while the old ABEF becomes the new CDGH. The two
      // variables thus trade roles here, and the second call trades them back.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
      // Only the low two lanes of k are read, so the upper two sums are moved down for the next
      // two rounds.
      k = _mm_shuffle_epi32(k, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, k);
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
  }
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}
#else
bool HasShaInstructions() {
  return false;
}
#endif

}  // namespace

// The processor is queried once, on the first call. The reference is to a single flag shared by
// all hashes, so a change through it affects every later Compress; it may be true only where the
// processor has the instructions.
bool& Sha256::UseShaInstructions() {
  static bool use = HasShaInstructions();
  return use;
}

Sha256::Sha256() : state_(kInitial) {}

void Sha256::Compress(const std::uint8_t* blocks, std::size_t count) {
#if defined(__x86_64__)
  if (UseShaInstructions()) {
    CompressWithShaInstructions(state_, blocks, count);
    return;
  }
#endif
  for (; count > 0; --count, blocks += 64) CompressPortable(state_, blocks);
}

// With 10 bytes pending, 150 more are split into 54 that complete the block, one whole block
// compressed straight from the input, and 32 kept. Fewer than 64 bytes are pending on return.
void Sha256::Add(std::string_view bytes) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t size = bytes.size();
  totalLength_ += size;
  if (pendingLength_ > 0) {
    const std::size_t take = std::min(size, 64 - pendingLength_);
    std::memcpy(pending_.data() + pendingLength_, p, take);
    pendingLength_ += take;
    p += take;
    size -= take;
    // Without this return the code below would set the pending length to 0 and lose the bytes just
    // gathered.
    if (pendingLength_ < 64) return;
    Compress(pending_.data(), 1);
    pendingLength_ = 0;
  }
  const std::size_t blocks = size / 64;
  if (blocks > 0) Compress(p, blocks);
  p += blocks * 64;
  size -= blocks * 64;
  std::memcpy(pending_.data(), p, size);
  pendingLength_ = size;
}

std::array<std::uint8_t, 32> Sha256::Finish() {
  // Taken before the padding is added, since Add counts those bytes too.
  const std::uint64_t bits = totalLength_ * 8;
  // A one bit, zeros to 56 bytes of the last block, then the length in bits.
  std::uint8_t tail[72] = {0x80};
  // The length needs 8 bytes, so from 56 pending bytes on the padding runs into another block: 3
  // pending take 53, 60 take 60. The most is 64, at 56 pending, which with the length fills tail
  // exactly.
  const std::size_t padding = (pendingLength_ < 56 ? 56 : 120) - pendingLength_;
  for (int i = 0; i < 8; ++i) tail[padding + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  Add(std::string_view(reinterpret_cast<const char*>(tail), padding + 8));
  std::array<std::uint8_t, 32> digest;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) {
      digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
    }
  }
  return digest;
}

// Ends the hash as Finish does. Each byte gives two lowercase digits, high half first, so leading
// zeros stay and the text always has 64 characters.
std::string Sha256::FinishHex() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t byte : Finish()) {
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

std::string Sha256Hex(std::string_view bytes) {
  Sha256 hash;
  hash.Add(bytes);
  return hash.FinishHex();
}

}  // namespace odovant

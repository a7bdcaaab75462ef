#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace odovant {

// A temporary file for what a command gathers on the way and reads back
// later, in bounded memory: in the data directory, or in $TMPDIR (else
// /tmp) where that takes no file. It has no name from the start, so nothing
// is left behind whatever ends the run. Failures raise FileError.
class Spool {
 public:
  Spool();
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Adds bytes at the end (gathered, and written 64 KiB at a time).
  void Append(const void* bytes, std::size_t size) {
    if (size < kGathered - used_) {
      std::memcpy(buffer_.data() + used_, bytes, size);
      used_ += size;
      return;
    }
    AppendAndFlush(static_cast<const std::uint8_t*>(bytes), size);
  }
  // Room for up to `most` bytes at the end, written in place: Added(n)
  // then keeps the n written (for entries built a byte at a time).
  std::uint8_t* Room(std::size_t most) {
    if (kGathered - used_ < most) Flush();
    return buffer_.data() + used_;
  }
  void Added(std::size_t n) { used_ += n; }
  // Writes out what is gathered.
  void Flush();
  // Reads size bytes from offset of all that was added.
  void ReadAt(std::uint64_t offset, void* into, std::size_t size) const;
  std::uint64_t Size() const { return written_ + used_; }

 private:
  static constexpr std::size_t kGathered = 64 * 1024;
  void AppendAndFlush(const std::uint8_t* bytes, std::size_t size);
  int fd_ = -1;
  std::uint64_t written_ = 0;
  std::vector<std::uint8_t> buffer_;  // kGathered bytes, used_ of them gathered
  std::size_t used_ = 0;
};

// Reads a spool from its start to its end, a run at a time, for entries of
// varying length: Here(n) holds at least n bytes (fewer at the end only).
class SpoolReader {
 public:
  explicit SpoolReader(const Spool& spool) : spool_(spool), size_(spool.Size()) {
    buffer_.resize(kRun);
  }
  const std::uint8_t* Here(std::size_t want) {
    if (end_ - at_ < want && offset_ < size_) Refill();
    return buffer_.data() + at_;
  }
  void Skip(std::size_t n) { at_ += n; }
  bool AtEnd() const { return at_ == end_ && offset_ == size_; }

 private:
  static constexpr std::size_t kRun = 64 * 1024;
  void Refill();
  const Spool& spool_;
  std::uint64_t size_;
  std::uint64_t offset_ = 0;  // of the spool, read so far
  std::vector<std::uint8_t> buffer_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
};

// Whole numbers in as few bytes as they need, seven bits a byte, for the
// spools' entries; signed ones zigzagged, so that a small step down stays
// small.
inline std::size_t PutVarint(std::uint64_t value, std::uint8_t* out) {
  std::size_t n = 0;
  while (value >= 0x80) {
    out[n++] = static_cast<std::uint8_t>(value | 0x80);
    value >>= 7;
  }
  out[n++] = static_cast<std::uint8_t>(value);
  return n;
}
inline std::uint64_t GetVarint(const std::uint8_t*& in) {
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t byte = *in++;
    value |= std::uint64_t{byte & 0x7Fu} << shift;
    if (byte < 0x80) return value;
  }
}
inline std::uint64_t Zigzag(std::uint64_t step) {
  return (step << 1) ^ (0 - (step >> 63));
}
inline std::uint64_t Unzigzag(std::uint64_t value) {
  return (value >> 1) ^ (0 - (value & 1));
}
constexpr std::size_t kMaxVarint = 10;

}  // namespace odovant

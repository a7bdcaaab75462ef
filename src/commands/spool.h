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

}  // namespace odovant

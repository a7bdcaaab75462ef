#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_name.h"

namespace odovant {

using RecordBytes = std::vector<std::uint8_t>;

// Removes a file (matched without regard to case). Raises FileError when
// there is no such file or it cannot be removed.
void DeleteFile(const std::string& name);

// A file of fixed-length records numbered from 1. Opening creates a missing
// file empty. Reading past the end gives zero bytes; record 0 does not exist.
// A write stores one whole record or, on failure, leaves the file as it was.
// Every failure raises FileError.
class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  ~RecordFile();

  void Open(const std::string& name, std::size_t recordLength);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Name() const { return name_; }
  std::size_t RecordLength() const { return length_; }

  // File length divided by the record length, to the nearest whole number;
  // an exact half counts up, so a damaged half record is kept.
  long long Count() const;
  RecordBytes Read(long long number) const;
  // Reads records first..first+count-1 in one go (zero bytes past the end).
  RecordBytes ReadRun(long long first, long long count) const;
  void Write(long long number, const RecordBytes& bytes);
  // Stores several whole records from record `first` on in one call. On
  // failure the bytes it overwrote are put back and the file is cut back to
  // its old length, so the file is left as it was.
  void WriteRun(long long first, const RecordBytes& records);

 private:
  void RequireOpen(int op) const;

  int fd_ = -1;
  bool readOnly_ = false;
  std::string name_;
  std::size_t length_ = 0;
};

}  // namespace odovant

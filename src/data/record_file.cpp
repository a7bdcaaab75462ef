#include "data/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/file_error.h"
#include "base/file_name.h"

namespace odovant {
namespace {

// Reads all of [offset, offset + size) that exists; the rest stays zero.
void ReadAt(int fd, const std::string& name, std::uint8_t* out, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FileError(name, FileOp::kRead, errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

void DeleteFile(const std::string& name) {
  const std::string path = ResolveFileName(name);
  if (::unlink(path.c_str()) != 0) throw FileError(name, FileOp::kDelete, errno);
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(other.fd_),
      readOnly_(other.readOnly_),
      name_(std::move(other.name_)),
      length_(other.length_) {
  other.fd_ = -1;
}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    readOnly_ = other.readOnly_;
    name_ = std::move(other.name_);
    length_ = other.length_;
    other.fd_ = -1;
  }
  return *this;
}

RecordFile::~RecordFile() {
  Close();
}

void RecordFile::Open(const std::string& name, std::size_t recordLength) {
  Close();
  const std::string path = ResolveFileName(name);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  bool readOnly = false;
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // A write-protected file can still be read; writing it fails later.
    const int openError = errno;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError(name, FileOp::kOpen, openError);
    readOnly = true;
  }
  if (fd < 0) throw FileError(name, FileOp::kOpen, errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : (errno ? errno : EINVAL);
    ::close(fd);
    throw FileError(name, FileOp::kOpen, error);
  }
  fd_ = fd;
  readOnly_ = readOnly;
  name_ = name;
  length_ = recordLength;
}

void RecordFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void RecordFile::RequireOpen(int op) const {
  if (fd_ < 0) throw FileError(name_, static_cast<FileOp>(op), EBADF);
}

long long RecordFile::Count() const {
  RequireOpen(static_cast<int>(FileOp::kRead));
  struct stat info {};
  if (::fstat(fd_, &info) != 0) throw FileError(name_, FileOp::kRead, errno);
  const auto size = static_cast<long long>(info.st_size);
  const auto length = static_cast<long long>(length_);
  return (2 * size + length) / (2 * length);
}

RecordBytes RecordFile::Read(long long number) const {
  return ReadRun(number, 1);
}

RecordBytes RecordFile::ReadRun(long long first, long long count) const {
  RequireOpen(static_cast<int>(FileOp::kRead));
  if (first < 1) throw FileError(name_, FileOp::kReadRecordZero, "there is no record 0");
  RecordBytes bytes(length_ * static_cast<std::size_t>(count), 0);
  ReadAt(fd_, name_, bytes.data(), bytes.size(), static_cast<off_t>(first - 1) * length_);
  return bytes;
}

void RecordFile::Write(long long number, const RecordBytes& bytes) {
  RequireOpen(static_cast<int>(FileOp::kWrite));
  if (number < 1) throw FileError(name_, FileOp::kWrite, "there is no record 0");
  if (readOnly_) throw FileError(name_, FileOp::kWrite, EACCES);
  RecordBytes record(bytes);
  record.resize(length_, 0);
  struct stat info {};
  if (::fstat(fd_, &info) != 0) throw FileError(name_, FileOp::kWrite, errno);
  const off_t oldSize = info.st_size;
  const off_t offset = static_cast<off_t>(number - 1) * static_cast<off_t>(length_);

  // What the record's place holds now, to put back if the write fails part
  // way through.
  RecordBytes old(length_, 0);
  const bool overwrites = offset < oldSize;
  if (overwrites) ReadAt(fd_, name_, old.data(), old.size(), offset);

  std::size_t done = 0;
  int error = 0;
  while (done < record.size()) {
    const ssize_t n = ::pwrite(fd_, record.data() + done, record.size() - done,
                               offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (error == 0) return;

  // Leave the file as it was: the old bytes back in place, the old length.
  if (overwrites && done > 0) {
    const std::size_t keep =
        std::min<std::size_t>(old.size(), static_cast<std::size_t>(oldSize - offset));
    std::size_t restored = 0;
    while (restored < keep) {
      const ssize_t n = ::pwrite(fd_, old.data() + restored, keep - restored,
                                 offset + static_cast<off_t>(restored));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      restored += static_cast<std::size_t>(n);
    }
  }
  if (::ftruncate(fd_, oldSize) != 0) {
    // The size could not be put back; the error below still reports the
    // failed write.
  }
  throw FileError(name_, FileOp::kWrite, error);
}

void RecordFile::WriteRun(long long first, const RecordBytes& records) {
  RequireOpen(static_cast<int>(FileOp::kWrite));
  if (first < 1) throw FileError(name_, FileOp::kWrite, "there is no record 0");
  if (readOnly_) throw FileError(name_, FileOp::kWrite, EACCES);
  if (records.size() % length_ != 0) throw FileError(name_, FileOp::kWrite, EINVAL);
  struct stat info {};
  if (::fstat(fd_, &info) != 0) throw FileError(name_, FileOp::kWrite, errno);
  const off_t oldSize = info.st_size;
  const off_t offset = static_cast<off_t>(first - 1) * static_cast<off_t>(length_);

  // What the run's place holds now, to put back if the write fails.
  const off_t overlapEnd = std::min<off_t>(oldSize, offset + static_cast<off_t>(records.size()));
  RecordBytes old(offset < overlapEnd ? static_cast<std::size_t>(overlapEnd - offset) : 0, 0);
  if (!old.empty()) ReadAt(fd_, name_, old.data(), old.size(), offset);

  std::size_t done = 0;
  int error = 0;
  while (done < records.size()) {
    const ssize_t n = ::pwrite(fd_, records.data() + done, records.size() - done,
                               offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (error == 0) return;

  std::size_t restored = 0;
  const std::size_t keep = std::min(old.size(), done);
  while (restored < keep) {
    const ssize_t n = ::pwrite(fd_, old.data() + restored, keep - restored,
                               offset + static_cast<off_t>(restored));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    restored += static_cast<std::size_t>(n);
  }
  if (::ftruncate(fd_, oldSize) != 0) {
    // The size could not be put back; the error below still reports the
    // failed write.
  }
  throw FileError(name_, FileOp::kWrite, error);
}

}  // namespace odovant

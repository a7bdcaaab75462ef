#pragma once

#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

namespace odovant {

// Raised when the reader of a pipe has gone away (`odovant export 1 | head`):
// the command ends quietly.
struct BrokenPipe {};

// Where a command writes what it makes. Text is gathered in a buffer and
// handed on in large pieces.
class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  virtual ~Output() = default;

  // The text not yet handed on: append to it, then call Written().
  std::string& Buffer() { return buffer_; }
  void Written() {
    if (buffer_.size() >= kFlushSize) Flush();
  }
  void Write(std::string_view text) {
    // A large piece with nothing held before it goes on as it is, not
    // through the buffer.
    if (buffer_.empty() && text.size() >= kFlushSize) {
      Emit(text);
      return;
    }
    buffer_ += text;
    Written();
  }
  void Flush();

 protected:
  // Hands on bytes; a failure raises FileError, a closed pipe BrokenPipe.
  virtual void Emit(std::string_view bytes) = 0;

 private:
  static constexpr std::size_t kFlushSize = 64 * 1024;
  std::string buffer_;
};

// An output kept in memory (for tests).
class StringOutput final : public Output {
 public:
  const std::string& Text() {
    Flush();
    return text_;
  }

 private:
  void Emit(std::string_view bytes) override { text_ += bytes; }
  std::string text_;
};

// A command's output file. "-" (and /dev/stdout) is standard output. A
// regular file, or one that does not exist yet, is written to a temporary
// file beside it and renamed over it by Commit(), so no half-written file is
// ever left: without Commit() (a failure, an interruption) the old file
// stays as it was. A new file gets the permissions the umask allows; a
// replaced one keeps its own (and a symbolic link stays a link: the file it
// points to is replaced). An existing file that is not regular (a FIFO, a
// device) is written directly.
// A long temporary file is written by a thread of its own, a few pieces
// behind the command making them, so the making and the system's writing
// go on side by side; a write that fails there is raised by a later Write,
// Flush or Commit.
class OutputFile final : public Output {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile() override;

  // Writes out the rest and puts the file in place.
  void Commit();
  // How the file is named in messages.
  const std::string& Name() const { return name_; }

 private:
  class Writer;
  void Emit(std::string_view bytes) override;
  // Writes bytes to the file now.
  void WriteOut(std::string_view bytes);
  void Discard() noexcept;

  std::string name_;
  std::string target_;     // the file renamed onto
  std::string temporary_;  // empty when written directly
  // Of a temporary file: the bytes written, and how many of them have been
  // handed to the system to be written out (see Emit).
  long long written_ = 0;
  long long handedOn_ = 0;
  int fd_ = -1;
  bool ownsFd_ = false;
  bool committed_ = false;
  // Of a long temporary file, where a thread could start. Once it has, the
  // counts above are its own.
  std::unique_ptr<Writer> writer_;
  bool noWriter_ = false;
};

// A stream buffer over a file descriptor that writes in large pieces, for a
// command's messages (a long list of problems costs one write per 64 KiB,
// not one per line). A closed pipe or a failed write ends its writing
// quietly; what it held is dropped, and Error() tells why.
class FdStreamBuffer final : public std::streambuf {
 public:
  explicit FdStreamBuffer(int fd);
  ~FdStreamBuffer() override;

  // The errno of the first write that failed (EPIPE for a closed pipe); 0
  // while every byte has gone out.
  int Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Drain();
  int fd_;
  int error_ = 0;
  char buffer_[64 * 1024];
};

// Writes all of bytes to a file descriptor. A failure raises FileError
// naming `name`; a closed pipe raises BrokenPipe.
void WriteAll(int fd, std::string_view bytes, const std::string& name);

}  // namespace odovant

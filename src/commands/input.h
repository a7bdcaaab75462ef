#pragma once

#include <string>

#include "commands/csv.h"

namespace odovant {

// A file read from the start to the end; "-" is standard input. How it is
// named in messages: its path, or "-".
class InputFile final : public ByteSource {
 public:
  explicit InputFile(std::string path);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::size_t Read(char* into, std::size_t size) override;
  const std::string& Name() const { return name_; }
  // A regular file (named, or standard input redirected from one): read to
  // its end without waiting on anyone.
  bool IsRegular() const { return regular_; }

 private:
  std::string name_;
  int fd_ = -1;
  bool ownsFd_ = false;
  bool regular_ = false;
};

}  // namespace odovant

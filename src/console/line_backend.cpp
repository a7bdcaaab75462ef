#include "console/line_backend.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>

#include "base/cp437.h"
#include "console/console.h"

namespace odovant {

namespace {

// A file descriptor read through a buffer of its own, which says how much
// can be read without waiting (a pipe's writer may still be typing).
class DescriptorInput : public std::streambuf {
 public:
  explicit DescriptorInput(int fd) : fd_(fd) { setg(buffer_, buffer_, buffer_); }
  ~DescriptorInput() override { sync(); }
  DescriptorInput(const DescriptorInput&) = delete;
  DescriptorInput& operator=(const DescriptorInput&) = delete;

 protected:
  // What was read ahead and not taken goes back to an input that can seek,
  // so that whatever reads it next starts after the last line taken (as
  // the C library leaves standard input at the end).
  int sync() override {
    const std::streamsize ahead = egptr() - gptr();
    if (ahead > 0 && ::lseek(fd_, -static_cast<off_t>(ahead), SEEK_CUR) >= 0) {
      setg(buffer_, buffer_, buffer_);
    }
    return 0;
  }

  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    while (!ended_) {
      const ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
      if (got > 0) {
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(*gptr());
      }
      // The end, or a failing read: the input ends there for good.
      if (got == 0 || errno != EINTR) ended_ = true;
    }
    return traits_type::eof();
  }

  std::streamsize showmanyc() override {
    if (ended_) return -1;
    pollfd ready{fd_, POLLIN, 0};
    int found = 0;
    do {
      found = ::poll(&ready, 1, 0);
    } while (found < 0 && errno == EINTR);
    // Nothing yet: a read would wait.
    if (found != 1) return 0;
    if (traits_type::eq_int_type(underflow(), traits_type::eof())) return -1;
    return egptr() - gptr();
  }

 private:
  int fd_;
  bool ended_ = false;
  // As much as the C library reads at a time.
  char buffer_[4096];
};

}  // namespace

LineBackend::LineBackend()
    : ownInput_(std::make_unique<DescriptorInput>(STDIN_FILENO)),
      ownStream_(std::make_unique<std::istream>(ownInput_.get())),
      in_(*ownStream_),
      out_(std::cout) {}

LineBackend::LineBackend(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

LineBackend::~LineBackend() = default;

bool LineBackend::AnswerTypedAhead() {
  return !keys_.empty() || in_.rdbuf()->in_avail() > 0;
}

Key LineBackend::ReadKey() {
  if (keys_.empty()) {
    // Only the first 255 characters of an answer are ever kept, and no
    // character takes more than 4 bytes, so the first kKeptBytes bytes of a
    // line decide every key that counts: the rest is dropped as it arrives,
    // and a line of any length costs the same memory.
    constexpr std::size_t kKeptBytes = 4 * (Console::kLongestAnswer + 1);
    std::streambuf* in = in_.rdbuf();
    std::string line;
    std::size_t length = 0;
    bool any = false;
    for (;;) {
      const int c = in->sbumpc();
      if (c == std::char_traits<char>::eof()) {
        in_.setstate(std::ios::eofbit);
        break;
      }
      any = true;
      if (c == '\n') break;
      if (length < kKeptBytes) line.push_back(static_cast<char>(c));
      ++length;
    }
    // A last line without a line end still counts as a line.
    if (!any) return Key{Key::Kind::kEndOfInput, 0};
    if (length == line.size() && !line.empty() && line.back() == '\r') line.pop_back();
    for (const char c : Utf8ToCp437(line)) {
      keys_.push_back(Key{Key::Kind::kChar, static_cast<std::uint8_t>(c)});
    }
    keys_.push_back(Key{Key::Kind::kEnter, 0});
  }
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void LineBackend::Finish(const Screen& screen) {
  // No answer is read after this: the input's unread part is given back.
  in_.rdbuf()->pubsync();
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string text = screen.RowText(row);
    for (char& c : text) {
      if (c == '\0') c = ' ';
    }
    text.erase(text.find_last_not_of(' ') + 1);
    out_ << Cp437ToUtf8(text) << '\n';
  }
  out_.flush();
}

}  // namespace odovant

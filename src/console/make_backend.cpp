// Temporary line-only backend until the terminal backend lands.
#include "console/make_backend.h"

#include <ctime>
#include <iostream>
#include <string>

#include "console/cp437.h"

namespace odovant {
namespace {

class SimpleLineBackend : public Backend {
 public:
  void Present(const Screen&) override {}
  Key ReadKey() override {
    if (pos_ > line_.size()) {
      if (!std::getline(std::cin, line_)) return {Key::Kind::kEndOfInput, 0};
      line_ = Utf8ToCp437(line_);
      pos_ = 0;
    }
    if (pos_ == line_.size()) {
      ++pos_;
      return {Key::Kind::kEnter, 0};
    }
    return {Key::Kind::kChar, static_cast<std::uint8_t>(line_[pos_++])};
  }
  void Bell() override {}
  void Sleep(int) override {}
  std::string Today() override { return LocalDate(); }
  void Finish(const Screen& screen) override {
    for (int row = 1; row <= kScreenRows; ++row) {
      std::string text = Cp437ToUtf8(screen.RowText(row));
      while (!text.empty() && text.back() == ' ') text.pop_back();
      std::cout << text << '\n';
    }
  }

 private:
  std::string line_;
  std::size_t pos_ = 1;
};

}  // namespace

std::string LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

std::unique_ptr<Backend> MakeBackend() {
  return std::make_unique<SimpleLineBackend>();
}

}  // namespace odovant

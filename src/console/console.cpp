#include "console/console.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace odovant {
namespace {

constexpr int kMessageMilliseconds = 1000;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Checks the shape of a decimal number: sign, digits with an optional point,
// optional exponent. Returns it in the form strtod reads.
std::optional<std::string> NumberText(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.push_back(text[i++]);
  int digits = 0;
  while (i < text.size() && IsDigit(text[i])) {
    out.push_back(text[i++]);
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    out.push_back(text[i++]);
    while (i < text.size() && IsDigit(text[i])) {
      out.push_back(text[i++]);
      ++digits;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    out.push_back('e');
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.push_back(text[i++]);
    int expDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
      out.push_back(text[i++]);
      ++expDigits;
    }
    if (expDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<float> ParseNumber(std::string_view answer) {
  const std::string_view text = TrimBlanks(answer);
  if (text.empty()) return 0.0f;
  const auto shaped = NumberText(text);
  if (!shaped) return std::nullopt;
  errno = 0;
  const double value = std::strtod(shaped->c_str(), nullptr);
  if (!std::isfinite(value)) return std::nullopt;
  const auto single = static_cast<float>(value);
  // The stored form of a number reaches just under 2^127.
  if (!std::isfinite(single) || std::fabs(single) >= 0x1p127f) return std::nullopt;
  return single;
}

std::optional<int> ParseInteger(std::string_view answer) {
  const std::string_view text = TrimBlanks(answer);
  if (text.empty()) return 0;
  const auto shaped = NumberText(text);
  if (!shaped) return std::nullopt;
  const double value = std::strtod(shaped->c_str(), nullptr);
  if (!std::isfinite(value)) return std::nullopt;
  const double rounded = std::round(value);  // halves away from zero
  if (rounded < -32768.0 || rounded > 32767.0) return std::nullopt;
  return static_cast<int>(rounded);
}

std::optional<std::string> ParseItem(std::string_view answer) {
  std::string_view text = TrimBlanks(answer);
  if (!text.empty() && text.front() == '"') {
    text.remove_prefix(1);
    const auto close = text.find('"');
    if (close == std::string_view::npos) return std::string(text);
    if (!TrimBlanks(text.substr(close + 1)).empty()) return std::nullopt;
    return std::string(text.substr(0, close));
  }
  if (text.find(',') != std::string_view::npos) return std::nullopt;
  return std::string(text);
}

Console::Console(Backend& backend, std::unique_ptr<PrinterSink> printerSink)
    : backend_(backend), printer_(std::move(printerSink)) {}

std::string Console::ReadAnswer() {
  // Every finished printer line reaches its file before the user is asked.
  printer_.Flush();
  const Screen before = *this;
  backend_.BeginInput(*this);
  std::string typed;
  for (;;) {
    const Key key = backend_.ReadKey();
    switch (key.kind) {
      case Key::Kind::kEndOfInput:
        throw EndOfInput{};
      case Key::Kind::kEnter:
        return typed;
      case Key::Kind::kRefused:
        backend_.Bell();
        continue;
      case Key::Kind::kChar:
        if (static_cast<int>(typed.size()) >= kLongestAnswer) {
          backend_.Bell();
          continue;
        }
        typed.push_back(static_cast<char>(key.code));
        Put(key.code);
        break;
      case Key::Kind::kBackspace:
        if (typed.empty()) continue;
        typed.pop_back();
        static_cast<Screen&>(*this) = before;
        Write(typed);
        break;
      case Key::Kind::kClearLine:
        if (typed.empty()) continue;
        typed.clear();
        static_cast<Screen&>(*this) = before;
        break;
    }
    backend_.Present(*this);
  }
}

std::string Console::LineInput(std::string_view prompt, InputOptions options) {
  Write(prompt);
  if (options.questionMark) Write("? ");
  std::string answer = ReadAnswer();
  if (!options.stayOnLine) EndLine();
  return answer;
}

template <typename Parse>
auto Console::ParsedInput(std::string_view prompt, InputOptions options, Parse parse,
                          std::string_view message) {
  for (;;) {
    const Screen before = *this;
    const std::string answer = LineInput(prompt, {options.questionMark, true});
    if (auto value = parse(answer)) {
      if (!options.stayOnLine) EndLine();
      return *value;
    }
    // Refused: say why at the input place, then put the screen back as it
    // was before the prompt and ask again.
    backend_.Bell();
    static_cast<Screen&>(*this) = before;
    const int room = kScreenCols + 1 - CursorCol();
    if (room > 0) Write(message.substr(0, static_cast<std::size_t>(room)));
    backend_.Present(*this);
    backend_.Sleep(kMessageMilliseconds);
    static_cast<Screen&>(*this) = before;
  }
}

float Console::InputNumber(std::string_view prompt, InputOptions options) {
  return ParsedInput(prompt, options, ParseNumber, "Please type one number, without commas.");
}

int Console::InputInteger(std::string_view prompt, InputOptions options) {
  return ParsedInput(prompt, options, ParseInteger, "Please type one whole number.");
}

std::string Console::InputItem(std::string_view prompt, InputOptions options) {
  return ParsedInput(prompt, options, ParseItem, "Put a comma only inside \"quotes\".");
}

void Console::Bell() {
  backend_.Bell();
}

void Console::Pause(int milliseconds) {
  backend_.Present(*this);
  backend_.Sleep(milliseconds);
}

std::string Console::Today() {
  return backend_.Today();
}

void Console::Finish() {
  try {
    printer_.Close();
  } catch (const std::exception&) {
    // The program is ending; lines that could not be printed are lost.
  }
  backend_.Finish(*this);
}

}  // namespace odovant

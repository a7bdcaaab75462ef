#include "console/console.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>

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

// A typed decimal number taken apart: sign, the digits of its mantissa with
// the point dropped, and the power of ten that scales those digits.
struct DecimalNumber {
  bool negative = false;
  std::string digits;  // leading zeros dropped; empty for zero
  // The value is digits times ten to this. Clamped far beyond any range a
  // single or an integer reaches, so that huge exponents cannot overflow.
  long long scale = 0;
};

// Reads a decimal number: sign, digits with an optional point, an optional
// exponent (E or D). Nothing else may follow.
std::optional<DecimalNumber> ReadDecimal(std::string_view text) {
  constexpr long long kScaleLimit = 1'000'000'000;
  DecimalNumber number;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';
  int digits = 0;
  const auto takeDigit = [&](char c) {
    ++digits;
    if (c != '0' || !number.digits.empty()) number.digits.push_back(c);
  };
  while (i < text.size() && IsDigit(text[i])) takeDigit(text[i++]);
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      takeDigit(text[i++]);
      // Every digit after the point scales the value down; zeros before the
      // first significant digit included.
      --number.scale;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    long long exponent = 0;
    int exponentDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
      exponent = std::min(exponent * 10 + (text[i++] - '0'), kScaleLimit);
      ++exponentDigits;
    }
    if (exponentDigits == 0) return std::nullopt;
    number.scale += negativeExponent ? -exponent : exponent;
  }
  if (i != text.size()) return std::nullopt;
  number.scale = std::clamp(number.scale, -kScaleLimit, kScaleLimit);
  return number;
}

}  // namespace

std::optional<float> ParseNumber(std::string_view answer) {
  const std::string_view text = TrimBlanks(answer);
  if (text.empty()) return 0.0f;
  const auto number = ReadDecimal(text);
  if (!number) return std::nullopt;
  const float zero = number->negative ? -0.0f : 0.0f;
  if (number->digits.empty()) return zero;
  // The digits as one mantissa and exponent, rounded once, straight to the
  // nearest single (ties to even).
  std::string exact = number->digits;
  exact += 'e';
  exact += std::to_string(number->scale);
  float single = 0.0f;
  const auto [end, error] = std::from_chars(exact.data(), exact.data() + exact.size(), single);
  if (error == std::errc::result_out_of_range) {
    // Too small for a single reads as zero, as it would have been stored;
    // too large is refused below.
    const long long magnitude = number->scale + static_cast<long long>(number->digits.size());
    if (magnitude <= 0) return zero;
    return std::nullopt;
  }
  if (error != std::errc() || end != exact.data() + exact.size()) return std::nullopt;
  if (number->negative) single = -single;
  // The stored form of a number reaches just under 2^127.
  if (!std::isfinite(single) || std::fabs(single) >= 0x1p127f) return std::nullopt;
  return single;
}

std::optional<int> ParseInteger(std::string_view answer) {
  const std::string_view text = TrimBlanks(answer);
  if (text.empty()) return 0;
  const auto number = ReadDecimal(text);
  if (!number) return std::nullopt;
  // Rounded once, on the typed digits themselves: halves away from zero.
  const auto& digits = number->digits;
  const long long length = static_cast<long long>(digits.size());
  const long long whole = length + number->scale;  // digits left of the point
  constexpr long long kMostDigits = 5;             // 32768
  if (whole > kMostDigits) return std::nullopt;
  long long magnitude = 0;
  for (long long i = 0; i < whole; ++i) {
    magnitude = magnitude * 10 + (i < length ? digits[static_cast<std::size_t>(i)] - '0' : 0);
  }
  if (whole >= 0 && whole < length && digits[static_cast<std::size_t>(whole)] >= '5') ++magnitude;
  if (magnitude > (number->negative ? 32768 : 32767)) return std::nullopt;
  return static_cast<int>(number->negative ? -magnitude : magnitude);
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
  // The screen as the answer began, for Backspace and Esc; taken at the
  // first typed character (nothing changes the screen before it), so that
  // the empty answers of long pages copy nothing, into a copy kept from
  // answer to answer (made at the first typed character of all).
  bool taken = false;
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
        if (!taken) {
          if (answerStart_) {
            *answerStart_ = *this;
          } else {
            answerStart_ = std::make_unique<Screen>(*this);
          }
          taken = true;
        }
        typed.push_back(static_cast<char>(key.code));
        Put(key.code);
        break;
      case Key::Kind::kBackspace:
        if (typed.empty()) continue;
        typed.pop_back();
        static_cast<Screen&>(*this) = *answerStart_;
        Write(typed);
        break;
      case Key::Kind::kClearLine:
        if (typed.empty()) continue;
        typed.clear();
        static_cast<Screen&>(*this) = *answerStart_;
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

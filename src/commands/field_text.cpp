#include "commands/field_text.h"

namespace odovant {
namespace {

bool IsPadding(char c) {
  return c == ' ' || c == '\0';
}

}  // namespace

void AppendFieldText(std::string_view stored, Justify justify, std::string& out) {
  if (justify == Justify::kLeft) {
    while (!stored.empty() && IsPadding(stored.back())) stored.remove_suffix(1);
  } else {
    while (!stored.empty() && IsPadding(stored.front())) stored.remove_prefix(1);
  }
  AppendCp437AsUtf8(stored, out);
}

std::string FieldText(std::string_view stored, Justify justify) {
  std::string out;
  AppendFieldText(stored, justify, out);
  return out;
}

std::string DisplayName(std::string_view storedName) {
  return FieldText(storedName, Justify::kLeft);
}

IncomingText ReadFieldText(std::string_view utf8, std::size_t width, Justify justify) {
  IncomingText text;
  if (justify == Justify::kLeft) {
    while (!utf8.empty() && utf8.back() == ' ') utf8.remove_suffix(1);
  } else {
    while (!utf8.empty() && utf8.front() == ' ') utf8.remove_prefix(1);
  }
  text.failure = AppendUtf8AsCp437(utf8, text.cp437);
  text.tooLong = !text.failure && text.cp437.size() > width;
  return text;
}

}  // namespace odovant

#include "console/terminal_charset.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace odovant {

Charset CharsetNamed(std::string_view codeset) {
  // Spellings differ: UTF-8, utf8, ISO-8859-1, iso88591, ISO_8859-15.
  std::string name;
  for (const char c : codeset) {
    if (c == '-' || c == '_') continue;
    name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (name == "utf8") return Charset::kUtf8;
  if (name == "iso88591") return Charset::kLatin1;
  if (name == "iso885915") return Charset::kLatin9;
  // The C and POSIX locales' set (ANSI_X3.4-1968), by its names; a locale
  // name without one says nothing either.
  if (name.empty() || name == "ansix3.41968" || name == "usascii" || name == "ascii") {
    return Charset::kAscii;
  }
  return Charset::kOther;
}

Charset SetUpTerminalCharset() {
  if (std::setlocale(LC_CTYPE, "") != nullptr) return CharsetNamed(nl_langinfo(CODESET));
  // The environment names a locale that is not installed. Its name still
  // says what the terminal sends, as in en_US.UTF-8.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view name = value;
    const auto dot = name.find('.');
    if (dot == std::string_view::npos) return Charset::kAscii;
    const auto modifier = name.find('@', dot);
    return CharsetNamed(name.substr(
        dot + 1, modifier == std::string_view::npos ? std::string_view::npos : modifier - dot - 1));
  }
  return Charset::kAscii;
}

}  // namespace odovant

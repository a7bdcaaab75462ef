/*
 * Checks how a codeset name, and then the process's locale variables, lead to a Charset. The first
 * test passes names straight to CharsetNamed. The second sets the environment for each case
 * through a scoped guard, calls SetUpTerminalCharset while the guard is alive, and lets it put the
 * environment back before the next case.
 */
#include "console/terminal_charset.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace odovant {
namespace {

TEST(TerminalCharset, CodesetNamesInTheirSpellings) {
  struct NameCase {
    const char* codeset;
    Charset charset;
  };
  // ISO-8859-15 begins with the whole of ISO-8859-1, so matching by prefix would fail here.
  const NameCase cases[] = {
      {"UTF-8", Charset::kUtf8},
      {"utf8", Charset::kUtf8},
      {"ISO-8859-1", Charset::kLatin1},
      {"iso88591", Charset::kLatin1},
      {"ISO_8859-1", Charset::kLatin1},
      {"ISO-8859-15", Charset::kLatin9},
      {"ANSI_X3.4-1968", Charset::kAscii},
      {"US-ASCII", Charset::kAscii},
      {"", Charset::kAscii},
      // Sets without a table here: ASCII out, and no byte above it misread.
      {"ISO-8859-2", Charset::kOther},
      {"ISO-8859-9", Charset::kOther},
      {"KOI8-R", Charset::kOther},
      {"EUC-JP", Charset::kOther},
  };
  for (const auto& c : cases) EXPECT_EQ(CharsetNamed(c.codeset), c.charset) << c.codeset;
}

// Sets the locale variables for one case and puts them back afterwards.
class LocaleVariables {
 public:
  // All three variables are cleared first, since an inherited LC_ALL or LC_CTYPE would override
  // the LANG under test. A null argument leaves its variable unset.
  LocaleVariables(const char* all, const char* lang) {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(name);
      // Copied before unsetenv, which may invalidate the pointer; nullopt keeps unset apart from
      // set but empty.
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
      unsetenv(name);
    }
    if (all != nullptr) setenv("LC_ALL", all, 1);
    if (lang != nullptr) setenv("LANG", lang, 1);
  }
  ~LocaleVariables() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    // Restoring variables does not change the locale already in force, so that is reset
    // separately, to "C" rather than to its earlier value.
    std::setlocale(LC_CTYPE, "C");
  }
  // A copy would restore the variables a second time.
  LocaleVariables(const LocaleVariables&) = delete;
  LocaleVariables& operator=(const LocaleVariables&) = delete;

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(TerminalCharset, TakesTheLocalesSetOrItsName) {
  struct LocaleCase {
    const char* all;
    const char* lang;
    Charset charset;
  };
  const LocaleCase cases[] = {
      {"C", nullptr, Charset::kAscii},
      {"POSIX", nullptr, Charset::kAscii},
      {"C.UTF-8", nullptr, Charset::kUtf8},
      {nullptr, "C.UTF-8", Charset::kUtf8},
      {nullptr, nullptr, Charset::kAscii},
      // Not installed here: the name tells what the terminal sends.
      {"xx_YY.UTF-8", nullptr, Charset::kUtf8},
      {"xx_YY.ISO-8859-15@euro", nullptr, Charset::kLatin9},
      {"xx_YY.KOI8-R", nullptr, Charset::kOther},
      {nullptr, "xx_YY", Charset::kAscii},
  };
  for (const auto& c : cases) {
    // Needs a name: a temporary would restore the variables before the call below.
    LocaleVariables set(c.all, c.lang);
    EXPECT_EQ(SetUpTerminalCharset(), c.charset)
        << (c.all ? c.all : "-") << " " << (c.lang ? c.lang : "-");
    // The number format stays the C one whatever the locale.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  }
}

}  // namespace
}  // namespace odovant

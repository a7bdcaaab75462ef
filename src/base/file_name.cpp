#include "base/file_name.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace odovant {
namespace {

// ASCII letters only, whatever the locale: in a Turkish one, say, I and i
// are not each other's case.
char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == '\0') return false;
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return b[i] == '\0';
}

}  // namespace

std::string ResolveFileName(const std::string& name) {
  struct stat info {};
  if (::lstat(name.c_str(), &info) == 0) return name;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("."), ::closedir);
  if (!dir) return name;
  std::string found;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (SameIgnoringCase(name, entry->d_name)) {
      // Several spellings of one name: take the same one every time.
      if (found.empty() || found > entry->d_name) found = entry->d_name;
    }
  }
  return found.empty() ? name : found;
}

}  // namespace odovant

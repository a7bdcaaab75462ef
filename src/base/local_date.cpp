#include "base/local_date.h"

#include <cstdio>
#include <ctime>

namespace odovant {

std::string LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Without a usable time zone the date is taken in UTC.
  if (localtime_r(&now, &local) == nullptr) gmtime_r(&now, &local);
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return text;
}

}  // namespace odovant

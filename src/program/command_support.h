#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "commands/filter.h"
#include "program/cli.h"

// What the commands' handlers share to read their operands and options;
// each raises UsageError for what it cannot take.
namespace odovant {

// A VEHICLE operand: exactly one of 1 to 5.
int VehicleOperand(const std::string& text);

// The value of an option that takes one of a few words; otherwise when it
// is not given.
std::string OneOf(const Arguments& arguments, std::string_view option,
                  std::initializer_list<std::string_view> words, std::string_view otherwise);

// The value of an option that takes a number of miles above 0 (--max-gap).
float MilesOption(const Arguments& arguments, std::string_view option);

// The file of --output; "-" (standard output) when not given.
std::string OutputOption(const Arguments& arguments);

// Exactly count operands; names says what is missing.
void RequireOperands(const Arguments& arguments, std::size_t count, std::string_view names);

// The filters that `history`, `export` and `report` share.
inline constexpr std::array<OptionSpec, 6> kFilterOptions = {{
    {"since", 0, "DATE",
     "only the records of DATE or later (2024-03-01, or as the screens store it: 3/1/24); a "
     "service date that does not read is never inside a range"},
    {"until", 0, "DATE", "only the records of DATE or before"},
    {"mileage", 0, "FROM-TO",
     "only the records of mileage FROM to TO (50000-60000, 50000-, -60000)"},
    {"match", 0, "TEXT",
     "only the records with TEXT in a text field, without regard to case; several --match must "
     "all be found"},
    {"regex", 0, nullptr, "each --match TEXT is a regular expression (ECMAScript)"},
    {"cost-over", 0, "AMOUNT", "only the records that cost more than AMOUNT"},
}};

// A command's own options followed by the filters.
template <std::size_t N>
constexpr std::array<OptionSpec, N + kFilterOptions.size()> WithFilterOptions(
    const std::array<OptionSpec, N>& own) {
  std::array<OptionSpec, N + kFilterOptions.size()> all{};
  for (std::size_t i = 0; i < N; ++i) all[i] = own[i];
  for (std::size_t i = 0; i < kFilterOptions.size(); ++i) all[N + i] = kFilterOptions[i];
  return all;
}

// The filters given; --regex without --match is a usage error.
FilterOptions FilterOptionsOf(const Arguments& arguments);

// The filter of the options given, for the current year; a value that does
// not read is a usage error.
RecordFilter MakeFilter(const FilterOptions& options);

}  // namespace odovant

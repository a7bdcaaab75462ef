#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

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

// The file of --output; "-" (standard output) when not given.
std::string OutputOption(const Arguments& arguments);

// Exactly count operands; names says what is missing.
void RequireOperands(const Arguments& arguments, std::size_t count, std::string_view names);

}  // namespace odovant

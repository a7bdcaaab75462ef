/*
 * Reads and checks operands and option values for the command handlers. A helper either returns a
 * usable value or throws UsageError, which RunCommandLine turns into a message, the short usage
 * and exit status 2.
 */
#include "program/command_support.h"

namespace odovant {

// The length test refuses "01", "10" and " 1".
int VehicleOperand(const std::string& text) {
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '5') return text[0] - '0';
  throw UsageError{"VEHICLE must be one of 1 to 5, not '" + text + "'"};
}

std::string OneOf(const Arguments& arguments, std::string_view option,
                  std::initializer_list<std::string_view> words, std::string_view otherwise) {
  // An option given with an empty value is not "not given": it is compared with the words and
  // normally refused.
  if (!arguments.Has(option)) return std::string(otherwise);
  const std::string value = arguments.Value(option);
  std::string list;
  for (const std::string_view word : words) {
    if (value == word) return value;
    if (!list.empty()) list += ", ";
    list += word;
  }
  throw UsageError{"--" + std::string(option) + " must be one of " + list + ", not '" + value +
                   "'"};
}

std::string OutputOption(const Arguments& arguments) {
  // Value returns "" in both cases, so Has must come first.
  if (!arguments.Has("output")) return "-";
  std::string output = arguments.Value("output");
  if (output.empty()) throw UsageError{"--output needs a file name ('-': standard output)"};
  return output;
}

void RequireOperands(const Arguments& arguments, std::size_t count, std::string_view names) {
  const auto& operands = arguments.Operands();
  if (operands.size() < count) throw UsageError{"missing " + std::string(names)};
  // Here operands[count] exists: it is the first one too many.
  if (operands.size() > count) {
    throw UsageError{"unexpected argument '" + operands[count] + "'"};
  }
}

}  // namespace odovant

#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace odovant {

// One option of the program or of a command.
struct OptionSpec {
  const char* name;      // the long name, without "--"
  char shortName;        // 0 when there is none
  const char* argument;  // the value's name in the help; nullptr for a flag
  const char* help;      // one line
};

// The options and operands a command was given.
class Arguments {
 public:
  bool Has(std::string_view option) const;
  // The value given last for the option ("" when not given).
  std::string Value(std::string_view option) const;
  // Every value given for the option, in order.
  std::vector<std::string> Values(std::string_view option) const;
  const std::vector<std::string>& Operands() const { return operands_; }

 private:
  friend class CommandLine;
  std::vector<std::pair<std::string, std::string>> options_;
  std::vector<std::string> operands_;
};

// A usage error: the message, then the short usage on standard error, exit 2.
struct UsageError {
  std::string message;
};

// Where a command's messages go.
struct CommandIo {
  std::ostream& out;
  std::ostream& err;
};

// What a command's handler gets: its own arguments, the program's options
// (those before the command; a program-wide option added to
// kProgramOptions is read from here) and its streams.
struct CommandContext {
  const Arguments& arguments;
  const Arguments& program;
  CommandIo io;
};

// One command: its usage, its options and its handler. A handler checks
// what only it can (operands, values, options that do not go together),
// raising UsageError, runs the command and returns the exit status.
struct CommandSpec {
  std::string_view name;
  std::string_view usage;    // what follows "odovant [-C DIR] " in the short usage
  std::string_view summary;  // one line in the program's help
  std::span<const OptionSpec> options;
  std::string_view details;  // the rest of "odovant COMMAND --help"
  int (*run)(const CommandContext& context);
};

// Every command, in the order the help lists them.
std::span<const CommandSpec> Commands();

// The program's help and a command's help, as --help prints them.
std::string ProgramHelp();
std::string CommandHelp(const CommandSpec& command);

// Parses the command line, moves to the data directory and runs the
// command, or runScreens (given the program's options) when none is given.
// Returns the exit status: 0 success, 1 the work failed, 2 a usage error.
int RunCommandLine(int argc, char** argv, int (*runScreens)(const Arguments& program),
                   CommandIo io);

}  // namespace odovant

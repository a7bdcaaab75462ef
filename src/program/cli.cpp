#include "program/cli.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "base/file_error.h"
#include "commands/output.h"
#include "data/record_file.h"
#include "program/command_table.h"
#include "program/version.h"

namespace odovant {
namespace {

// Parsing with getopt_long, from a table of options.

                          const OptionSpec *
                          FindOption(std::span<const OptionSpec> options, int value) {
  for (std::size_t i = 0; i < options.size(); ++i) {
    const int id = options[i].shortName ? options[i].shortName : 256 + static_cast<int>(i);
    if (id == value) return &options[i];
  }
  return nullptr;
}

}  // namespace

class CommandLine {
 public:
  // Parses argv[0..argc) (argv[0] the program or command name). With
  // stopAtOperand, parsing stops at the first operand (the command);
  // otherwise options and operands may come in any order.
  static Arguments Parse(int argc, char** argv, std::span<const OptionSpec> options,
                         bool stopAtOperand) {
    std::string shortOptions = stopAtOperand ? "+:" : ":";
    std::vector<option> longOptions;
    for (std::size_t i = 0; i < options.size(); ++i) {
      const OptionSpec& entry = options[i];
      const int id = entry.shortName ? entry.shortName : 256 + static_cast<int>(i);
      if (entry.shortName) {
        shortOptions += entry.shortName;
        if (entry.argument) shortOptions += ':';
      }
      longOptions.push_back(
          {entry.name, entry.argument ? required_argument : no_argument, nullptr, id});
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    Arguments arguments;
    opterr = 0;
    optind = 0;  // start afresh: a command's arguments are parsed after the program's
    for (;;) {
      const int c = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr);
      if (c == -1) break;
      const std::string given = optind > 0 && optind <= argc ? argv[optind - 1] : "";
      if (c == '?') {
        const OptionSpec* known = FindOption(options, optopt);
        if (known && optopt != 0) {
          throw UsageError{"option '--" + std::string(known->name) + "' takes no value"};
        }
        if (optopt != 0 && given.rfind("--", 0) != 0) {
          throw UsageError{std::string("unknown option '-") + static_cast<char>(optopt) + "'"};
        }
        throw UsageError{"unknown option '" + given.substr(0, given.find('=')) + "'"};
      }
      if (c == ':') {
        const OptionSpec* known = FindOption(options, optopt);
        const std::string name = known ? std::string("--") + known->name : given;
        throw UsageError{"option '" + name + "' needs a value (" +
                         (known ? known->argument : "VALUE") + ")"};
      }
      const OptionSpec* found = FindOption(options, c);
      arguments.options_.emplace_back(found->name, found->argument && optarg ? optarg : "");
    }
    for (int i = optind; i < argc; ++i) arguments.operands_.emplace_back(argv[i]);
    return arguments;
  }
};

bool Arguments::Has(std::string_view option) const {
  for (const auto& [name, value] : options_) {
    if (name == option) return true;
  }
  return false;
}

std::string Arguments::Value(std::string_view option) const {
  std::string found;
  for (const auto& [name, value] : options_) {
    if (name == option) found = value;
  }
  return found;
}

std::vector<std::string> Arguments::Values(std::string_view option) const {
  std::vector<std::string> found;
  for (const auto& [name, value] : options_) {
    if (name == option) found.push_back(value);
  }
  return found;
}

namespace {

// Changes into the data directory; a failure is a usage error.
void ChangeDirectory(const std::string& directory, std::string_view from) {
  if (::chdir(directory.c_str()) != 0) {
    throw UsageError{std::string(from) + "cannot change to directory '" + directory +
                     "': " + std::strerror(errno)};
  }
}

int Fail(std::ostream& err, const CommandSpec* command, const UsageError& error) {
  err << "odovant";
  if (command) err << ' ' << command->name;
  err << ": " << error.message << "\n" << ShortUsage(command);
  return 2;
}

}  // namespace

int RunCommandLine(int argc, char** argv, int (*runScreens)(const Arguments& program),
                   CommandIo io) {
  Arguments program;
  try {
    program = CommandLine::Parse(argc, argv, ProgramOptions(), true);
  } catch (const UsageError& error) {
    return Fail(io.err, nullptr, error);
  }
  if (program.Has("help")) {
    io.out << ProgramHelp();
    return 0;
  }
  if (program.Has("version")) {
    io.out << "odovant " << kVersion << "\n";
    return 0;
  }

  const CommandSpec* command = nullptr;
  const auto& operands = program.Operands();
  if (!operands.empty()) {
    for (const CommandSpec& candidate : Commands()) {
      if (candidate.name == operands[0]) command = &candidate;
    }
    if (!command) return Fail(io.err, nullptr, UsageError{"unknown command '" + operands[0] + "'"});
  }

  Arguments arguments;
  if (command) {
    // The command's own arguments, from its name on.
    const int first = argc - static_cast<int>(operands.size());
    std::vector<OptionSpec> options(command->options.begin(), command->options.end());
    options.push_back(kHelpOption);
    try {
      arguments = CommandLine::Parse(argc - first, argv + first, options, false);
    } catch (const UsageError& error) {
      return Fail(io.err, command, error);
    }
    if (arguments.Has("help")) {
      io.out << CommandHelp(*command);
      return 0;
    }
  }

  // The data directory, before anything is opened.
  try {
    // Each -C from the one before, as git does.
    const std::vector<std::string> directories = program.Values("directory");
    for (const std::string& directory : directories) ChangeDirectory(directory, "");
    const char* environment = std::getenv("ODOVANT_DIR");
    if (directories.empty() && environment && *environment) {
      ChangeDirectory(environment, "ODOVANT_DIR: ");
    }
  } catch (const UsageError& error) {
    io.err << "odovant: " << error.message << "\n";
    return 2;
  }

  if (!command) return runScreens(program);
  // What the data files had to tell (a cut-off write rolled back, writes
  // without a journal): one line each, whatever the command's outcome.
  const auto tellFileNotes = [&io, command] {
    for (const FileNote& note : TakeFileNotes()) {
      io.err << "odovant " << command->name << ": " << note.OneLine() << "\n";
    }
  };
  try {
    const int status = command->run(CommandContext{arguments, program, io});
    tellFileNotes();
    return status;
  } catch (const UsageError& error) {
    tellFileNotes();
    return Fail(io.err, command, error);
  } catch (const FileError& error) {
    tellFileNotes();
    io.err << "odovant " << command->name << ": " << error.what() << "\n";
    return 1;
  } catch (const BrokenPipe&) {
    // The reader has gone: nothing more to say. 128 + SIGPIPE, as a shell
    // reports a command ended by a closed pipe.
    return 141;
  }
}

}  // namespace odovant

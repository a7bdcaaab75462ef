#pragma once

#include <span>
#include <string>

#include "program/cli.h"

namespace odovant {

// Each command, defined in its own file (program/NAME_command.cpp) with its
// options, its help text and its handler. A new command is one such file
// and one entry in the table of command_table.cpp.
extern const CommandSpec kExportCommand;
extern const CommandSpec kImportCommand;
extern const CommandSpec kListCommand;
extern const CommandSpec kReportCommand;
extern const CommandSpec kDueCommand;
extern const CommandSpec kRemindCommand;
extern const CommandSpec kOdometerCommand;

// The program's own options (those before the command), and the --help
// every command takes besides its own.
std::span<const OptionSpec> ProgramOptions();
extern const OptionSpec kHelpOption;

// "Usage: odovant ..." and where to read more: the program's when command
// is null, else the command's.
std::string ShortUsage(const CommandSpec* command);

}  // namespace odovant

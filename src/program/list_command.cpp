/*
 * Connects 'odovant list' to RunList: the command refuses operands, passes both output streams and
 * the prefix "odovant list: ", and returns RunList's result as its status.
 */
#include "program/command_table.h"

#include "commands/list.h"
#include "program/command_support.h"

namespace odovant {
namespace {

constexpr std::string_view kListDetails =
    "Shows the five vehicles as a table: the number, the name, the record count and the "
    "mileage of the latest record (the one with the highest number; '-' when there is none). "
    "Creates no file. A vehicle whose files cannot be read shows its number alone, and why "
    "is said on standard error (exit status 1).\n";

int RunListCommand(const CommandContext& context) {
  RequireOperands(context.arguments, 0, "");
  return RunList(context.io.out, context.io.err, "odovant list: ");
}

}  // namespace

// The empty braces are the option table: this command declares no options of its own.
constexpr CommandSpec kListCommand = {
    "list", "list",       "show the five vehicles: name, record count, latest mileage",
    {},     kListDetails, RunListCommand};

}  // namespace odovant

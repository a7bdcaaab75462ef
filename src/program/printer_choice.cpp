/*
 * Picks the printer command, option before environment, and builds the matching sink: a command
 * sink, or the printer file when the command is empty.
 */
#include "program/printer_choice.h"

#include <cstdlib>

#include "console/command_printer.h"
#include "data/records.h"

namespace odovant {

std::string ChosenPrinterCommand(std::string_view commandOption) {
  if (!commandOption.empty()) return std::string(commandOption);
  // getenv gives null for an unset variable, which must not reach std::string.
  const char* variable = std::getenv("ODOVANT_PRINTER");
  return variable != nullptr ? std::string(variable) : std::string();
}

std::unique_ptr<PrinterSink> MakePrinterSink(std::string_view commandOption) {
  std::string command = ChosenPrinterCommand(commandOption);
  if (command.empty()) return std::make_unique<FilePrinterSink>(kPrinterFileName);
  return std::make_unique<CommandPrinterSink>(std::move(command));
}

}  // namespace odovant

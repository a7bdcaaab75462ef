#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/printer.h"

namespace odovant {

// The printer command in force: the command line's (`--printer COMMAND`)
// when given, else the environment's ODOVANT_PRINTER; an empty one counts
// as not given. Empty when neither names a command.
std::string ChosenPrinterCommand(std::string_view commandOption);

// Where the hard copies go: each as one job to the printer command in force,
// or, with none, appended to the printer file as always.
std::unique_ptr<PrinterSink> MakePrinterSink(std::string_view commandOption = {});

}  // namespace odovant

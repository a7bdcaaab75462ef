#include <csignal>
#include <iostream>
#include <memory>

#include "console/make_backend.h"
#include "program/cli.h"
#include "program/flow.h"
#include "program/printer_choice.h"

namespace {

int RunScreens(std::string_view printerCommand) {
  auto backend = odovant::MakeBackend();
  odovant::Console con(*backend, odovant::MakePrinterSink(printerCommand));
  return odovant::RunOdovant(con);
}

}  // namespace

int main(int argc, char** argv) {
  // A write past a file-size limit must fail like a full disk, not kill the
  // program.
  std::signal(SIGXFSZ, SIG_IGN);
  return odovant::RunCommandLine(argc, argv, RunScreens, {std::cout, std::cerr});
}

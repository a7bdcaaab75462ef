#include <csignal>
#include <memory>

#include "console/make_backend.h"
#include "program/flow.h"
#include "program/printer_choice.h"

int main() {
  // A write past a file-size limit must fail like a full disk, not kill the
  // program.
  std::signal(SIGXFSZ, SIG_IGN);
  auto backend = odovant::MakeBackend();
  odovant::Console con(*backend, odovant::MakePrinterSink());
  return odovant::RunOdovant(con);
}

#include <csignal>
#include <memory>

#include "console/make_backend.h"
#include "program/flow.h"

int main() {
  // A write past a file-size limit must fail like a full disk, not kill the
  // program.
  std::signal(SIGXFSZ, SIG_IGN);
  auto backend = odovant::MakeBackend();
  odovant::Console con(*backend,
                       std::make_unique<odovant::FilePrinterSink>(odovant::kPrinterFileName));
  return odovant::RunOdovant(con);
}

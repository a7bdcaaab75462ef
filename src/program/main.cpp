#include <cerrno>
#include <csignal>
#include <iostream>
#include <memory>

#include "base/file_error.h"
#include "commands/output.h"
#include "console/make_backend.h"
#include "program/cli.h"
#include "program/flow.h"
#include "program/printer_choice.h"

namespace {

int RunScreens(const odovant::Arguments& program) {
  const std::string printerCommand = program.Value("printer");
  auto backend = odovant::MakeBackend();
  odovant::Console con(*backend, odovant::MakePrinterSink(printerCommand));
  return odovant::RunOdovant(con);
}

}  // namespace

int main(int argc, char** argv) {
  // A write past a file-size limit must fail like a full disk, not kill the
  // program.
  std::signal(SIGXFSZ, SIG_IGN);
  // The commands' messages go out in large pieces; the screens keep the
  // standard streams to themselves.
  odovant::FdStreamBuffer outBuffer(1);
  odovant::FdStreamBuffer errBuffer(2);
  std::ostream out(&outBuffer);
  std::ostream err(&errBuffer);
  int status = odovant::RunCommandLine(argc, argv, RunScreens, {out, err});
  out.flush();
  // What standard output lost is the command's work (a listing, the help):
  // said, as a write error is, unless the reader has simply gone away.
  if (outBuffer.Error() == EPIPE) {
    if (status == 0) status = 141;
  } else if (outBuffer.Error() != 0) {
    err << "odovant: "
        << odovant::FileError("standard output", odovant::FileOp::kWrite, outBuffer.Error()).what()
        << "\n";
    if (status == 0) status = 1;
  }
  err.flush();
  return status;
}

#include "commands/import.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <vector>

#include "base/file_error.h"
#include "base/file_name.h"
#include "commands/duplicates.h"
#include "commands/input.h"
#include "commands/plausibility.h"
#include "commands/spool.h"
#include "commands/vehicle.h"
#include "data/record_stream.h"

namespace odovant {
namespace {

// Records go in and out 512 at a time (72 KiB): a run fills whole pages of
// a log that started empty (144 x 512 is 18 pages of 4 KiB), so that no page
// is written in two parts.
constexpr std::size_t kRunRecords = 512;

constexpr std::size_t kRunBytes = kRunRecords * MaintenanceRecord::kLength;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Holds back the signals that end a run while the records go in, so that
// Ctrl-C cannot stop an import half-way; they take effect once it is over.
class HoldEndingSignals {
 public:
  HoldEndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals) sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~HoldEndingSignals() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  HoldEndingSignals(const HoldEndingSignals&) = delete;
  HoldEndingSignals& operator=(const HoldEndingSignals&) = delete;

 private:
  sigset_t previous_;
};

bool EndingSignalHeld() {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return false;
  for (const int signal : kEndingSignals) {
    if (sigismember(&pending, signal) == 1) return true;
  }
  return false;
}

// An ending signal came while the records went into the log: they are
// taken back, and the signal takes effect once they are.
struct Interrupted {};

// Where the checked records wait until every row is read and checked.
//
// Straight in the log where it can be (`direct`): each run of records goes
// in after the log's last record as soon as it is read, all under the one
// journal of a WriteGroup, which holds the log's old length. Until the group
// commits, readers alongside see the old length; a problem found later, a
// failure or an ending signal cuts the log back to it (the sink going
// without Commit), and after a crash the next opening does. Where the
// directory takes no journal, the records go to a spool after all, so that
// no unchecked record can stay in the log.
//
// Otherwise (a dry run, rows to leave out, input that may keep the run
// waiting) in a nameless spool, appended to the log once all is checked.
// The checks may fetch any record back (One) either way.
class RecordSink {
 public:
  RecordSink(Vehicle& vehicle, bool direct) : vehicle_(vehicle), direct_(direct) {
    if (direct_) pending_.reserve(kRunBytes);
  }
  ~RecordSink() { Abandon(); }
  RecordSink(const RecordSink&) = delete;
  RecordSink& operator=(const RecordSink&) = delete;

  bool Direct() const { return direct_; }

  void Add(const MaintenanceRecord& record) {
    const auto& bytes = record.Raw();
    if (!direct_) {
      spool_.Append(bytes.data(), bytes.size());
      return;
    }
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    if (pending_.size() >= kRunBytes) WritePending();
  }

  // Record `index` (from 0) of those added.
  MaintenanceRecord One(long long index) const {
    if (!direct_) {
      std::array<std::uint8_t, MaintenanceRecord::kLength> bytes;
      spool_.ReadAt(Offset(index), bytes.data(), bytes.size());
      return MaintenanceRecord(bytes.data());
    }
    if (index >= written_) return MaintenanceRecord(pending_.data() + Offset(index - written_));
    return MaintenanceRecord(log_->Read(first_ + index));
  }

  // Direct: the last records go in and the group commits; the number of the
  // first record added, or 0 when the records went to the spool after all.
  long long Commit() {
    if (direct_ && !pending_.empty()) WritePending();
    if (!direct_) return 0;
    group_->Commit();
    group_.reset();
    kept_ = true;
    return first_;
  }
  // The records went in from the spool: a log made here stays.
  void Keep() { kept_ = true; }

  // The spool's records first..first+count-1 (from 0), to append.
  RecordBytes Run(long long first, long long count) const {
    RecordBytes bytes(static_cast<std::size_t>(count) * MaintenanceRecord::kLength);
    spool_.ReadAt(Offset(first), bytes.data(), bytes.size());
    return bytes;
  }
  void Flush() { spool_.Flush(); }

 private:
  static std::uint64_t Offset(long long index) {
    return static_cast<std::uint64_t>(index) * MaintenanceRecord::kLength;
  }

  void WritePending() {
    if (!group_) {
      existed_ = vehicle_.HasLog();
      log_ = &vehicle_.LogForAppending();
      first_ = log_->Count() + 1;
      group_.emplace(*log_);
    }
    if (EndingSignalHeld()) throw Interrupted{};
    try {
      log_->WriteRun(first_ + written_, pending_);
    } catch (const FileError&) {
      // A log that cannot take them (full, read-only) is told of after
      // every row is checked, as where the records wait in the spool; one
      // that could not even be put back, at once.
      ToSpool();
      if (log_->Count() != first_ - 1) throw;
      return;
    }
    // No journal guards them: taken back, to wait in the spool.
    if (written_ == 0 && !group_->Journaled()) {
      ToSpool();
      return;
    }
    written_ += static_cast<long long>(pending_.size() / MaintenanceRecord::kLength);
    pending_.clear();
  }

  // The records so far into the spool (those in the log read back), the log
  // cut back; the import goes on as where the input is not a file.
  void ToSpool() {
    for (long long done = 0; done < written_; done += static_cast<long long>(kRunRecords)) {
      const long long n = std::min(static_cast<long long>(kRunRecords), written_ - done);
      const RecordBytes bytes = log_->ReadRun(first_ + done, n);
      spool_.Append(bytes.data(), bytes.size());
    }
    spool_.Append(pending_.data(), pending_.size());
    pending_ = RecordBytes();
    written_ = 0;
    group_.reset();
    direct_ = false;
  }

  // Without Commit: the log cut back to its old length (by the group), and
  // one this import made and did not keep removed.
  void Abandon() noexcept {
    group_.reset();
    if (existed_ || kept_ || !log_) return;
    try {
      DeleteFile(log_->Name());
    } catch (const FileError&) {
      // An empty log is what the chooser would make.
    }
  }

  Vehicle& vehicle_;
  bool direct_;
  Spool spool_;
  RecordBytes pending_;  // direct: the records not yet in the log
  RecordFile* log_ = nullptr;
  std::optional<RecordFile::WriteGroup> group_;
  bool existed_ = true;
  bool kept_ = false;
  long long first_ = 0;    // the number the first record takes
  long long written_ = 0;  // the records in the log
};

std::string Records(long long n) {
  return std::to_string(n) + (n == 1 ? " record" : " records");
}

std::string Where(long long first, long long count) {
  if (count == 1) return "as record " + std::to_string(first);
  return "as records " + std::to_string(first) + " to " + std::to_string(first + count - 1);
}

// Which of the records read are left out (--new: already in the log), one
// bit a record.
class LeftOut {
 public:
  void Add(long long index) {
    const auto i = static_cast<std::size_t>(index);
    if (bits_.size() <= i / 64) bits_.resize(i / 64 + 1, 0);
    bits_[i / 64] |= std::uint64_t{1} << (i % 64);
    ++count_;
  }
  bool Has(long long index) const {
    const auto i = static_cast<std::size_t>(index);
    return i / 64 < bits_.size() && (bits_[i / 64] >> (i % 64) & 1) != 0;
  }
  long long Count() const { return count_; }

 private:
  std::vector<std::uint64_t> bits_;
  long long count_ = 0;
};

// What the first pass found.
struct FirstPass {
  long long records = 0;     // good rows, each a record in the spool
  long long duplicates = 0;  // rows equal to a record of the log
  long long warnings = 0;    // the plausibility rules' findings, where they are warnings
  LeftOut leftOut;           // the duplicates, with --new
};

std::string Rows(long long n) {
  return std::to_string(n) + (n == 1 ? " row" : " rows");
}

// The plausibility rules over the rows read: the log's records first, as
// the context each new row is judged in (named by their negative number).
class ImportPlausibility {
 public:
  ImportPlausibility(const ImportRequest& request, const Vehicle& vehicle, ImportReader& reader,
                     const RecordSink& spool, long long& warnings)
      : rules_(
            ContextOf(vehicle.Sheet(), request.maxGap),
            [&reader, &warnings, strict = request.strict](long long line, std::string_view field,
                                                          const std::string& what) {
              const std::string column = field == "Mileage"       ? reader.ColumnName(0)
                                         : field == "ServiceDate" ? reader.ColumnName(1)
                                                                  : std::string();
              if (strict) {
                reader.Problem(line, column, what);
              } else {
                ++warnings;
                reader.Report(line, column, what);
              }
            },
            [](long long id) {
              return id < 0 ? "record " + std::to_string(-id)
                            : "the row on line " + std::to_string(id);
            },
            [&vehicle, &spool](long long key) {
              return key < 0 ? MaintenanceRecord(vehicle.Log().Read(-key)) : spool.One(key);
            }) {
    if (!vehicle.HasLog()) return;
    RecordStream stream(vehicle.Log(), vehicle.Count(), RecordStream::Order::kOldestFirst,
                        RecordStream::kLongRunLength);
    while (stream.Next()) {
      rules_.Add(stream.Record(), -stream.Number(), -stream.Number(), false);
    }
  }
  void Add(const MaintenanceRecord& record, long long line, long long index) {
    rules_.Add(record, line, index);
  }
  void Finish() { rules_.Finish(); }

 private:
  PlausibilityRules rules_;
};

// The first pass: every row read, checked and put in the spool; the rows
// already in the log found; the plausibility rules applied.
FirstPass ReadAndCheck(const ImportRequest& request, Vehicle& vehicle, ImportReader& reader,
                       RecordSink& spool, const std::string& fileName, std::ostream& err) {
  FirstPass pass;
  const long long countBefore = vehicle.Count();
  std::optional<DuplicateFinder> finder;
  if (!request.allowDuplicates && countBefore > 0) {
    finder.emplace(
        vehicle.Log(), countBefore,
        [&](long long line, long long index, long long number) {
          ++pass.duplicates;
          if (request.onlyNew) {
            pass.leftOut.Add(index);
          } else {
            err << fileName << ':' << line << ": the same as record " << number << " of "
                << vehicle.Label() << "\n";
          }
        },
        [&](long long index) { return spool.One(index); });
  }
  ImportPlausibility plausibility(request, vehicle, reader, spool, pass.warnings);
  MaintenanceRecord record;
  long long line = 0;
  while (reader.Next(record, line)) {
    // Into the sink first: the checks may fetch it back at once.
    spool.Add(record);
    if (finder) finder->Check(record, line, pass.records);
    plausibility.Add(record, line, pass.records);
    ++pass.records;
  }
  if (finder) finder->Finish();
  plausibility.Finish();
  return pass;
}

// Why nothing is imported, told on err; false when the import goes on.
bool Refused(const ImportRequest& request, const ImportReader& reader, const FirstPass& pass,
             const std::string& fileName, std::ostream& err) {
  const bool duplicates = pass.duplicates > 0 && !request.onlyNew;
  if (reader.Problems() == 0 && !duplicates) return false;
  std::string why;
  if (reader.Problems() > 0) {
    why = std::to_string(reader.Problems()) + (reader.Problems() == 1 ? " problem" : " problems") +
          " in " + fileName;
  }
  if (duplicates) {
    if (!why.empty()) why += "; ";
    why += std::to_string(pass.duplicates) + (pass.duplicates == 1 ? " row is" : " rows are") +
           " already in the log (--new adds the others, --allow-duplicates adds them all the "
           "same)";
  }
  err << "odovant import: nothing imported: " << why << "\n";
  if (reader.InexactNumbers() > 0) {
    err << "odovant import: --round stores each number that cannot be stored exactly as its "
           "nearest value, and lists it\n";
  }
  return true;
}

// The lines after the first of the summary, the same for a dry run and the
// real one but for the tense of the notes.
std::string SummaryDetails(const ImportRequest& request, const ImportReader& reader,
                           const FirstPass& pass) {
  std::string out;
  if (request.onlyNew && pass.leftOut.Count() > 0) {
    out += Rows(pass.leftOut.Count()) + " already in the log: left out (--new)\n";
  }
  if (reader.FuelRows() > 0) {
    out += Rows(reader.FuelRows()) + " of fuel fill-ups skipped: they are not services\n";
  }
  if (reader.OtherVehicleRows() > 0) {
    out += Rows(reader.OtherVehicleRows()) + " of other vehicles skipped (--vehicle " +
           request.options.vehicle + ")\n";
  }
  if (reader.RowsWithNotesOrTags() > 0) {
    const long long n = reader.RowsWithNotesOrTags();
    out += reader.UnkeptColumns() + " " + (request.dryRun ? "would not be" : "were not") +
           " kept: Odovant has no such fields (" + Rows(n) + (n == 1 ? " has" : " have") +
           " them)\n";
  }
  return out;
}

// Appends the records of the spool that are not left out, in runs, under
// one journal: a failure, or a crash, takes them all back. Returns the
// number of the first record added.
long long Append(Vehicle& vehicle, const RecordSink& spool, const FirstPass& pass, bool existed) {
  const HoldEndingSignals hold;
  RecordFile& log = vehicle.LogForAppending();
  // The count again, just before: whatever was added meanwhile stays.
  const long long count = log.Count();
  try {
    RecordFile::WriteGroup group(log);
    long long written = 0;
    const auto run = static_cast<long long>(kRunRecords);
    for (long long done = 0; done < pass.records; done += run) {
      const long long n = std::min(run, pass.records - done);
      RecordBytes bytes = spool.Run(done, n);
      if (pass.leftOut.Count() > 0) {
        // Close up the records left out.
        std::size_t kept = 0;
        for (long long i = 0; i < n; ++i) {
          if (pass.leftOut.Has(done + i)) continue;
          std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * MaintenanceRecord::kLength),
                      MaintenanceRecord::kLength,
                      bytes.begin() + static_cast<std::ptrdiff_t>(kept));
          kept += MaintenanceRecord::kLength;
        }
        bytes.resize(kept);
      }
      if (bytes.empty()) continue;
      log.WriteRun(count + 1 + written, bytes);
      written += static_cast<long long>(bytes.size() / MaintenanceRecord::kLength);
    }
    group.Commit();
  } catch (const FileError&) {
    if (!existed) {
      try {
        DeleteFile(log.Name());  // the log this import made, empty again
      } catch (const FileError&) {
        // An empty log is what the chooser would make; the failure of the
        // append is what gets reported.
      }
    }
    throw;
  }
  return count + 1;
}

int Import(const ImportRequest& request, Vehicle& vehicle, InputFile& input, std::ostream& out,
           std::ostream& err) {
  // A dry run keeps the records too: the rows already in the log are found
  // from them. The records go straight into the log from a regular file when
  // none may be left out; the ending signals are held from the first row
  // then, and looked for before each run goes in.
  const bool existed = vehicle.HasLog();
  const bool direct =
      !request.dryRun && input.IsRegular() && !(request.onlyNew && vehicle.Count() > 0);
  std::optional<HoldEndingSignals> hold;
  if (direct) hold.emplace();
  RecordSink sink(vehicle, direct);
  ImportReader reader(input, input.Name(), request.options, err);
  const FirstPass pass = ReadAndCheck(request, vehicle, reader, sink, input.Name(), err);
  if (Refused(request, reader, pass, input.Name(), err)) return 1;

  const long long adding = pass.records - pass.leftOut.Count();
  const std::string details = SummaryDetails(request, reader, pass);
  if (pass.warnings > 0) {
    err << "odovant import: " << pass.warnings << (pass.warnings == 1 ? " row looks" : " rows look")
        << " wrong (above): " << (request.dryRun ? "they would be" : "they are")
        << " imported all the same (--strict refuses them)\n";
  }
  if (request.dryRun || adding == 0) {
    if (adding == 0) {
      out << "0 records " << (request.dryRun ? "would be added" : "added") << " to "
          << vehicle.Label() << "\n";
    } else {
      out << Records(adding) << " would be added to " << vehicle.Label() << " "
          << Where(vehicle.Count() + 1, adding) << "\n";
    }
    out << details;
    out.flush();
    return 0;
  }
  long long first = sink.Commit();
  hold.reset();
  if (first == 0) {
    sink.Flush();
    first = Append(vehicle, sink, pass, existed);
    sink.Keep();
  }
  out << Records(adding) << " added to " << vehicle.Label() << " " << Where(first, adding) << "\n"
      << details;
  out.flush();
  return 0;
}

}  // namespace

int RunImport(const ImportRequest& request, std::ostream& out, std::ostream& err) {
  Vehicle vehicle = OpenVehicle(request.slot);
  InputFile input(request.file);
  try {
    return Import(request, vehicle, input, out, err);
  } catch (const Interrupted&) {
    // Only where the signal does not end the run once it is let through.
    err << "odovant import: interrupted: nothing imported: " << vehicle.Label()
        << " is as it was\n";
    return 1;
  } catch (const FileError& error) {
    err << "odovant import: " << error.what() << "\n"
        << "odovant import: nothing imported: " << vehicle.Label() << " is as it was\n";
    return 1;
  }
}

}  // namespace odovant

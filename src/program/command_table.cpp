/*
 * Holds the program's own options, its help texts and the table of commands, and builds from them
 * the strings that --help and usage errors print. The option tables serve both the parser and the
 * help, so the two agree on names and values. ProgramHelp and CommandHelp lay out their columns
 * with padding, then pass the result through Wrap, which finds the columns again by looking for
 * double spaces. Nothing here prints or keeps changing state; callers write the returned strings
 * to their own streams.
 */
#include "program/command_table.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace odovant {
namespace {

// ---------------------------------------------------------------------------
// The program's own options.

constexpr OptionSpec kProgramOptions[] = {
    {"directory", 'C', "DIR",
     "use the data files in DIR: change into it first (relative paths after it are relative to "
     "DIR)"},
    {"printer", 0, "COMMAND",
     "send each hard copy of the screens as one print job to COMMAND, run by /bin/sh with the "
     "printed lines on its input (for example 'lp -d office'); overrides ODOVANT_PRINTER"},
    {"help", 'h', nullptr, "show this help and exit"},
    {"version", 'V', nullptr, "show the version and exit"},
};

// Leaves out "Usage: odovant ", which ShortUsage and ProgramHelp put before it.
constexpr std::string_view kProgramUsage = "[-C DIR] [COMMAND [ARGUMENT...]]";

// Help texts are written a logical line at a time and wrapped at 80
// columns when printed (see Wrap): a line "  term  text" wraps under its
// text, any other under its own indentation.
constexpr std::string_view kProgramAbout =
    "Keeps the maintenance and repair history of up to five vehicles. Without a command it "
    "opens the screens (in a terminal of at least 80 columns by 25 rows); the commands move "
    "records in and out of the data files.\n";

// A term may hold single spaces, as "Car1File.001 ... Car5File.001" does, but at least two must
// stand before its text, because Wrap takes the first double space as the end of the term.
constexpr std::string_view kProgramDetails =
    "Environment:\n"
    "  ODOVANT_DIR      the data directory when -C is not given (ignored when empty); "
    "without either, the current directory\n"
    "  ODOVANT_PRINTER  the printer command when --printer is not given (ignored when empty); "
    "without either, hard copies are appended to Odovant.PRN\n"
    "\n"
    "Printing:\n"
    "  A hard copy of the history, the cost analysis or the vehicle sheet goes to the printer "
    "command as one job, from its first line to its last, page pauses included, in exactly the "
    "bytes Odovant.PRN would get (UTF-8 text). The command's own output is kept off the "
    "screen. A command that cannot start, ends with a status other than 0, stops reading, takes "
    "nothing for 10 seconds or is still running 10 seconds after the last line is a printer "
    "failure: the screen says why, and the program goes on.\n"
    "  On a CUPS printer:  odovant --printer 'lp -d office'   (lpstat -p lists the printers)\n"
    "  To a PDF file:      odovant --printer 'lp -d PDF'   (the queue that Debian's "
    "printer-driver-cups-pdf adds; the PDF goes to ~/PDF)\n"
    "  For a report to hand over, 'odovant report VEHICLE --output FILE.html' makes an HTML "
    "page that prints well from any browser, to paper or to PDF.\n"
    "\n"
    "Files, in the data directory:\n"
    "  Odovant.INI                    the colour choice\n"
    "  CARNAMES.001                   the five vehicle names\n"
    "  Car1File.001 ... Car5File.001  each vehicle's maintenance log\n"
    "  Veh1Stat.001 ... Veh5Stat.001  each vehicle's identification sheet\n"
    "  Odovant.PRN                    the printer: hard copies are appended to it (unless a "
    "printer command is given)\n"
    "  Odovant.due                    months between services and odometer readings (odovant "
    "remind, odovant odometer)\n"
    "\n"
    "Exit status: 0 success, 1 the work failed, 2 a usage error ('odovant due': 3 when a "
    "service is due).\n"
    "\n"
    "Run 'odovant COMMAND --help' for the options of a command.\n";

// ---------------------------------------------------------------------------
// Help texts.

// Wraps each line of text at 80 columns. A line "  term  text" goes on
// under its text; any other line under its own indentation.
std::string Wrap(std::string_view text) {
  // Lengths are counted in bytes, which match columns as long as the help texts are ASCII.
  constexpr std::size_t kWidth = 80;
  std::string out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is taken whole and still gets one in the output. A text that
    // ends in a newline gains no extra blank line, since nothing is left to loop over.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // A line that fits is copied untouched, which also keeps blank lines.
    if (line.size() <= kWidth) {
      out += line;
      out += '\n';
      continue;
    }
    // Finds the column where continuation lines start. For "  ODOVANT_DIR      the data directory
    // ..." hang is first 2, the gap is found at 13 and hang becomes 19, where "the" begins.
    // Without a double space hang stays at the indentation.
    std::size_t hang = line.find_first_not_of(' ');
    const std::size_t gap = line.find("  ", hang);
    if (gap != std::string_view::npos) hang = line.find_first_not_of(' ', gap);
    // Starts with the indentation or the whole term and its padding, so the first word must follow
    // with neither a space nor a line break before it; that is what first is for.
    std::string current(line.substr(0, hang));
    std::string_view rest = line.substr(hang);
    bool first = true;
    while (!rest.empty()) {
      // In a run of spaces each extra space yields an empty word, so wider gaps within a wrapped
      // line survive unless the line breaks there.
      const std::size_t space = rest.find(' ');
      const std::string_view word = rest.substr(0, space);
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
      // The 1 is the joining space, so a line of exactly 80 is still allowed. On a break that
      // space is dropped.
      if (!first && current.size() + 1 + word.size() > kWidth) {
        out += current + '\n';
        current.assign(hang, ' ');
      } else if (!first) {
        current += ' ';
      }
      // A word too long for any line (a header line) breaks after a comma.
      std::string_view piece = word;
      // The cut falls after the last comma that fits: with 2 columns used, room is 78, and a comma
      // at index 77 fills the line to 80. Each turn removes at least the comma, so the loop ends.
      // With no comma in reach the piece is left to run past the edge uncut, and the next word
      // starts a new line.
      while (current.size() + piece.size() > kWidth) {
        const std::size_t room = kWidth - current.size();
        const std::size_t comma = piece.substr(0, room).rfind(',');
        if (comma == std::string_view::npos) break;
        out += current + std::string(piece.substr(0, comma + 1)) + '\n';
        current.assign(hang, ' ');
        piece.remove_prefix(comma + 1);
      }
      current += piece;
      first = false;
    }
    out += current + '\n';
  }
  return out;
}

// Needs two passes, because the padding depends on the widest left part, known only once all are
// built.
std::string OptionLines(std::span<const OptionSpec> options) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::size_t width = 0;
  for (const OptionSpec& option : options) {
    // Both forms are 6 characters wide, so the long names line up whether or not there is a short
    // one.
    std::string left = option.shortName ? std::string("  -") + option.shortName + ", " : "      ";
    left += "--";
    left += option.name;
    if (option.argument) {
      left += ' ';
      left += option.argument;
    }
    width = std::max(width, left.size());
    lines.emplace_back(left, option.help);
  }
  std::string out;
  for (const auto& [left, help] : lines) {
    // Pads to the widest left part plus 2. For the options of "due" the widest is "  -m, --mileage
    // VEHICLE=MILES" at 29, so "  -q, --quiet" at 13 gets 18 spaces and its text starts at column
    // 31. The 2 is the least that Wrap recognizes as a gap.
    out += left + std::string(width - left.size() + 2, ' ') + help + "\n";
  }
  return Wrap(out);
}

}  // namespace

// RunCommandLine and CommandHelp append this to a command's options, so a command's own table
// leaves out both "help" and 'h'. The extern declaration in the header gives it external linkage,
// which constexpr alone would not.
constexpr OptionSpec kHelpOption = {"help", 'h', nullptr, "show this help and exit"};

// The view stays valid for the whole run, as the array is static.
std::span<const OptionSpec> ProgramOptions() {
  return kProgramOptions;
}

std::string ShortUsage(const CommandSpec* command) {
  std::string out = "Usage: odovant ";
  if (command) {
    // Added here for every command, so a command's usage text begins with its own name.
    out += "[-C DIR] ";
    out += command->usage;
    out += "\nTry 'odovant ";
    out += command->name;
    out += " --help' for more information.\n";
  } else {
    out += kProgramUsage;
    out += "\nTry 'odovant --help' for more information.\n";
  }
  return out;
}

// ---------------------------------------------------------------------------
// The table of commands, in the order the help lists them.

std::span<const CommandSpec> Commands() {
  // One entry a line, so that adding a command is a line of its own.
  // clang-format off
  static const CommandSpec kCommands[] = {
      kExportCommand,
      kImportCommand,
      kReportCommand,
      kListCommand,
      kDueCommand,
      kRemindCommand,
      kOdometerCommand,
  };
  // clang-format on
  return kCommands;
}

std::string ProgramHelp() {
  std::string out = "Usage: odovant ";
  out += kProgramUsage;
  out += "\n\n";
  out += Wrap(kProgramAbout);
  out += "\nCommands:\n";
  // The longest name sets the column of the summaries. If it had 8 letters, "due" would be
  // followed by 8 spaces and its summary would start at column 13.
  std::size_t width = 0;
  for (const CommandSpec& command : Commands()) width = std::max(width, command.name.size());
  std::string commands;
  for (const CommandSpec& command : Commands()) {
    commands += "  " + std::string(command.name) +
                std::string(width - command.name.size() + 3, ' ') + std::string(command.summary) +
                "\n";
  }
  out += Wrap(commands);
  out += "\nOptions:\n";
  out += OptionLines(kProgramOptions);
  out += "\n";
  out += Wrap(kProgramDetails);
  return out;
}

std::string CommandHelp(const CommandSpec& command) {
  std::string out = "Usage: odovant [-C DIR] ";
  out += command.usage;
  out += "\n\n";
  out += Wrap(command.details);
  // The command's table is a read-only view, so --help is added to a copy, where it comes last as
  // it does for the parser.
  std::vector<OptionSpec> options(command.options.begin(), command.options.end());
  options.push_back(kHelpOption);
  out += "\nOptions:\n";
  out += OptionLines(options);
  return out;
}

}  // namespace odovant

/*
 * Shows the built-in manual as a chain of full screens, each held until a line of input arrives.
 * Pages() owns the texts as one constant list, and ShowDocs walks it from front to back, clearing,
 * printing and prompting for each entry, so the order of the list is the order of reading. Nothing
 * is read from disk. Control then goes to the return point, which draws the menu again from
 * scratch.
 */
#include "app/docs.h"

#include <string_view>
#include <vector>

namespace odovant {
namespace {

// One documentation page: its text lines, printed from row 3, and the prompt
// that ends it. Every line fits in 80 columns and no page is taller than 17
// rows, so the prompt lands on row 24 at the latest and nothing scrolls.
struct Page {
  // The views own no characters. They point at string literals, which last for the whole run; a
  // view of a temporary std::string would dangle once the list was built. An empty string is a
  // blank row and counts towards the 17, also at the end of a page, where it widens the gap before
  // the prompt from four blank rows to five.
  std::vector<std::string_view> lines;
  // Kept apart from the lines because the blank rows go in between and because LineInput both
  // prints it and waits.
  std::string_view prompt;
};

// The texts quote menu entries word for word, such as "3. Set up name file.", and give their
// number, so a change to kMenuLines has to be repeated here. They hold ASCII characters alone,
// which have the same bytes in UTF-8 and code page 437.
const std::vector<Page>& Pages() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and later visits reuse the list. A new page is one more entry at its place in the reading
  // order; ShowDocs needs no change for it.
  static const std::vector<Page> pages = {
      {{
           "                              ODOVANT  version 2.1",
           "",
           "                Automotive maintenance file for up to five vehicles",
           "",
           "        Odovant keeps the maintenance and repair history of up to five",
           "    vehicles, with an identification and statistics sheet for each one.",
           "",
           "        All data is kept in files in the current directory, the one in which",
           "    the program was started: \"Odovant.INI\" (screen colours),",
           "    \"CARNAMES.001\" (vehicle names), \"Car1File.001\" to \"Car5File.001\"",
           "    (maintenance records) and \"Veh1Stat.001\" to \"Veh5Stat.001\" (vehicle",
           "    sheets).  Keep these files together, and copy them now and then to",
           "    keep a spare set.",
           "",
           "        Hard copies are added to the end of the file \"Odovant.PRN\" in the",
           "    same directory, from where they can be printed or kept.",
           "",
       },
       "Press ENTER for Odovant DOCS..."},
      {{
           "           Documentation for Odovant auto maintenance program",
           "",
           "Before starting:  Choose a directory on a disk with plenty of room for the",
           "    data, since every record of every vehicle is kept in the directory in",
           "    which Odovant runs.",
           "",
           "To begin:  Open a terminal window, change to the directory that holds the",
           "    data and type odovant.  The first run shows a black-and-white screen",
           "    and asks whether a colour monitor is used.  The choice is written, with",
           "    the matching colour values, to the initialisation file \"Odovant.INI\"",
           "    and is used automatically on later runs.  To switch between screen",
           "    types, erase the file \"Odovant.INI\" and start again.",
           "",
           "        After the choice comes the opening screen.  Press ENTER there to",
           "    reach the first menu.",
       },
       "ENTER to continue..."},
      {{
           "Top Menu:  The first menu lists 7 choices under its title, FUNCTION CHOICE.",
           "    Type the number of a choice and press ENTER; D shows these pages.",
           "",
           "        On first use, choose \"3. Set up name file.\" to name up to five",
           "    vehicles in a second menu, SYSTEM SETUP.  The names are stored in the",
           "    file \"CARNAMES.001\" and can be changed or deleted at any time.",
           "",
           "        Next, choose \"6. Enter/view veh. stats.\" and fill in the 24 items of",
           "    each vehicle's sheet, kept in \"Veh1Stat.001\" to \"Veh5Stat.001\".  The",
           "    mileage at purchase and the maintenance interval are needed by other",
           "    features: the cost analysis and the next-maintenance reminder.",
           "",
           "        With names and sheets in place, return to the top menu and choose",
           "    \"1. Enter maintenance data.\" to begin the log of a vehicle, kept in",
           "    \"Car1File.001\" to \"Car5File.001\".",
       },
       "Press ENTER to continue..."},
      {{
           "Entering data:  A vehicle menu is shown over the top menu; choose the",
           "    vehicle by its number.  The entry screen holds 10 items for each",
           "    maintenance or repair: mileage, date, description, dealer, location,",
           "    cost and the numbers and types of two documents.  Each item is a",
           "    contrasting space that shows its allowed length.",
           "",
           "        Type dates with the '/', as in 03/15/91.  Commas are only allowed in",
           "    an entry enclosed in quotation marks, as in \"Brakes, front and rear\".",
           "    Entries must not be longer than their space.",
           "",
           "        Errors can be corrected later through \"5. Correct existing record.\"",
           "    on the top menu.",
           "",
           "        After each record the program asks whether to enter another (y/n);",
           "    n returns to the top menu.",
       },
       "Press ENTER to continue..."},
      {{
           "See Maintenance Records:  Choose 2 and a vehicle to see its records scroll",
           "    up one page at a time, newest first.  After the last record the mileage",
           "    at which the next scheduled maintenance falls due is shown.",
           "",
           "        Then a hard copy can be printed.  It lists the records oldest first",
           "    and pauses at the end of each page.  It is added to the end of the file",
           "    \"Odovant.PRN\" in the current directory.",
           "",
       },
       "Press ENTER to continue..."},
      {{
           "Cost analysis:  It is reached through \"2. See maintenance records.\" by",
           "    answering y to the cost-analysis question that follows the records and",
           "    the hard-copy offer.  It divides the cost of repairs by the miles",
           "    travelled since purchase, record by record, which helps decide when a",
           "    car has become too costly to keep.  It is only as accurate as the",
           "    records, and it assumes that the mileage at purchase of a used vehicle",
           "    is entered on the vehicle sheet.  It too can be printed to the file",
           "    \"Odovant.PRN\".",
           "",
           "        The current cost per mile is found by going through the same steps",
           "    without a new entry: answer y to the question that follows the cost",
           "    analysis and its hard-copy offer, and type the current mileage.  The",
           "    screen shows the miles since the last service and the cost per mile",
           "    up to that reading.",
           "",
       },
       "Press ENTER to continue..."},
      {{
           "Support:  Odovant is easy to operate: follow the prompts on each screen and",
           "    end every answer with ENTER.  D on the top menu shows these pages again.",
           "",
           "        Problems, questions and suggestions are welcome.  Please report them",
           "    on the project's issue tracker, saying what was typed and what the",
           "    screen showed, with a copy of the data files concerned if you can.",
           "",
           "        Thank you for using Odovant.",
           "",
       },
       "Press ENTER to return to Odovant..."},
  };
  return pages;
}

}  // namespace

Step ShowDocs(Session& s) {
  Console& con = s.con;
  // Set once, ahead of the loop: no step in it picks other colours, so each page is cleared and
  // printed with this pair.
  con.SetColor(kLightGrey, s.colors.backColor);
  for (const Page& page : Pages()) {
    con.Clear();
    // Two line ends take the cursor from row 1 to row 3.
    con.EndLine();
    con.EndLine();
    for (const std::string_view line : page.lines) con.WriteLine(line);
    // A page of n lines leaves the cursor on row 3 + n, and these four line ends bring the prompt
    // to row 7 + n. The first page has 17 lines and prompts on row 24; the page on maintenance
    // records has 8 and prompts on row 15. An eighteenth line would break the limit stated at
    // Page.
    for (int i = 0; i < 4; ++i) con.EndLine();
    // The answer is dropped, so whatever is typed turns the page; there is no way back, and none
    // out before the last page.
    con.LineInput(page.prompt);
  }
  return Step::kReturnPoint;
}

}  // namespace odovant

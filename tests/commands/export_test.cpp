#include "commands/export.h"

#include <gtest/gtest.h>

#include <string>

#include "support/vehicle_files.h"

namespace odovant {
namespace {

using testing::MakeRecord;

std::string Row(long long number, const MaintenanceRecord& record) {
  std::string row;
  AppendCsvRow(number, record, row);
  return row;
}

// The rows of Odovant's own CSV: the usual row of plain texts, and each kind
// of text that takes the long way (a quote, code page 437, a zero byte).
TEST(CsvExport, RowsQuoteTrimAndConvertAsTheFormatSays) {
  // Commas and blanks at an end are quoted; the date and the document
  // numbers keep their trailing blanks; whole and short numbers.
  EXPECT_EQ(Row(7, MakeRecord({.mileage = 509.5f,
                               .date = "03/15/91",
                               .description = "Oil, filter",
                               .dealer = "Northside",
                               .cost = 38.99f,
                               .doc1Number = "1",
                               .doc1Type = "Invoice"})),
            "7,509.5,03/15/91,\"Oil, filter\",Northside,,38.99,\"1     \",Invoice,,\n");
  EXPECT_EQ(Row(8, MakeRecord({.mileage = 120000,
                               .date = "1/5/91",
                               .description = "Said \"ok\"",
                               .dealer = "Caf\x82",
                               .cost = 123456.75f})),
            "8,120000,\"1/5/91  \",\"Said \"\"ok\"\"\",Caf\u00e9,,123456.75,,,,\n");
  EXPECT_EQ(Row(9, MakeRecord({.mileage = -3.25f,
                               .date = "03/15/91",
                               .description = " lead",
                               .location = std::string("a\0b", 3),
                               .cost = 0.005f,
                               .doc1Number = "  12"})),
            "9,-3.25,03/15/91,\" lead\",,a b,0.005,\"12  \",,,\n");
  // A record never written: zero bytes alone.
  EXPECT_EQ(Row(10, MaintenanceRecord()), "10,0,,,,,0,,,,\n");
}

}  // namespace
}  // namespace odovant

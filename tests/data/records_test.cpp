/*
 * Pins the stored form of the data files: exact bytes, field offsets, padding and names. Values
 * are mostly set through the record classes and compared as raw bytes, so a layout change that
 * writing and reading share still fails here.
 */
#include "data/records.h"

#include <gtest/gtest.h>

namespace odovant {
namespace {

TEST(ColorSetRecord, StoredBytes) {
  EXPECT_EQ(ColorSet::Color().Encode(),
            (RecordBytes{0x01, 0x00, 0x04, 0x00, 0x17, 0x00, 0x14, 0x00, 0x10, 0x00}));
  EXPECT_EQ(ColorSet::Monochrome().Encode(),
            (RecordBytes{0x00, 0x00, 0x07, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(ColorSet::Decode(RecordBytes(10, 0)), ColorSet{});
  EXPECT_EQ(ColorSet::Decode(ColorSet::Color().Encode()), ColorSet::Color());
  EXPECT_TRUE(ColorSet::Monochrome().IsMonochrome());
  EXPECT_FALSE(ColorSet::Color().IsMonochrome());
  // An all-zero set starts with the same two zero bytes as the monochrome one, so those alone must
  // not decide the answer.
  EXPECT_FALSE(ColorSet{}.IsMonochrome());
}

TEST(MaintenanceRecordLayout, FieldsSitAtTheirOffsets) {
  MaintenanceRecord r;
  r.SetNumber(MaintenanceRecord::kMileage, 7000.0f);
  r.SetText(MaintenanceRecord::kServiceDate, "1/5/91", Justify::kRight);
  r.SetText(MaintenanceRecord::kDescription, "Oil change", Justify::kLeft);
  r.SetNumber(MaintenanceRecord::kCost, 19.95f);
  r.SetText(MaintenanceRecord::kDoc1Number, "123", Justify::kRight);
  // Twelve characters for eight bytes: text that is too long is cut at the field's end.
  r.SetText(MaintenanceRecord::kDoc2Type, "INVOICE-LONG", Justify::kLeft);
  const RecordBytes bytes = r.Bytes();
  ASSERT_EQ(bytes.size(), 144u);
  // The fourth byte is the exponent plus 128: 7000 lies between 2^12 and 2^13, so 128 + 13 = 141,
  // or 0x8D. The cost 19.95 lies between 2^4 and 2^5, which gives 133, or 0x85.
  EXPECT_EQ(RecordBytes(bytes.begin(), bytes.begin() + 4), (RecordBytes{0x00, 0xC0, 0x5A, 0x8D}));
  EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 12), "  1/5/91");
  EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 62),
            "Oil change" + std::string(40, ' '));
  EXPECT_EQ(RecordBytes(bytes.begin() + 112, bytes.begin() + 116),
            (RecordBytes{0x9A, 0x99, 0x1F, 0x85}));
  EXPECT_EQ(std::string(bytes.begin() + 116, bytes.begin() + 122), "   123");
  EXPECT_EQ(std::string(bytes.begin() + 136, bytes.begin() + 144), "INVOICE-");
  EXPECT_EQ(r.DealerName(), std::string(25, '\0')) << "unwritten bytes stay zero";
}

TEST(MaintenanceRecordLayout, UntouchedBytesRoundTripExactly) {
  RecordBytes odd(144);
  // 37 is odd, so these 144 bytes all differ (11, 48, 85 and so on, modulo 256) and a shifted or
  // swapped byte shows.
  for (std::size_t i = 0; i < odd.size(); ++i) odd[i] = static_cast<std::uint8_t>(i * 37 + 11);
  odd[3] = 0;  // a mileage of exponent 0 with junk mantissa bytes
  MaintenanceRecord r(odd);
  r.SetText(MaintenanceRecord::kDealerName, "Joe's", Justify::kLeft);
  RecordBytes want = odd;
  const std::string dealer = "Joe's" + std::string(20, ' ');
  std::copy(dealer.begin(), dealer.end(), want.begin() + 62);
  EXPECT_EQ(r.Bytes(), want);
  // Exponent 0 reads as zero whatever the other three bytes hold, yet those bytes were kept above.
  EXPECT_EQ(r.Mileage(), 0.0f);
}

TEST(VehicleSheetLayout, ShortViewReadsTheSameNumbers) {
  VehicleSheet sheet;
  sheet.SetNumber(VehicleSheet::kServiceInterval, 3000.0f);
  sheet.SetNumber(VehicleSheet::kPurchaseMileage, 10000.0f);
  sheet.SetText(VehicleSheet::kBuyerAddress, "end", Justify::kLeft);
  const RecordBytes bytes = sheet.Bytes();
  ASSERT_EQ(bytes.size(), 304u);
  // The address field takes the last 20 bytes, 284 to 303. A space in the final one shows that the
  // padding reaches it, as an unwritten byte would be zero.
  EXPECT_EQ(bytes[303], ' ');
  EXPECT_EQ(bytes[284], 'e');
  const SheetShortView view = SheetShortView::Decode(bytes);
  EXPECT_EQ(view.serviceInterval, 3000.0f);
  EXPECT_EQ(view.purchaseMileage, 10000.0f);
  EXPECT_EQ(SheetShortView::Decode(RecordBytes(304, 0)).serviceInterval, 0.0f);
}

TEST(FileNames, SlotsMapToTheirFiles) {
  EXPECT_EQ(LogFileName(3), "Car3File.001");
  EXPECT_EQ(SheetFileName(5), "Veh5Stat.001");
  const std::string deleted = "undesignated vehicle #4";
  EXPECT_EQ(VehicleName::Decode(VehicleName::Encode(deleted)), deleted + std::string(10, ' '));
}

}  // namespace
}  // namespace odovant

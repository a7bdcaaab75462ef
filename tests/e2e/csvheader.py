"""The header line of Odovant's own CSV, written out here once for every
test that reads or writes one. It is spelled independently of the program's
sources on purpose: a change of the program's header shows as a failing
test instead of passing unseen."""

COLUMNS = ["Record", "Mileage", "ServiceDate", "Description", "DealerName", "Location", "Cost",
           "Doc1Number", "Doc1Type", "Doc2Number", "Doc2Type"]

# The header line with its line end.
HEADER = ",".join(COLUMNS) + "\n"

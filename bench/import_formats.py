#!/usr/bin/env python3
"""Writes the same service rows in every format import reads, for timing the
check of each format beside Odovant's own CSV:

    import_formats.py DIRECTORY [ROWS]

Each file holds ROWS services (default 10,000) of one vehicle, mileages
rising by 9.5 and dates one day apart, every field filled that the format
has: csv.csv, lubelogger.csv, fuelly.csv, drivvo.csv, fuelio.csv, acar.csv,
may.csv. Time them with, for example,

    odovant -C EMPTY_DIR import 1 --dry-run --format fuelly DIRECTORY/fuelly.csv
"""

import datetime
import os
import sys


def rows(count):
    start = datetime.date(1990, 1, 1)
    for n in range(1, count + 1):
        day = start + datetime.timedelta(days=n)
        yield {
            "n": n,
            "mileage": "%g" % (500 + 9.5 * n),
            "date": day,
            "kind": "Service",
            "detail": "Oil, filter and lube %d" % n,
            "description": "Service: Oil, filter and lube %d" % n,
            "dealer": "Northside Motors %d" % (n % 100),
            "location": "Springfield",
            "cost": "%.2f" % (1.99 + (n * 7.13) % 998),
        }


def quoted(text):
    return '"' + text.replace('"', '""') + '"'


def write(directory, name, lines):
    with open(os.path.join(directory, name), "w", encoding="utf-8", newline="") as handle:
        for line in lines:
            handle.write(line + "\n")


def main():
    directory = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    os.makedirs(directory, exist_ok=True)
    data = list(rows(count))
    write(directory, "csv.csv",
          ["Record,Mileage,ServiceDate,Description,DealerName,Location,Cost,Doc1Number,"
           "Doc1Type,Doc2Number,Doc2Type"]
          + ["%d,%s,%s,%s,%s,%s,%s,,,," % (r["n"], r["mileage"], r["date"].strftime("%m/%d/%y"),
                                           quoted(r["description"]), r["dealer"], r["location"],
                                           r["cost"]) for r in data])
    write(directory, "lubelogger.csv",
          ["Date,Odometer,Description,Cost,Notes,Tags,extrafield_Dealer,extrafield_Location"]
          + ["%s,%s,%s,%s,,,%s,%s" % (r["date"].isoformat(), r["mileage"],
                                      quoted(r["description"]), r["cost"], r["dealer"],
                                      r["location"]) for r in data])
    write(directory, "fuelly.csv",
          ["car_name,model,odometer,price,service_date,date_added,tags,service_type,"
           "sub_service_types,notes,latitude,longitude"]
          + ["Civic,Honda Civic,%s,%s,%s 9:30,,,%s,%s,,," % (
              r["mileage"], r["cost"], r["date"].strftime("%m/%d/%Y"), r["kind"],
              quoted(r["detail"])) for r in data])
    write(directory, "drivvo.csv",
          ["##Service", "Odometer (km),Date,Total cost,Type of service,Place,Notes"]
          + ["%s,%s 10:00:00,%s,%s,%s," % (r["mileage"], r["date"].isoformat(), r["cost"],
                                          quoted(r["description"]), r["dealer"]) for r in data])
    write(directory, "fuelio.csv",
          ['"## CostCategories"', '"CostTypeID","Name","priority","color"',
           '"1","Service","0","#FF0000"', '"## Costs"',
           '"CostTitle","Date","Odo","CostTypeID","Notes","Cost","flag","idR","read",'
           '"RemindOdo","RemindDate","isTemplate","RepeatOdo","RepeatMonths","isIncome",'
           '"UniqueId"']
          + ['%s,"%s","%s","1","","%s","0","0","1","0","2011-01-01","0","0","0","0","%d"' % (
              quoted(r["detail"]), r["date"].isoformat(), r["mileage"], r["cost"], r["n"])
             for r in data])
    write(directory, "acar.csv",
          ['"Metadata"', '"Version","Date Format"', '"4.8.3","MM/dd/yyyy"', '"Event Records"',
           '"Vehicle","Date","Time","Odometer Reading","Distance Unit","Type","Sub Types",'
           '"Total Cost","Payment","Place Name","Place Address","Notes","Tags"']
          + ['"Civic","%s","09:30","%s","mi","%s",%s,"%s","","%s","%s","",""' % (
              r["date"].strftime("%m/%d/%Y"), r["mileage"], r["kind"], quoted(r["detail"]),
              r["cost"], r["dealer"], r["location"]) for r in data])
    write(directory, "may.csv",
          ["id,vehicle_id,vehicle_name,date,category,description,cost,odometer,odometer_unit,"
           "vendor,notes,created_at"]
          + ["%d,1,Civic,%s,%s,%s,%s,%s,mi,%s,,%sT09:30:00Z" % (
              r["n"], r["date"].isoformat(), r["kind"], quoted(r["detail"]), r["cost"],
              r["mileage"], r["dealer"], r["date"].isoformat()) for r in data])


if __name__ == "__main__":
    main()

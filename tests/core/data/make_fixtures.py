#!/usr/bin/python3
"""Writes the small workbook fixtures of the data-file tests (python3-xlwt)."""
import datetime
import os
import xlwt

here = os.path.dirname(os.path.abspath(__file__))

book = xlwt.Workbook(encoding="utf-8")
stock = book.add_sheet("Z库存")  # not first alphabetically: the first sheet in the workbook counts
stock.write(0, 0, "PModel")
stock.write(0, 1, "PQuantity")
stock.write(0, 2, "备注")
stock.write(0, 4, "")
stock.write(1, 0, "LM358DR")
stock.write(1, 1, 1200)
stock.write(1, 2, "现货 原装")
stock.write(2, 0, "NE555_P")
stock.write(2, 1, 2.5)
stock.write(2, 2, "")
date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
stock.write(2, 3, datetime.date(2026, 12, 17), date_style)
other = book.add_sheet("A其他")
other.write(0, 0, "x")
book.save(os.path.join(here, "stock.xls"))

with open(os.path.join(here, "stock.xls"), "rb") as f:
    data = f.read()
with open(os.path.join(here, "damaged.xls"), "wb") as f:
    f.write(data[: len(data) // 3])

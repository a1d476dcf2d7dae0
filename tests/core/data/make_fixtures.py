#!/usr/bin/python3
"""Writes the small workbook fixtures of the data-file tests (python3-xlwt).

crash.xls and hungry.xls are not made here: they are stock.xls as a fuzzer
left it. FreeXL crashes on crash.xls and allocates about 20 GB on
hungry.xls (never open it in a process without a memory limit)."""
import datetime
import os
import struct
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


def with_dimensions(name, rows, columns):
    """stock.xls with the first sheet's DIMENSIONS record claiming another size."""
    record = data.find(b"\x00\x02\x0e\x00")  # DIMENSIONS, 14 bytes
    patched = bytearray(data)
    struct.pack_into("<IIHH", patched, record + 4, 0, rows, 0, columns)
    with open(os.path.join(here, name), "wb") as f:
        f.write(patched)


with_dimensions("tall.xls", 1000000, 5)
with_dimensions("wide.xls", 3, 300)

# Texts of several scripts, a long one among them: read back as written.
scripts = xlwt.Workbook(encoding="utf-8")
sheet = scripts.add_sheet("文字")
sheet.write(0, 0, "型号")
sheet.write(0, 1, "备注")
for row, (model, memo) in enumerate([("LM358", "现货 原装"), ("Склад", "Привет"), ("😀", "好评👍 €"),
                                      ("长", "原装现货" * 500)], start=1):
    sheet.write(row, 0, model)
    sheet.write(row, 1, memo)
scripts.save(os.path.join(here, "scripts.xls"))

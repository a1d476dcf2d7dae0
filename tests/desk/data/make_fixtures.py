#!/usr/bin/python3
"""Writes the workbook fixtures of the stock import tests (python3-xlwt)."""
import os
import xlwt

here = os.path.dirname(os.path.abspath(__file__))
titles = ["*型号", "品牌", "封装", "*数量", "年份", "包装", "进价", "定价", "位置", "Marking", "备注", "描述", "编码"]

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("库存")
for c, t in enumerate(titles):
    sheet.write(0, c, t)
rows = [
    ["LM358DR", "TI", "SOP-8", 1200, "21+", "盘装", 0.35, 0.5, "A1", "LM358", "现货", "运放", "S01"],
    ["NE555P", "TI", "DIP-8", "-", "20+", "管装", "-", 1.2, "A2", "", "", "", "S02"],
    ["", "ST", "SOP-8", 10, "", "", "", "", "", "", "", "", ""],
    ["AMS1117", "AMS", "SOT-223", "abc", "22+", "", "", "", "", "", "", "", "S01"],
]
for r, row in enumerate(rows, start=1):
    for c, v in enumerate(row):
        sheet.write(r, c, v)
book.save(os.path.join(here, "stockimport.xls"))

narrow = xlwt.Workbook(encoding="utf-8")
sheet = narrow.add_sheet("库存")
for c, t in enumerate(titles[:12]):
    sheet.write(0, c, t)
sheet.write(1, 0, "LM358DR")
sheet.write(1, 3, 5)
narrow.save(os.path.join(here, "stocknarrow.xls"))

#!/usr/bin/python3
"""Writes the workbook fixtures of the inquiry and company import tests (python3-xlwt)."""
import os
import xlwt

here = os.path.dirname(os.path.abspath(__file__))
titles = ["*型号", "*数量", "品牌", "封装", "年份", "报价", "客户编码", "联系人", "电话", "备注"]

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("询价")
for c, t in enumerate(titles):
    sheet.write(0, c, t)
rows = [
    ["LM358", 100, "TI", "SOP8", "2025", 1.5, "C01", "李四", "0755-1", "急"],
    ["NE555", "abc", "ST", "", "", "", "C01", "", "", ""],
    ["", 5, "", "", "", "", "", "", "", ""],
    ["AMS1117", 10, "AMS", "SOT223", "", "", "C02", "王五", "", ""],
    ["TL431", "-", "", "", "", "", "", "", "", ""],
    [7805, 3, "", "", "", "1" * 21, "", "", "", ""],
]
for r, row in enumerate(rows, start=1):
    for c, v in enumerate(row):
        sheet.write(r, c, v)
book.save(os.path.join(here, "quoteimport.xls"))

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("客户")
rows = [
    ["编码", "名称", "联系人", "电话"],
    ["X001", "厦门一号", " 陈一 ", "0592-1"],
    ["", "没有编码", "王二", "0592-2"],
    ["X002", "  ", "张三", "0592-3"],
    ["C001", "已有客户", "李四", "0592-4"],
    [1003, "数字编码", "赵五", "0592-5"],
]
for r, row in enumerate(rows):
    for c, value in enumerate(row):
        sheet.write(r, c, value)
book.save(os.path.join(here, "companies.xls"))

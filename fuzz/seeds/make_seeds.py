#!/usr/bin/python3
"""Writes the seed inputs of the fuzz targets that are not plain text: CSV
in GBK, and streams of the workbook reader (see core/XlsStream.h)."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    with open(os.path.join(here, folder, name), "wb") as f:
        f.write(data)


write("csv", "stock-gbk.csv",
      "型号,品牌,数量,备注\r\nLM358DR,原装,1200,\"现货, 含税\"\r\nNE555P,芯片,2.5,\"say \"\"hi\"\"\"\r\n".encode("gbk"))
write("csv", "utf8-bom.csv", b"\xef\xbb\xbf" + "型号,备注\nSTM32,\"a\r\nb\"\n".encode("utf-8"))
write("csv", "utf8.csv", "型号,备注\r\nLM358,现货€\r\n".encode("utf-8"))

# The encoding choice: the first byte of a seed is the size of the pieces
# the rest is fed in (0: all at once); the rest is both a file's bytes and,
# read as UTF-8, a text to write and read back.
write("textcodec", "gbk", b"\x00" + "型号,原装,现货\r\n".encode("gbk"))
write("textcodec", "gbk-valid-utf8", b"\x01" + "原装".encode("gbk"))
write("textcodec", "utf8", b"\x03" + "型号,〜,¥,€,😀\r\n".encode("utf-8"))
write("textcodec", "gb18030", b"\x02" + "型号😀€".encode("gb18030"))
write("textcodec", "utf8-bom", b"\x00\xef\xbb\xbf" + "原装".encode("utf-8"))
write("textcodec", "windows-euro", b"\x00\x80," + "现货".encode("gbk"))
write("textcodec", "utf16-pair", b"\x03\xff\xfe" + "型号😀".encode("utf-16-le"))
write("textcodec", "utf16-lone-surrogate", b"\x01\xff\xfe\x00\xd8S\x00U\x00R\x00R\x00")


def frame(tag, payload):
    return tag.encode() + struct.pack("<I", len(payload)) + payload


def cell(tag, row, column, payload):
    return frame(tag, struct.pack("<IH", row, column) + payload)


sheet = (frame("S", struct.pack("<IH", 3, 3) + "库存".encode()) +
         cell("T", 0, 0, "型号".encode()) + cell("T", 0, 1, b"PQuantity") + cell("T", 0, 2, b"Date") +
         cell("T", 1, 0, b"LM358DR") + cell("I", 1, 1, struct.pack("<q", 1200)) +
         cell("d", 1, 2, b"2026-12-17") + cell("D", 2, 1, struct.pack("<d", 2.5)) +
         cell("m", 2, 2, b"2026-12-17 08:30:00") + cell("t", 2, 0, b"08:30:00") + frame("E", struct.pack("<I", 9)))
# The first byte of a seed is how many bytes each piece of the stream holds (0: all at once).
write("xlsstream", "sheet", b"\x00" + sheet)
write("xlsstream", "sheet-in-pieces", b"\x07" + sheet)
write("xlsstream", "error", b"\x00" + frame("X", struct.pack("<iII", 4, 70000, 3)))

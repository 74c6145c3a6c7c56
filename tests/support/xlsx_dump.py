#!/usr/bin/env python3
"""Prints a workbook as openpyxl reads it, as JSON: for every sheet its title, the column
widths by letter, and every row's cells as [value, data type, number format]. An empty
cell's value is null."""
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheets = []
for sheet in book.worksheets:
    rows = []
    for row in sheet.iter_rows():
        rows.append([[cell.value, cell.data_type, cell.number_format] for cell in row])
    widths = {letter: dim.width for letter, dim in sheet.column_dimensions.items()}
    sheets.append({"title": sheet.title, "widths": widths, "rows": rows})
json.dump(sheets, sys.stdout, ensure_ascii=False)

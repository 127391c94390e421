#!/usr/bin/env python3
"""Reads a workbook with openpyxl (not the program's own workbook code) and prints what the
export tests compare, as JSON: the sheets in order with their state, cell values and types,
the cells that carry a border on all four sides, row heights, and the active sheet."""
import datetime
import json
import sys

from openpyxl import load_workbook


def value(v):
    if isinstance(v, datetime.datetime):
        return {"t": "d", "v": v.date().isoformat()}
    if isinstance(v, datetime.date):
        return {"t": "d", "v": v.isoformat()}
    if isinstance(v, bool):
        return {"t": "b", "v": v}
    if isinstance(v, (int, float)):
        return {"t": "n", "v": v}
    return {"t": "s", "v": str(v)}


def main(path):
    wb = load_workbook(path)
    out = {"active": wb.active.title, "sheets": []}
    for ws in wb.worksheets:
        sheet = {"name": ws.title, "state": ws.sheet_state, "cells": {}, "boxed": [], "heights": {}, "wrap": []}
        for row in ws.iter_rows():
            for c in row:
                if c.value is not None:
                    sheet["cells"][c.coordinate] = value(c.value)
                    if c.alignment is not None and c.alignment.wrap_text:
                        sheet["wrap"].append(c.coordinate)
                b = c.border
                if all(side is not None and side.style == "thin" for side in (b.left, b.right, b.top, b.bottom)):
                    sheet["boxed"].append(c.coordinate)
        for number, dim in ws.row_dimensions.items():
            if dim.height is not None:
                sheet["heights"][str(number)] = dim.height
        out["sheets"].append(sheet)
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])

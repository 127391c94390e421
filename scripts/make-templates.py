#!/usr/bin/env python3
"""Writes the export templates into templates/ (run by hand after changing their design).

The exports write only fixed cells (see docs/behaviour.md, "Spreadsheet exports"); everything
else here is the printable frame around them: titles, headers, day and pair labels, column
widths, fonts, borders and the page setup. A university may restyle the files in LibreOffice
Calc or Excel as long as the written cells stay where they are and the model sheet stays first.
"""
import os
import sys

from openpyxl import Workbook
from openpyxl.styles import Alignment, Border, Font, Side
from openpyxl.utils import get_column_letter

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "templates")
DAYS = ["Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота"]
THIN = Side(style="thin")
BOX = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)
MODEL = "Образец"


def new_book():
    wb = Workbook()
    ws = wb.active
    ws.title = MODEL
    wb.template = True
    return wb, ws


def page(ws, landscape, fit_height):
    ws.page_setup.orientation = "landscape" if landscape else "portrait"
    ws.page_setup.paperSize = ws.PAPERSIZE_A4
    ws.sheet_properties.pageSetUpPr.fitToPage = True
    ws.page_setup.fitToWidth = 1
    ws.page_setup.fitToHeight = 1 if fit_height else 0
    ws.page_margins.left = ws.page_margins.right = 0.4
    ws.page_margins.top = ws.page_margins.bottom = 0.5


def title(ws, row, last_col, text, size=11, bold=False, align="center"):
    ws.merge_cells(start_row=row, start_column=1, end_row=row, end_column=last_col)
    c = ws.cell(row=row, column=1, value=text)
    c.font = Font(name="Arial", size=size, bold=bold)
    c.alignment = Alignment(horizontal=align, vertical="center", wrap_text=True)
    return c


def header(c, text):
    c.value = text
    c.font = Font(name="Arial", size=9, bold=True)
    c.alignment = Alignment(horizontal="center", vertical="center", wrap_text=True)
    c.border = BOX


def teacher():
    wb, ws = new_book()
    # (2,1) date, (3,1) faculty, (5,1) teacher, (6,1) semester and year; lessons in B9:G19.
    date = title(ws, 2, 7, None, size=9, align="right")
    date.number_format = "DD.MM.YYYY"
    title(ws, 3, 7, None, size=11, bold=True)
    title(ws, 4, 7, "Расписание занятий преподавателя", size=11)
    title(ws, 5, 7, None, size=14, bold=True)
    title(ws, 6, 7, None, size=11)
    ws.row_dimensions[5].height = 20
    header(ws.cell(row=8, column=1), "Пара")
    for d, name in enumerate(DAYS, start=2):
        header(ws.cell(row=8, column=d), name)
    for p in range(1, 12):
        r = p + 8
        c = ws.cell(row=r, column=1, value=p)
        c.font = Font(name="Arial", size=10, bold=True)
        c.alignment = Alignment(horizontal="center", vertical="center")
        c.border = BOX
        for d in range(2, 8):
            c = ws.cell(row=r, column=d)
            c.font = Font(name="Arial", size=8)
            c.alignment = Alignment(vertical="top", wrap_text=True)
            c.border = BOX
        ws.row_dimensions[r].height = 56
    ws.column_dimensions["A"].width = 6
    for d in range(2, 8):
        ws.column_dimensions[get_column_letter(d)].width = 26
    page(ws, landscape=True, fit_height=True)
    ws.print_options.horizontalCentered = True
    return wb


def groups(two):
    wb, ws = new_book()
    # Row 1: names of the groups in C1 (and E1); rows 2..67: one per day and pair.
    groups_at = [3, 5] if two else [3]
    header(ws.cell(row=1, column=1), "День")
    header(ws.cell(row=1, column=2), "Пара")
    for c in groups_at:
        ws.merge_cells(start_row=1, start_column=c, end_row=1, end_column=c + 1)
        header(ws.cell(row=1, column=c), None)
        ws.cell(row=1, column=c).font = Font(name="Arial", size=12, bold=True)
        ws.cell(row=1, column=c + 1).border = BOX
    ws.row_dimensions[1].height = 22
    for d, name in enumerate(DAYS):
        first = 2 + 11 * d
        ws.merge_cells(start_row=first, start_column=1, end_row=first + 10, end_column=1)
        c = ws.cell(row=first, column=1, value=name)
        c.font = Font(name="Arial", size=10, bold=True)
        c.alignment = Alignment(horizontal="center", vertical="center", text_rotation=90)
        for p in range(11):
            r = first + p
            ws.cell(row=r, column=1).border = BOX
            c = ws.cell(row=r, column=2, value=p + 1)
            c.font = Font(name="Arial", size=9)
            c.alignment = Alignment(horizontal="center", vertical="center")
            c.border = BOX
            for g in groups_at:
                for k in (0, 1):
                    c = ws.cell(row=r, column=g + k)
                    c.font = Font(name="Arial", size=8)
                    c.alignment = Alignment(vertical="center", wrap_text=True)
                    c.border = BOX
    ws.column_dimensions["A"].width = 5
    ws.column_dimensions["B"].width = 5
    for g in groups_at:
        ws.column_dimensions[get_column_letter(g)].width = 44 if two else 60
        ws.column_dimensions[get_column_letter(g + 1)].width = 12 if two else 16
    ws.print_title_rows = "1:1"
    page(ws, landscape=False, fit_height=False)
    return wb


def load():
    wb, ws = new_book()
    # (3,1): the group; from row 7: number, subject, subgroup, lectures, labs, practice.
    title(ws, 1, 6, "Нагрузка группы по расписанию, часов за семестр", size=11, bold=True)
    title(ws, 3, 6, None, size=12, bold=True)
    for col, text in enumerate(["№", "Дисциплина", "П/г", "Лекции", "Лаб. работы", "Практика"], start=1):
        header(ws.cell(row=6, column=col), text)
    widths = {"A": 5, "B": 48, "C": 6, "D": 11, "E": 11, "F": 11}
    for letter, width in widths.items():
        ws.column_dimensions[letter].width = width
    for letter in "DEF":
        ws.column_dimensions[letter].number_format = "0.##"
    for letter in "AC":
        ws.column_dimensions[letter].alignment = Alignment(horizontal="center")
    ws.column_dimensions["B"].alignment = Alignment(wrap_text=True, vertical="top")
    page(ws, landscape=False, fit_height=False)
    return wb


def rollover():
    wb, ws = new_book()
    # (2,1): what was rolled over, where to and when; from row 5: day, pair, groups, subject,
    # teacher, auditory, what became of the lesson and why.
    title(ws, 1, 8, "Перенос расписания: пропущенные занятия", size=11, bold=True)
    title(ws, 2, 8, None, size=9, align="left")
    for col, text in enumerate(["День", "Пара", "Группы", "Дисциплина", "Преподаватель", "Аудитория", "Итог", "Причина"],
                               start=1):
        header(ws.cell(row=4, column=col), text)
    widths = {"A": 13, "B": 6, "C": 18, "D": 30, "E": 22, "F": 10, "G": 16, "H": 60}
    for letter, width in widths.items():
        ws.column_dimensions[letter].width = width
    ws.column_dimensions["H"].alignment = Alignment(wrap_text=True, vertical="top")
    ws.print_title_rows = "4:4"
    page(ws, landscape=True, fit_height=False)
    return wb


def main():
    os.makedirs(OUT, exist_ok=True)
    books = {
        "Расписание по преподавателю.xltx": teacher(),
        "Расписание по группам (1 стр.).xltx": groups(False),
        "Расписание по группам (2 стр.).xltx": groups(True),
        "Нагрузки групп.xltx": load(),
        "Перенос расписания.xltx": rollover(),
    }
    only = sys.argv[1:]  # names of the templates to write; none: all of them
    for name, wb in books.items():
        if only and name not in only:
            continue
        wb.save(os.path.join(OUT, name))
        print("written", name)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
# Writes the small Excel 97-2003 workbooks the workbook tests read. Run with
# Debian's python3-xlwt; the files it writes are kept beside it.
import datetime
import os
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))
DATE = xlwt.easyxf(num_format_str='DD-MMM-YYYY')
DATETIME = xlwt.easyxf(num_format_str='DD-MM-YYYY HH:MM:SS')


def put(sheet, row, col, value):
    if value is None:
        return
    if isinstance(value, datetime.datetime):
        sheet.write(row, col, value, DATETIME)
    elif isinstance(value, datetime.date):
        sheet.write(row, col, value, DATE)
    else:
        sheet.write(row, col, value)


def write(name, sheets):
    book = xlwt.Workbook(encoding='utf-8')
    for title, rows, first_row, first_col in sheets:
        sheet = book.add_sheet(title)
        for r, row in enumerate(rows):
            for c, value in enumerate(row):
                put(sheet, first_row + r, first_col + c, value)
    book.save(os.path.join(HERE, name))


# Tab order Zeta, Live Rates, alpha: a provider lists 'Live Rates$' first.
LIVE = [
    ['Kind', 'Symbol', 'Expiry', 'Rate', 'Mixed', 'Stamp'],
    ['FUTCOM', 'GOLD', datetime.date(2010, 4, 5), 17350.5, 2500, datetime.datetime(2010, 3, 16, 14, 35, 12)],
    [],
    ['futcom', ' SILVER ', datetime.date(2010, 3, 5), None, 'CE', None],
    ['OPT', 'CRUDE', '16-Mar-2010', 3300, 12.5, None],
]
write('sheets.xls', [
    ('Zeta', [['Other'], ['zeta row']], 0, 0),
    ('Live Rates', LIVE, 0, 0),
    ('alpha', [['Other'], ['alpha row']], 0, 0),
])
# A table that starts at C3.
write('offset.xls', [('Rates', [['A', 'B'], ['x', 1], ['y', 2]], 2, 2)])

#!/usr/bin/env python3
"""Writes a small Jet 4 (Access 2000) database with one table for reader tests.

    make_jet_fixture.py ROWS.tsv OUT.mdb [--password PW]
    make_jet_fixture.py --read-password FILE.mdb

ROWS.tsv is UTF-8, one row per line, the four fields number, province, city and card
separated by tabs; a field written as \\N is NULL. The table is `mobile` with four text
columns of those names, rows in file order. With --password the database password is set
the way Access stores it. --read-password prints the password stored in any Jet 4 file
(empty when it has none), which checks the masking against files Access wrote.

The file holds just what a Jet reader needs: the header page, one page of usage maps,
the system catalog MSysObjects (table definition and one data page) and the user table
(table definition and as many data pages as the rows fill). No indexes.
"""

import struct
import sys

PAGE = 4096
HEADER_KEY = struct.pack('<I', 0x6B39DAC7)  # RC4 key of the encoded header bytes
HEADER_SPAN = (0x18, 128)
CREATED = 45000.25  # creation date (days since 1899-12-30) masking the password

# Column types of the Jet format.
T_INT, T_LONG, T_TEXT, T_OLE = 0x03, 0x04, 0x0A, 0x0B


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 255
        s[i], s[j] = s[j], s[i]
    i = j = 0
    out = bytearray()
    for b in data:
        i = (i + 1) & 255
        j = (j + s[i]) & 255
        s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) & 255])
    return bytes(out)


def password_mask(header):
    """The four bytes that mask the stored password: the integer part of the creation date."""
    created = struct.unpack_from('<d', header, 0x72)[0]
    return struct.pack('<i', int(created))


def header_page(password):
    page = bytearray(PAGE)
    page[0:4] = b'\x00\x01\x00\x00'
    page[4:20] = b'Standard Jet DB\x00'
    struct.pack_into('<I', page, 0x14, 1)  # Jet 4
    # Fixed words Access writes at the start of the encoded span.
    page[0x18:0x30] = bytes.fromhex('000100000101000002000000030000000400000005000000')
    struct.pack_into('<H', page, 0x3C, 936)  # code page
    struct.pack_into('<I', page, 0x3E, 0)  # no page encoding
    struct.pack_into('<I', page, 0x6A, 0x09D9)
    struct.pack_into('<H', page, 0x6E, 0x0804)  # Chinese (PRC)
    struct.pack_into('<d', page, 0x72, CREATED)
    stored = password.encode('utf-16-le').ljust(40, b'\x00')
    if len(stored) > 40:
        raise SystemExit('password longer than 20 characters')
    mask = password_mask(page)
    page[0x42:0x42 + 40] = bytes(b ^ mask[i % 4] for i, b in enumerate(stored))
    start, length = HEADER_SPAN
    page[start:start + length] = rc4(HEADER_KEY, bytes(page[start:start + length]))
    return bytes(page)


def read_password(path):
    with open(path, 'rb') as f:
        page = bytearray(f.read(PAGE))
    if page[4:19] != b'Standard Jet DB' or struct.unpack_from('<I', page, 0x14)[0] != 1:
        raise SystemExit('not a Jet 4 file')
    start, length = HEADER_SPAN
    page[start:start + length] = rc4(HEADER_KEY, bytes(page[start:start + length]))
    mask = password_mask(page)
    stored = bytes(b ^ mask[i % 4] for i, b in enumerate(page[0x42:0x42 + 40]))
    return stored.decode('utf-16-le').split('\x00', 1)[0]


class Column:
    def __init__(self, name, kind, size):
        self.name, self.kind, self.size = name, kind, size
        self.fixed = kind not in (T_TEXT, T_OLE)
        self.num = self.var_index = self.fixed_offset = 0


def layout(columns):
    fixed_at = var_index = 0
    for num, col in enumerate(columns):
        col.num = num
        if col.fixed:
            col.fixed_offset = fixed_at
            fixed_at += col.size
        else:
            col.var_index = var_index
            var_index += 1
    return fixed_at


def encode(col, value):
    if value is None:
        return None
    if col.kind == T_TEXT:
        return value.encode('utf-16-le')  # plain UCS-2, no compression
    return struct.pack({T_INT: '<h', T_LONG: '<i'}[col.kind], value)


def build_row(columns, values):
    """A row: column count, fixed part, variable data, offset table (last first), count, null mask."""
    fixed_size = layout(columns)
    fixed = bytearray(fixed_size)
    null_mask = bytearray((len(columns) + 7) // 8)
    var_values = []
    for col, value in zip(columns, values):
        data = encode(col, value)
        if data is not None:
            null_mask[col.num // 8] |= 1 << (col.num % 8)
        if col.fixed:
            if data is not None:
                fixed[col.fixed_offset:col.fixed_offset + col.size] = data
        else:
            var_values.append(data or b'')
    row = bytearray(struct.pack('<H', len(columns))) + fixed
    offsets = []
    for data in var_values:
        offsets.append(len(row))
        row += data
    offsets.append(len(row))  # end of the variable data
    for off in reversed(offsets):
        row += struct.pack('<H', off)
    row += struct.pack('<H', len(var_values)) + null_mask
    return bytes(row)


def rows_page(owner, rows):
    """A page of rows (data page layout): rows stored from the end of the page backwards."""
    page = bytearray(PAGE)
    page[0:2] = b'\x01\x01'
    struct.pack_into('<I', page, 4, owner)
    struct.pack_into('<H', page, 12, len(rows))
    end = PAGE
    for i, row in enumerate(rows):
        end -= len(row)
        page[end:end + len(row)] = row
        struct.pack_into('<H', page, 14 + 2 * i, end)
    free = end - (14 + 2 * len(rows))
    if free < 0:
        raise ValueError('rows do not fit the page')
    struct.pack_into('<H', page, 2, free)
    return bytes(page)


def fill_pages(owner, rows):
    pages, current, used = [], [], 14
    for row in rows:
        if current and (used + len(row) + 2 > PAGE or len(current) == 255):
            pages.append(rows_page(owner, current))
            current, used = [], 14
        current.append(row)
        used += len(row) + 2
    pages.append(rows_page(owner, current))
    return pages


def usage_map(pages):
    """Map type 0: first page number, then one bit per page from there."""
    bitmap = bytearray(64)
    for p in pages:
        bitmap[p // 8] |= 1 << (p % 8)
    return b'\x00' + struct.pack('<I', 0) + bytes(bitmap)


def tdef_page(columns, row_count, system, used_map, free_map):
    layout(columns)
    var_count = sum(1 for c in columns if not c.fixed)
    body = bytearray()
    body += b'\x02\x01\x00\x00'  # page type, free space (set below)
    body += struct.pack('<I', 0)  # next definition page: none
    body += struct.pack('<I', 0)  # length of the definition (set below)
    body += struct.pack('<I', 0x659)
    body += struct.pack('<I', row_count)
    body += struct.pack('<I', 0)  # next autonumber
    body += b'\x01' + b'\x00' * 15
    body += bytes([0x53 if system else 0x4E])
    body += struct.pack('<HHH', len(columns), var_count, len(columns))
    body += struct.pack('<II', 0, 0)  # logical and real indexes
    body += struct.pack('<II', used_map, free_map)  # page << 8 | row of each map
    assert len(body) == 63
    for col in columns:
        entry = bytearray(25)
        entry[0] = col.kind
        struct.pack_into('<I', entry, 1, 0x659)
        struct.pack_into('<H', entry, 5, col.num)
        struct.pack_into('<H', entry, 7, col.var_index)
        struct.pack_into('<H', entry, 9, col.num)
        struct.pack_into('<H', entry, 11, 0x0409)  # general sort order
        entry[15] = 0x13 if col.fixed else 0x12  # fixed / may be null
        struct.pack_into('<H', entry, 21, col.fixed_offset)
        struct.pack_into('<H', entry, 23, col.size)
        body += entry
    for col in columns:
        name = col.name.encode('utf-16-le')
        body += struct.pack('<H', len(name)) + name
    body += b'\xff\xff'
    struct.pack_into('<I', body, 8, len(body) - 8)
    struct.pack_into('<H', body, 2, PAGE - len(body))
    return bytes(body.ljust(PAGE, b'\x00'))


def write_database(path, rows, password):
    catalog_cols = [Column('Id', T_LONG, 4), Column('ParentId', T_LONG, 4), Column('Name', T_TEXT, 510),
                    Column('Type', T_INT, 2), Column('Flags', T_LONG, 4), Column('LvProp', T_OLE, 0)]
    mobile_cols = [Column(n, T_TEXT, 100) for n in ('number', 'province', 'city', 'card')]
    catalog_tdef, catalog_data, mobile_tdef = 2, 3, 4
    mobile_rows = [build_row(mobile_cols, r) for r in rows]
    mobile_pages = fill_pages(mobile_tdef, mobile_rows)
    first_mobile_page = 5
    mobile_page_numbers = range(first_mobile_page, first_mobile_page + len(mobile_pages))

    tables = 0x0F000001
    catalog = [(tables, 0x0F000000, 'Tables', 3, -2147483648, None),
               (catalog_tdef, tables, 'MSysObjects', 1, -2147483646, None),  # system object
               (mobile_tdef, tables, 'mobile', 1, 0, None)]
    catalog_page = rows_page(catalog_tdef, [build_row(catalog_cols, list(r)) for r in catalog])

    maps = [usage_map([catalog_data]), usage_map([]), usage_map(mobile_page_numbers), usage_map([])]
    map_page = bytearray(rows_page(0, maps))
    map_page[4:8] = struct.pack('<I', 1)  # owner field of the map page, as Access writes it

    pages = [header_page(password), bytes(map_page),
             tdef_page(catalog_cols, len(catalog), True, (1 << 8) | 0, (1 << 8) | 1), catalog_page,
             tdef_page(mobile_cols, len(rows), False, (1 << 8) | 2, (1 << 8) | 3)] + mobile_pages
    with open(path, 'wb') as f:
        f.write(b''.join(pages))


def read_rows(path):
    rows = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\r\n')
            if not line:
                continue
            fields = line.split('\t')
            if len(fields) != 4:
                raise SystemExit('%s: need four tab-separated fields: %r' % (path, line))
            rows.append([None if v == '\\N' else v for v in fields])
    return rows


def main(argv):
    if len(argv) == 3 and argv[1] == '--read-password':
        print(read_password(argv[2]))
        return 0
    if len(argv) not in (3, 5) or (len(argv) == 5 and argv[3] != '--password'):
        print(__doc__, file=sys.stderr)
        return 2
    write_database(argv[2], read_rows(argv[1]), argv[4] if len(argv) == 5 else '')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

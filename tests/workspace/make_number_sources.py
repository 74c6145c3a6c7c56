#!/usr/bin/python3
"""Writes spreadsheets, delimited files and phone books as other programs write them.

    make_number_sources.py DIR

For every fixture NAME.EXT it also writes NAME.expected: the numbers the fixture holds,
one a line, in sheet, row, column order, and a last line "sheets rows cards skipped"
with what a reader should report. The numbers are decided here, cell by cell, as the
fixture is written, so the reader is checked against the list the file came from.
A missing module ends the script with an error: the tests must not pass without it.
"""
import datetime
import os
import struct
import sys
import zipfile

import openpyxl
import xlwt

OUT = sys.argv[1]


def path(name):
    return os.path.join(OUT, name)


def write_bytes(name, data):
    with open(path(name), 'wb') as f:
        f.write(data)


def expect(name, numbers, sheets=0, rows=0, cards=0, skipped=0):
    with open(path(name + '.expected'), 'w') as f:
        for n in numbers:
            f.write(n + '\n')
        f.write('%d %d %d %d\n' % (sheets, rows, cards, skipped))


# A cell: its value and the number it stands for (None: skipped, '' : empty).
N = lambda value, number: (value, number)
S = lambda value: (value, None)

SHEET_ROWS = {
    '客户': [
        [S('姓名'), S('手机'), S('地址')],
        [S('张三'), N('13800138000', '13800138000'), S('北京市朝阳区')],
        [S('李四'), N(13900139000, '13900139000'), S('上海, 浦东')],
        [S('王五'), N(13700137000.0, '13700137000'), N('+86 150-0015-0000', '15000150000')],
        [N('１３６００１３６０００', '13600136000'), S('13800138000/13900139000'), S(12345)],
        [S('23800138000'), N('(0086) 188 0018 8000', '18800188000'), S(True)],
        [S(datetime.date(2024, 5, 1)), N(' 17700177000 ', '17700177000'), S('138001380001')],
    ],
    '备用': [
        [('', ''), ('', ''), N(19900199000, '19900199000')],
        [S('备注'), N('1 3 9 0 0 1 3 9 0 0 0', '13900139000'), S(3.14)],
    ],
    '空表': [],
}


def write_xlsx():
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    numbers, skipped = [], 0
    for title, rows in SHEET_ROWS.items():
        ws = wb.create_sheet(title)
        for r, row in enumerate(rows, start=1):
            for c, (value, number) in enumerate(row, start=1):
                if value == '':
                    continue
                cell = ws.cell(row=r, column=c, value=value)
                if isinstance(value, int) and not isinstance(value, bool):
                    cell.number_format = '0.00E+00'  # shown as 1.39E+10, the full value stored
                if number:
                    numbers.append(number)
                elif number is None:
                    skipped += 1
    wb.save(path('sheets.xlsx'))
    expect('sheets', numbers, sheets=len(SHEET_ROWS), skipped=skipped)


def write_xls():
    wb = xlwt.Workbook(encoding='utf-8')
    numbers, skipped = [], 0
    for title, rows in SHEET_ROWS.items():
        ws = wb.add_sheet(title)
        for r, row in enumerate(rows):
            for c, (value, number) in enumerate(row):
                if value == '':
                    continue
                if isinstance(value, datetime.date):
                    ws.write(r, c, value, xlwt.easyxf(num_format_str='YYYY-MM-DD'))
                else:
                    ws.write(r, c, value)
                if number:
                    numbers.append(number)
                elif number is None:
                    skipped += 1
    wb.save(path('book.xls'))
    expect('book', numbers, sheets=len(SHEET_ROWS), skipped=skipped)


def write_package(name, parts):
    with zipfile.ZipFile(path(name), 'w', zipfile.ZIP_DEFLATED) as z:
        for part, text in parts:
            z.writestr(part, text)


def write_xlsx_by_hand():
    """As a spreadsheet program writes it: shared strings after the sheets in the
    workbook's relationships, relative targets, formulas with their stored results,
    rich text with phonetic runs, and a sheet listed before the one stored first."""
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rns = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    shared = ['号码', '13800138000', '18600186000', '单位电话 010-12345678']
    sst = '<sst %s count="5" uniqueCount="5">' % ns
    sst += ''.join('<si><t>%s</t></si>' % s for s in shared)
    # One rich-text string whose runs make a number, with a phonetic run that is no part of it.
    sst += '<si><r><t>1590015</t></r><r><rPr><b/></rPr><t>9000</t></r><rPh sb="0" eb="1"><t>9</t></rPh></si></sst>'
    second = ('<worksheet %s><sheetData>'
              '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>4</v></c></row>'
              '<row r="2"><c r="A2"><f>A3*1</f><v>13300133000</v></c>'
              '<c r="B2" t="str"><f>"1330013"&amp;"3001"</f><v>13300133001</v></c>'
              '<c r="C2" t="e"><f>1/0</f><v>#DIV/0!</v></c>'
              '<c r="D2" s="1"/>'
              '<c r="E2"><f>NOW()</f></c></row>'
              '<row r="3"><c r="A3"><v>1.3300133E10</v></c><c r="B3" t="b"><v>1</v></c>'
              '<c r="C3" t="inlineStr"><is><t>+86 (133) 0013-3002</t></is></c></row>'
              '</sheetData></worksheet>') % ns
    first = ('<worksheet %s><sheetData>'
             '<row r="1"><c r="A1" t="s"><v>1</v></c><c r="C1" t="s"><v>3</v></c></row>'
             '<row r="5"><c r="B5" t="s"><v>2</v></c></row>'
             '</sheetData></worksheet>') % ns
    workbook = ('<workbook %s %s><sheets><sheet name="一" sheetId="1" r:id="rId2"/>'
                '<sheet name="二" sheetId="2" r:id="rId1"/></sheets></workbook>') % (ns, rns)
    rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
    rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%sworksheet" Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId2" Type="%sworksheet" Target="./worksheets/../worksheets/sheet2.xml"/>'
            '<Relationship Id="rId3" Type="%ssharedStrings" Target="sharedStrings.xml"/>'
            '</Relationships>') % (rel, rel, rel)
    root = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%sofficeDocument" Target="xl/workbook.xml"/></Relationships>') % rel
    types = ('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="xml" ContentType="application/xml"/></Types>')
    write_package('formulas.xlsx', [
        ('[Content_Types].xml', types), ('_rels/.rels', root), ('xl/workbook.xml', workbook),
        ('xl/_rels/workbook.xml.rels', rels), ('xl/worksheets/sheet1.xml', second),
        ('xl/worksheets/sheet2.xml', first), ('xl/sharedStrings.xml', sst)])
    # Sheet "一" (sheet2.xml) first: 13800138000, skipped 单位电话, 18600186000.
    # Sheet "二": skipped 号码, 15900159000 (runs), 13300133000 (formula), 13300133001
    # (string formula), skipped #DIV/0!, nothing for the empty cell and for the formula
    # without a result, 13300133000 (1.3300133E10), skipped TRUE, 13300133002.
    expect('formulas', ['13800138000', '18600186000', '15900159000', '13300133000', '13300133001',
                        '13300133000', '13300133002'], sheets=2, skipped=4)


def write_long_xlsx():
    """A sheet long enough to be read in many pieces, its elements with a namespace
    prefix, ending in empty rows; once deflated, once stored."""
    main = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
    rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
    rows, numbers, skipped = [], [], 0
    for r in range(1, 120001):
        number = '1%010d' % (r * 7919 % 10000000000)
        if r % 3 == 0:
            rows.append('<x:row r="%d"><x:c r="A%d"><x:v>%s</x:v></x:c><x:c r="B%d" t="s"><x:v>0</x:v></x:c></x:row>'
                        % (r, r, number, r))
            skipped += 1
        else:
            rows.append('<x:row r="%d" spans="1:2"><x:c r="A%d" t="inlineStr"><x:is><x:t>%s</x:t></x:is></x:c></x:row>'
                        % (r, r, number))
        numbers.append(number)
    rows.append('<x:row r="120001"/><x:row r="120002" ht="20"/>')
    sheet = ('<?xml version="1.0"?><x:worksheet xmlns:x="%s"><x:dimension ref="A1:B120002"/><x:sheetData>%s'
             '</x:sheetData><x:pageMargins left="0.7"/></x:worksheet>') % (main, ''.join(rows))
    parts = [
        ('[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'),
        ('_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                        '<Relationship Id="r1" Type="%sofficeDocument" Target="/xl/workbook.xml"/>'
                        '</Relationships>' % rel),
        ('xl/workbook.xml', '<x:workbook xmlns:x="%s" xmlns:r="%s"><x:sheets><x:sheet name="a" sheetId="1" '
                            'r:id="r1"/></x:sheets></x:workbook>' % (main, rel[:-1])),
        ('xl/_rels/workbook.xml.rels',
         '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
         '<Relationship Id="r1" Type="%sworksheet" Target="/xl/worksheets/sheet1.xml"/>'
         '<Relationship Id="r2" Type="%ssharedStrings" Target="/xl/sharedStrings.xml"/></Relationships>'
         % (rel, rel)),
        ('xl/sharedStrings.xml', '<x:sst xmlns:x="%s"><x:si><x:t>备注</x:t></x:si></x:sst>' % main),
        ('xl/worksheets/sheet1.xml', sheet)]
    for name, method in (('long.xlsx', zipfile.ZIP_DEFLATED), ('long_stored.xlsx', zipfile.ZIP_STORED)):
        with zipfile.ZipFile(path(name), 'w', method) as z:
            for part, text in parts:
                z.writestr(part, text)
    expect('long', numbers, sheets=1, skipped=skipped)
    expect('long_stored', numbers, sheets=1, skipped=skipped)


def write_ods():
    office = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
              'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
              'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"')

    def cell(value_type=None, value=None, text=None, repeat=None, extra=''):
        attrs = ''
        if value_type:
            attrs += ' office:value-type="%s"' % value_type
        if value:
            attrs += ' office:value="%s"' % value
        if repeat:
            attrs += ' table:number-columns-repeated="%d"' % repeat
        body = extra + ('<text:p>%s</text:p>' % text if text is not None else '')
        return '<table:table-cell%s>%s</table:table-cell>' % (attrs, body)

    note = '<office:annotation><text:p>13100131000</text:p></office:annotation>'
    sheet1 = ('<table:table table:name="名单">'
              '<table:table-row>' + cell('string', text='姓名') + cell('string', text='电话') + '</table:table-row>'
              '<table:table-row>' + cell('string', text='赵六') +
              cell('float', '13800138000', '1.38E+10', extra=note) + '</table:table-row>'
              '<table:table-row table:number-rows-repeated="2">' + cell() +
              cell('string', text='139<text:s text:c="2"/>0013<text:s/>9000', repeat=2) + '</table:table-row>'
              '<table:table-row>' + cell('float', '13800138000.5', '13800138000.5') +
              cell('date', text='2024-05-01') + cell('string', text='135001350001') + '</table:table-row>'
              '<table:table-row table:number-rows-repeated="1048570">' +
              cell(repeat=1024) + '</table:table-row></table:table>')
    sheet2 = ('<table:table table:name="二">'
              '<table:table-row>' + cell('string', text='+86 18900189000') + '</table:table-row>'
              '</table:table>')
    content = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content %s><office:body>'
               '<office:spreadsheet>%s%s</office:spreadsheet></office:body></office:document-content>'
               % (office, sheet1, sheet2))
    with zipfile.ZipFile(path('table.ods'), 'w') as z:
        z.writestr('mimetype', 'application/vnd.oasis.opendocument.spreadsheet', zipfile.ZIP_STORED)
        z.writestr('content.xml', content, zipfile.ZIP_DEFLATED)
    expect('table', ['13800138000', '13900139000', '13900139000', '13900139000', '13900139000',
                        '18900189000'], sheets=2, skipped=6)


def write_delimited():
    # A CRM export: UTF-8 with its byte order mark, CR LF, quoted fields with commas,
    # line ends and doubled quotes inside.
    crm = ('\ufeff客户名称,联系人,手机,备注\r\n'
           '"北京某某科技有限公司, 销售部",张三,13800138000,"说 ""重要"""\r\n'
           '"上海分公司",李四,"139-0013-9000","地址:\r\n上海市 13700137000 号"\r\n'
           '王五,,"+86 150 0015 0000",\r\n'
           '\r\n'
           '赵六,"18600186000",010-12345678,"1.38E+10"\r\n')
    write_bytes('crm.csv', crm.encode('utf-8'))
    expect('crm', ['13800138000', '13900139000', '15000150000', '18600186000'], rows=5, skipped=14)

    gbk = '姓名,手机\n张三,１３８００１３８０００\n李四,13900139000\n王五,无\n'
    write_bytes('gbk.csv', gbk.encode('gbk'))
    expect('gbk', ['13800138000', '13900139000'], rows=4, skipped=6)

    write_bytes('semicolon.csv', 'name;phone;city\nA;13800138000;Paris, France\nB;"13900139000";x\n'.encode('utf-8'))
    expect('semicolon', ['13800138000', '13900139000'], rows=3, skipped=7)

    write_bytes('list.tsv', '号码\t姓名\n13800138000\t张三, 李四\n\t13900139000\n'.encode('utf-8'))
    expect('list', ['13800138000', '13900139000'], rows=3, skipped=3)

    # A spreadsheet program's "Unicode text": UTF-16 little-endian with its BOM, tabs, CR LF.
    unicode_text = '姓名\t手机\r\n张三\t13800138000\r\n李四\t１３９００１３９０００\r\n'
    write_bytes('unicode.tsv', unicode_text.encode('utf-16'))
    expect('unicode', ['13800138000', '13900139000'], rows=3, skipped=4)


def write_vcards():
    v21 = ('BEGIN:VCARD\r\nVERSION:2.1\r\n'
           'N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0;=E4=B8=89;;;\r\n'
           'FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0=E4=B8=89=E5=BC=A0=E4=B8=89=E5=BC=A0=E4=B8=89=E5=\r\n'
           '=BC=A0=E4=B8=89\r\n'
           'TEL;CELL:13800138000\r\n'
           'TEL;CELL;ENCODING=QUOTED-PRINTABLE:+86=20139=200013=\r\n'
           '=209000\r\n'
           'TEL;HOME:010-12345678\r\n'
           'END:VCARD\r\n'
           'BEGIN:VCARD\r\nVERSION:2.1\r\nN:;Li;;;\r\nTEL;CELL;PREF:137-0013-7000\r\nEND:VCARD\r\n')
    write_bytes('phone21.vcf', v21.encode('utf-8'))
    expect('phone21', ['13800138000', '13900139000', '13700137000'], cards=2, skipped=1)

    v30 = ('BEGIN:VCARD\nVERSION:3.0\nFN:王五\nN:王;五;;;\n'
           'TEL;TYPE=CELL:150 0015 0000\n'
           'TEL;TYPE="voice,cell";TYPE=pref:+86 186\n 0018 6000\n'
           'item1.TEL:18900189000\nitem1.X-ABLabel:工作\n'
           'TEL;TYPE=WORK:+1 (555) 123-4567\n'
           'NOTE:call 13100131000 later\n'
           'PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD\n =\nEND:VCARD\n')
    write_bytes('phone30.vcf', v30.encode('utf-8'))
    expect('phone30', ['15000150000', '18600186000', '18900189000'], cards=1, skipped=1)

    v40 = ('BEGIN:VCARD\r\nVERSION:4.0\r\nFN:赵六\r\n'
           'TEL;VALUE=uri;TYPE="cell,voice";PREF=1:tel:+86-133-0013-3000\r\n'
           'TEL;VALUE=uri;TYPE=work:tel:+86-10-1234-5678;ext=102\r\n'
           'END:VCARD\r\n')
    write_bytes('phone40.vcf', v40.encode('utf-8'))
    expect('phone40', ['13300133000'], cards=1, skipped=1)


def write_unreadable():
    # A package cut short: the central directory is gone.
    with open(path('sheets.xlsx'), 'rb') as f:
        whole = f.read()
    write_bytes('damaged.xlsx', whole[:len(whole) // 2])
    write_bytes('empty.xlsx', b'')
    write_bytes('notes.xlsx', '13800138000\r\n'.encode('ascii'))
    with zipfile.ZipFile(path('archive.xlsx'), 'w') as z:
        z.writestr('readme.txt', '13800138000')
    # A few bytes asking for a full sheet of numbers: 1,048,576 rows of 16,384 cells.
    content = ('<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
               'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"><office:body><office:spreadsheet>'
               '<table:table table:name="a"><table:table-row table:number-rows-repeated="1048576">'
               '<table:table-cell table:number-columns-repeated="16384" office:value-type="float" '
               'office:value="13800138000"/></table:table-row></table:table>'
               '</office:spreadsheet></office:body></office:document-content>')
    with zipfile.ZipFile(path('repeated.ods'), 'w') as z:
        z.writestr('mimetype', 'application/vnd.oasis.opendocument.spreadsheet')
        z.writestr('content.xml', content)
    write_encrypted_package()
    write_obfuscated_xls()


def compound_file(streams):
    """A compound file (512-byte sectors, no mini stream: every stream is 4096 bytes or
    more) holding the named streams."""
    sector = 512
    data_sectors = []
    chains = []
    for name, data in streams:
        data = data.ljust(max(4096, (len(data) + sector - 1) // sector * sector), b'\0')
        first = 2 + len(data_sectors)
        count = len(data) // sector
        chains.append((name, first, len(data)))
        data_sectors += [data[i * sector:(i + 1) * sector] for i in range(count)]
    fat = [0xFFFFFFFD, 0xFFFFFFFE]  # the FAT sector, the directory sector
    for name, first, size in chains:
        count = size // sector
        fat += [first + i + 1 for i in range(count - 1)] + [0xFFFFFFFE]
    fat += [0xFFFFFFFF] * (sector // 4 - len(fat))
    header = b'\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1' + b'\0' * 16
    header += struct.pack('<HHHHH', 0x3E, 3, 0xFFFE, 9, 6) + b'\0' * 6
    header += struct.pack('<IIIIIIII', 0, 1, 1, 0, 4096, 0xFFFFFFFE, 0, 0xFFFFFFFE)
    header += struct.pack('<I', 0) + struct.pack('<I', 0) + b'\0' * 0
    header = header[:0x4C]
    difat = [0] + [0xFFFFFFFF] * 108
    header += struct.pack('<109I', *difat)

    def entry(name, kind, child, right, start, size):
        encoded = (name + '\0').encode('utf-16-le')
        return (encoded.ljust(64, b'\0') + struct.pack('<HBB', len(encoded), kind, 1) +
                struct.pack('<III', 0xFFFFFFFF, right, child) + b'\0' * 16 + b'\0' * 4 + b'\0' * 16 +
                struct.pack('<IQ', start, size))

    directory = entry('Root Entry', 5, 1, 0xFFFFFFFF, 0xFFFFFFFE, 0)
    for i, (name, first, size) in enumerate(chains):
        right = i + 2 if i + 1 < len(chains) else 0xFFFFFFFF
        directory += entry(name, 2, 0xFFFFFFFF, right, first, size)
    directory = directory.ljust(sector, b'\0')
    return header + struct.pack('<128I', *fat) + directory + b''.join(data_sectors)


def write_encrypted_package():
    # What a spreadsheet program writes for an .xlsx with a password to open: the
    # package encrypted inside a compound file.
    info = struct.pack('<HHI', 4, 4, 0x40) + b'<encryption xmlns="http://schemas.microsoft.com/office/2006/encryption"/>'
    package = struct.pack('<Q', 5000) + os.urandom(5000)
    write_bytes('locked.xlsx', compound_file([('EncryptionInfo', info), ('EncryptedPackage', package)]))


def write_obfuscated_xls():
    # An .xls saved with a password: a FILEPASS record right after the workbook's BOF.
    wb = xlwt.Workbook()
    wb.add_sheet('a').write(0, 0, '13800138000')
    stream = wb.get_biff_data()
    bof_len = struct.unpack('<H', stream[2:4])[0]
    filepass = struct.pack('<HHHHH', 0x002F, 6, 0, 0x1234, 0x5678)
    stream = stream[:4 + bof_len] + filepass + stream[4 + bof_len:]
    write_bytes('locked.xls', compound_file([('Workbook', stream)]))


write_xlsx()
write_xls()
write_xlsx_by_hand()
write_long_xlsx()
write_ods()
write_delimited()
write_vcards()
write_unreadable()

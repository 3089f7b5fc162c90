// Adds SheetJS-written workbooks to a corpus made by tools/make_real_corpus.py.
//
//   npm install --prefix /tmp/sheetjs xlsx@0.18.5
//   NODE_PATH=/tmp/sheetjs/node_modules node tools/make_real_corpus_sheetjs.cjs OUT_DIR
//
// Writes a few books of its own (typed cells, number formats, dates, inline
// and shared strings, stored and deflated members) and saves every .xlsx
// already in OUT_DIR again through SheetJS, so the corpus also holds what
// SheetJS makes of other programs' files. Nothing here is used by the build.
'use strict';
const fs = require('fs');
const path = require('path');
const XLSX = require('xlsx');

const folder = process.argv[2];
if (!folder) {
  console.error('usage: make_real_corpus_sheetjs.cjs OUT_DIR');
  process.exit(2);
}

const header = ['Type', 'Year', 'Make', 'Model', 'Engine Type', 'Brand', 'Part Number',
  'Product No Prefix', 'Part Description', 'Notes', 'App Type', 'App Number', 'Engine Size',
  'Engine Type 2', 'Engine Intake', 'CARB Exemption', 'AAIA', 'CARB EO Number'];

function applications(count) {
  const rows = [header];
  for (let index = 0; index < count; index++) {
    const group = Math.floor(index / 3);
    rows.push(['Filter', 1995 + (index % 25), group % 2 ? 'Škoda' : 'Ford', `Model ${group}`, '1.6',
      'Brand', `P-${group}`, group % 5, 'Oil filter, "long life"', index % 4 ? null : 'note',
      'Automotive', 100 + group, 1.6, null, null, 'N', 12345, null]);
  }
  return rows;
}

function save(book, name, options) {
  XLSX.writeFile(book, path.join(folder, name), Object.assign({ bookType: 'xlsx' }, options));
}

// Typed cells with explicit formats, including dates stored as serials and
// as ISO texts (cellDates), booleans, errors and formulas.
function typedBook() {
  const sheet = XLSX.utils.aoa_to_sheet(applications(300));
  const extra = [
    { t: 'n', v: 45000.75, z: 'yyyy-mm-dd hh:mm:ss' },
    { t: 'd', v: new Date(Date.UTC(2020, 1, 29, 13, 14, 15)) },
    { t: 'n', v: 0.125, z: '# ?/?' },
    { t: 'n', v: -1234.5, z: '#,##0.00;[Red](#,##0.00)' },
    { t: 'n', v: 0.0625, z: '[h]:mm:ss' },
    { t: 'b', v: true },
    { t: 'e', v: 0x07 },
    { t: 'n', v: 6, f: '2*3' },
    { t: 's', v: 'x', f: '"x"' },
    { t: 'n', v: 1e21 },
    { t: 'n', v: 1234567.891, z: '0.00E+00' },
    { t: 's', v: 'emoji 🚗 and\nnewline' },
    { t: 'z' },
  ];
  extra.forEach((cell, column) => {
    sheet[XLSX.utils.encode_cell({ r: 301, c: column })] = cell;
  });
  sheet['!ref'] = XLSX.utils.encode_range({ s: { r: 0, c: 0 }, e: { r: 301, c: 17 } });
  sheet['!merges'] = [XLSX.utils.decode_range('A303:C304')];
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, sheet, 'Applications');
  XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet([['second']]), 'Second');
  return book;
}

const maxSheetArea = 5e6;
const written = [];
const typed = typedBook();
for (const [name, options] of [
  ['sj_typed_sst.xlsx', { bookSST: true, compression: true }],
  ['sj_typed_inline.xlsx', { bookSST: false, compression: true }],
  ['sj_typed_stored.xlsx', { bookSST: true, compression: false }],
  ['sj_typed_dates.xlsx', { bookSST: false, cellDates: true, compression: true }],
]) {
  save(typed, name, options);
  written.push(name);
}
const empty = XLSX.utils.book_new();
XLSX.utils.book_append_sheet(empty, XLSX.utils.aoa_to_sheet([]), 'Empty');
save(empty, 'sj_empty.xlsx', {});
written.push('sj_empty.xlsx');

for (const name of fs.readdirSync(folder).sort()) {
  if (!name.endsWith('.xlsx') || name.startsWith('sj_')) continue;
  try {
    const book = XLSX.readFile(path.join(folder, name), { cellFormula: true, cellStyles: true, cellNF: true });
    // SheetJS writes a sheet by walking every cell of its declared range, so a
    // book with a cell at XFD1048576 would take days; those stay out.
    const area = (sheet) => {
      if (!sheet['!ref']) return 0;
      const range = XLSX.utils.decode_range(sheet['!ref']);
      return (range.e.r - range.s.r + 1) * (range.e.c - range.s.c + 1);
    };
    if (book.SheetNames.some((sheetName) => area(book.Sheets[sheetName]) > maxSheetArea)) {
      console.error(`sheetjs: ${name} left out, its range is too large to write`);
      continue;
    }
    save(book, 'sj_' + name, { bookSST: name.length % 2 === 0, compression: true });
    written.push('sj_' + name);
  } catch (error) {
    console.error(`sheetjs could not save ${name} again: ${error.message}`);
  }
}
console.log(`wrote ${written.length} workbooks`);

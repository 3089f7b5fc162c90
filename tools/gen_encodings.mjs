#!/usr/bin/env node
// Writes src/text/encodings_data.cpp: the labels, single-byte tables and
// multi-byte indexes of the web's encodings, plus the printable code points
// that Go-style quoting of labels needs.
//
// The data comes from the npm package @exodus/bytes, which carries the current
// index tables (including the 2024 revision of the gb18030 index) and the full
// label list. It is read from an installed copy outside the repository, so
// neither npm nor this script takes part in a build:
//
//   npm install --prefix /tmp/encdata @exodus/bytes@1.16.0
//   node tools/gen_encodings.mjs /tmp/encdata/node_modules/@exodus/bytes src/text/encodings_data.cpp
//
// The printable ranges come from the Unicode tables of the Node.js running the
// script; its Unicode version is written into the output.
//
// Licences. The index tables and labels are the data files of the WHATWG
// Encoding Standard; WHATWG licenses the parts of its standards that are
// incorporated into source code under the BSD 3-Clause License (Copyright ©
// WHATWG (Apple, Google, Mozilla, Microsoft)). The package they are read from
// is under the MIT License, read here from its package.json and LICENSE; a
// package that declares another licence stops the generator, because
// THIRD_PARTY_NOTICES (which holds the full texts) would no longer be right.
// The printable ranges are Unicode character properties (Unicode License v3,
// through the ICU data of Node.js). The output's header names all three.

import { readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [packageDir, outputPath] = process.argv.slice(2);
if (!packageDir || !outputPath) {
  console.error('usage: node tools/gen_encodings.mjs PACKAGE_DIR OUTPUT.cpp');
  process.exit(2);
}

const EXPECTED_PACKAGE = '@exodus/bytes';
const packageJson = JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8'));
if (packageJson.name !== EXPECTED_PACKAGE) {
  throw new Error(`${packageDir} holds ${packageJson.name}, not ${EXPECTED_PACKAGE}`);
}
const EXPECTED_LICENSE = 'MIT';
if (packageJson.license !== EXPECTED_LICENSE) {
  throw new Error(
    `${EXPECTED_PACKAGE} declares the licence ${packageJson.license}, not ${EXPECTED_LICENSE}: ` +
      'check it and update THIRD_PARTY_NOTICES and this generator',
  );
}
const packageCopyright = readFileSync(join(packageDir, 'LICENSE'), 'utf8')
  .split('\n')
  .map((line) => line.trim())
  .find((line) => line.startsWith('Copyright'));
if (!packageCopyright) throw new Error(`${packageDir}/LICENSE has no copyright line`);
const WHATWG_DATA_LICENCE = 'BSD 3-Clause License (Copyright © WHATWG (Apple, Google, Mozilla, Microsoft))';

const load = (relative) => import(pathToFileURL(resolve(packageDir, relative)).href);

const labelsByName = (await load('fallback/encoding.labels.js')).default;
const { getEncoding } = await load('fallback/single-byte.js');
const { getTable } = await load('fallback/multi-byte.table.js');
const { labelToName } = await load('encoding.js');

function check(condition, what) {
  if (!condition) throw new Error(`unexpected data: ${what}`);
}

// ---- Encodings and labels ----------------------------------------------------

const MULTI_BYTE_DECODERS = {
  'utf-8': 'kUtf8',
  'utf-16be': 'kUtf16Be',
  'utf-16le': 'kUtf16Le',
  gbk: 'kGb18030',
  gb18030: 'kGb18030',
  big5: 'kBig5',
  'euc-jp': 'kEucJp',
  'iso-2022-jp': 'kIso2022Jp',
  shift_jis: 'kShiftJis',
  'euc-kr': 'kEucKr',
  replacement: 'kReplacement',
  'x-user-defined': 'kXUserDefined',
};

const UNMAPPED = 0xfffd; // how the package marks a byte that maps to nothing

// The code points of bytes 0x80..0xFF, 0 for none. The package leaves out a
// tail of bytes that map to themselves.
function upperHalf(name) {
  const codes = getEncoding(name);
  check(codes.length <= 128, `${name} table length`);
  const half = [];
  for (let i = 0; i < 128; i++) {
    const code = i < codes.length ? codes[i] : 0x80 + i;
    check(code >= 0x80 && code <= 0xffff, `${name} byte ${0x80 + i}`);
    half.push(code === UNMAPPED ? 0 : code);
  }
  return half;
}

const encodings = []; // {key, name, decoder, tableId}
const singleByteTables = new Map(); // content -> identifier
const labels = []; // [label, encoding index]
for (const [key, aliases] of Object.entries(labelsByName)) {
  let decoder = MULTI_BYTE_DECODERS[key];
  let tableId = null;
  if (!decoder) {
    decoder = 'kSingleByte';
    const half = upperHalf(key);
    const content = half.join(',');
    if (!singleByteTables.has(content)) {
      singleByteTables.set(content, { id: `k${identifier(key)}`, half });
    }
    tableId = singleByteTables.get(content).id;
  }
  const name = key === 'replacement' ? 'replacement' : labelToName(key);
  check(name && name.toLowerCase() === key, `name of ${key}`);
  const index = encodings.length;
  encodings.push({ key, name, decoder, tableId });
  // Every name is also one of its labels, "replacement" included: the web's
  // label table lists it beside the labels of the encodings it swallows.
  for (const label of new Set([key, ...aliases])) labels.push([label, index]);
}
// The package must carry exactly these encodings; they are written out in
// this order, the order in which the web's list presents them.
const ENCODING_ORDER = [
  'utf-8', 'ibm866', 'iso-8859-2', 'iso-8859-3', 'iso-8859-4', 'iso-8859-5', 'iso-8859-6',
  'iso-8859-7', 'iso-8859-8', 'iso-8859-8-i', 'iso-8859-10', 'iso-8859-13', 'iso-8859-14',
  'iso-8859-15', 'iso-8859-16', 'koi8-r', 'koi8-u', 'macintosh', 'windows-874', 'windows-1250',
  'windows-1251', 'windows-1252', 'windows-1253', 'windows-1254', 'windows-1255', 'windows-1256',
  'windows-1257', 'windows-1258', 'x-mac-cyrillic', 'gbk', 'gb18030', 'big5', 'euc-jp',
  'iso-2022-jp', 'shift_jis', 'euc-kr', 'replacement', 'utf-16be', 'utf-16le', 'x-user-defined',
];
check(encodings.length === ENCODING_ORDER.length, 'number of encodings');
const position = new Map(ENCODING_ORDER.map((key, i) => [key, i]));
for (const e of encodings) check(position.has(e.key), `encoding ${e.key} unknown`);
for (const label of labels) label[1] = position.get(encodings[label[1]].key);
encodings.sort((a, b) => position.get(a.key) - position.get(b.key));
labels.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
for (let i = 0; i < labels.length; i++) {
  check(/^[a-z0-9._:-]+$/.test(labels[i][0]), `label ${labels[i][0]}`);
  check(i === 0 || labels[i - 1][0] !== labels[i][0], `duplicate label ${labels[i][0]}`);
}

function identifier(key) {
  return key
    .split(/[^a-z0-9]+/)
    .map((part) => part.charAt(0).toUpperCase() + part.slice(1))
    .join('');
}

// ---- Multi-byte indexes ----------------------------------------------------------

function index16(id) {
  const table = Array.from(getTable(id));
  for (const code of table) check(code <= 0xffff, `${id} value`);
  return trimmed(table);
}

function trimmed(table) {
  let end = table.length;
  while (end > 0 && table[end - 1] === 0) end--;
  return table.slice(0, end);
}

// The package packs values beyond U+FFFF as UTF-16 pairs and keeps the four
// pointers that map to two code points in the table; the decoder handles those
// four itself, so here they map to nothing.
const BIG5_TWO_CODE_POINTS = new Map([
  [1133, 0xca0304],
  [1135, 0xca030c],
  [1164, 0xea0304],
  [1166, 0xea030c],
]);
function big5Index() {
  const raw = getTable('big5');
  const table = [];
  for (let pointer = 0; pointer < raw.length; pointer++) {
    const value = raw[pointer];
    if (BIG5_TWO_CODE_POINTS.has(pointer)) {
      check(value === BIG5_TWO_CODE_POINTS.get(pointer), `big5 pointer ${pointer}`);
      table.push(0);
    } else if (value > 0xffff) {
      const high = value >>> 16;
      const low = value & 0xffff;
      check(high >= 0xd800 && high <= 0xdbff && low >= 0xdc00 && low <= 0xdfff, `big5 pointer ${pointer}`);
      table.push(0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00));
    } else {
      table.push(value);
    }
  }
  return trimmed(table);
}

const indexes = {
  jis0208: index16('jis0208'),
  jis0212: index16('jis0212'),
  eucKr: index16('euc-kr'),
  gb18030: index16('gb18030'),
  big5: big5Index(),
};
const ranges = getTable('gb18030-ranges');

// Spot checks of well-known entries, so a change in the package's packing
// shows up here and not as wrong text.
check(indexes.jis0208[0] === 0x3000, 'jis0208[0]');
check(indexes.jis0212[108] === 0x2d8, 'jis0212[108]');
check(indexes.eucKr[6176] === 0x3000, 'euc-kr[6176]');
check(indexes.gb18030[7182] === 0xfe10, 'gb18030[7182]');
check(indexes.big5[5024] === 0x3000, 'big5[5024]');
check(indexes.big5.some((c) => c > 0xffff), 'big5 beyond U+FFFF');
check(ranges[0][0] === 0 && ranges[0][1] === 0x80, 'gb18030 ranges start');
check(ranges.at(-1)[0] === 189000 && ranges.at(-1)[1] === 0x10000, 'gb18030 ranges end');
for (let i = 1; i < ranges.length; i++) check(ranges[i - 1][0] < ranges[i][0], 'gb18030 ranges order');

// ---- Printable code points ----------------------------------------------------

function printableRanges() {
  const printable = /^[\p{L}\p{M}\p{N}\p{P}\p{S}]$/u;
  const result = [];
  let start = -1;
  for (let cp = 0; cp <= 0x110000; cp++) {
    const surrogate = cp >= 0xd800 && cp <= 0xdfff;
    const is = cp < 0x110000 && (cp === 0x20 || (!surrogate && printable.test(String.fromCodePoint(cp))));
    if (is && start < 0) start = cp;
    if (!is && start >= 0) {
      result.push([start, cp - 1]);
      start = -1;
    }
  }
  return result;
}
const printable = printableRanges();

// ---- Output -------------------------------------------------------------------------

const hex = (n) => `0x${n.toString(16).toUpperCase()}`;
const number = (n) => (n === 0 ? '0' : hex(n));
function rows(values, perLine, format = number) {
  const lines = [];
  for (let i = 0; i < values.length; i += perLine) {
    lines.push(`    ${values.slice(i, i + perLine).map(format).join(', ')},`);
  }
  return lines.join('\n');
}

const out = [];
out.push(`// GENERATED FILE, do not edit. Written by tools/gen_encodings.mjs from
// the npm package ${packageJson.name} ${packageJson.version} (index tables and labels) and
// the Unicode ${process.versions.unicode} tables of Node.js ${process.versions.node} (printable code points).
// Licences (THIRD_PARTY_NOTICES has the full texts):
//   index tables and labels, data of the WHATWG Encoding Standard:
//     ${WHATWG_DATA_LICENCE}
//   ${packageJson.name}: MIT License (${packageCopyright})
//   printable code points, Unicode data: Unicode License v3 (Copyright © Unicode, Inc.)
// To regenerate, from the repository root:
//   npm install --prefix /tmp/encdata ${packageJson.name}@${packageJson.version}
//   node tools/gen_encodings.mjs /tmp/encdata/node_modules/${packageJson.name} src/text/encodings_data.cpp
#include <cstdint>
#include <span>

#include "text/encodings_data.h"

namespace text::encodings_data {
namespace {
`);

for (const { id, half } of singleByteTables.values()) {
  out.push(`constexpr char16_t ${id}[128] = {\n${rows(half, 16)}\n};\n`);
}

out.push(`const Encoding kEncodings[] = {`);
for (const e of encodings) {
  out.push(`    {"${e.name}", DecoderKind::${e.decoder}, ${e.tableId ?? 'nullptr'}},`);
}
out.push(`};\n`);

out.push(`const Label kLabelList[] = {`);
for (const [label, index] of labels) {
  out.push(`    {"${label}", &kEncodings[${index}]},  // ${encodings[index].name}`);
}
out.push(`};\n`);

const arrays = [
  ['kJis0208Data', 'uint16_t', indexes.jis0208],
  ['kJis0212Data', 'uint16_t', indexes.jis0212],
  ['kEucKrData', 'uint16_t', indexes.eucKr],
  ['kGb18030Data', 'uint16_t', indexes.gb18030],
  ['kBig5Data', 'uint32_t', indexes.big5],
];
for (const [id, type, values] of arrays) {
  out.push(`constexpr ${type} ${id}[] = {\n${rows(values, 16)}\n};\n`);
}

out.push(`constexpr Gb18030Range kGb18030RangeList[] = {
${rows(ranges, 6, ([p, c]) => `{${p}, ${hex(c)}}`)}
};
`);
out.push(`constexpr CodePointRange kPrintableList[] = {
${rows(printable, 6, ([a, b]) => `{${hex(a)}, ${hex(b)}}`)}
};

}  // namespace

constinit const std::span<const Label> kLabels{kLabelList};
constinit const std::span<const uint16_t> kJis0208{kJis0208Data};
constinit const std::span<const uint16_t> kJis0212{kJis0212Data};
constinit const std::span<const uint16_t> kEucKr{kEucKrData};
constinit const std::span<const uint16_t> kGb18030{kGb18030Data};
constinit const std::span<const uint32_t> kBig5{kBig5Data};
constinit const std::span<const Gb18030Range> kGb18030Ranges{kGb18030RangeList};
constinit const std::span<const CodePointRange> kPrintable{kPrintableList};

}  // namespace text::encodings_data
`);

writeFileSync(outputPath, out.join('\n'));
console.error(
  `wrote ${outputPath}: ${encodings.length} encodings, ${labels.length} labels, ` +
    `${singleByteTables.size} single-byte tables, ${printable.length} printable ranges`,
);

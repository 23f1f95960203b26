// Writes text/unicode_tables.cpp: the Unicode 12.1 code point range tables behind quoting.
//
// Written for Node rather than Python because the data package ships its code point lists as
// JavaScript modules (several of them gzip-compressed JSON decoded at load time), which only a
// JavaScript runtime reads without a hand-made parser.
//
// Rerun (from the repository root; keep node_modules out of the repository):
//   npm install --prefix /tmp/unicode-npm --no-save unicode-12.1.0@0.8.0
//   node tools/gen_unicode_tables.mjs /tmp/unicode-npm/node_modules/unicode-12.1.0
//
// The output depends only on the package's data: rerunning it gives the same file byte for byte.
// An optional second argument names the output file (default text/unicode_tables.cpp).

import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";

const kPackageName = "unicode-12.1.0";
const kPackageVersion = "0.8.0";
const kMaxCodePoint = 0x10ffff;
const kRangesPerLine = 4;

// The general categories whose characters are non-printable; U+0020 SPACE is taken out after.
const kNonPrintableCategories = [
  "Control",              // Cc
  "Format",               // Cf
  "Surrogate",            // Cs
  "Private_Use",          // Co
  "Unassigned",           // Cn
  "Line_Separator",       // Zl
  "Paragraph_Separator",  // Zp
  "Space_Separator",      // Zs
];

function fail(message) {
  process.stderr.write(`gen_unicode_tables: ${message}\n`);
  process.exit(1);
}

function loadPackage(packageDir) {
  const manifest = JSON.parse(readFileSync(join(packageDir, "package.json"), "utf8"));
  if (manifest.name !== kPackageName || manifest.version !== kPackageVersion) {
    fail(`expected ${kPackageName}@${kPackageVersion} in ${packageDir}, ` +
         `found ${manifest.name}@${manifest.version}`);
  }
  const require = createRequire(join(packageDir, "package.json"));
  return (kind, name) => {
    const codePoints = require(join(packageDir, kind, name, "code-points.js"));
    if (!Array.isArray(codePoints) || codePoints.length === 0) {
      fail(`${kind}/${name} holds no code point list`);
    }
    for (const c of codePoints) {
      if (!Number.isInteger(c) || c < 0 || c > kMaxCodePoint) {
        fail(`${kind}/${name} holds ${c}, which is no code point`);
      }
    }
    return codePoints;
  };
}

// Sorted, disjoint, non-adjacent inclusive ranges covering exactly the given code points.
function toRanges(codePoints) {
  const sorted = [...new Set(codePoints)].sort((a, b) => a - b);
  const ranges = [];
  for (const c of sorted) {
    const last = ranges[ranges.length - 1];
    if (last !== undefined && last[1] + 1 === c) {
      last[1] = c;
    } else {
      ranges.push([c, c]);
    }
  }
  return ranges;
}

function hex(c) {
  return "0x" + c.toString(16).toUpperCase().padStart(4, "0");
}

function table(name, description, ranges) {
  const count = ranges.reduce((sum, [first, last]) => sum + last - first + 1, 0);
  const lines = [];
  for (let i = 0; i < ranges.length; i += kRangesPerLine) {
    const row = ranges.slice(i, i + kRangesPerLine).map(([a, b]) => `{${hex(a)}, ${hex(b)}}`);
    lines.push("    " + row.join(", ") + ",");
  }
  return [
    `// ${description}.`,
    `// ${ranges.length} ranges, ${count} code points.`,
    `constexpr CodePointRange k${name}[] = {`,
    ...lines,
    "};",
  ].join("\n");
}

function main() {
  const packageDir = process.argv[2];
  if (packageDir === undefined) {
    fail("usage: node tools/gen_unicode_tables.mjs PACKAGE_DIR [OUTPUT]");
  }
  const outputPath = resolve(process.argv[3] ?? "text/unicode_tables.cpp");
  const load = loadPackage(resolve(packageDir));

  const nonPrintable = new Set();
  for (const category of kNonPrintableCategories) {
    for (const c of load("General_Category", category)) nonPrintable.add(c);
  }
  nonPrintable.delete(0x20);
  const graphemeExtend = load("Binary_Property", "Grapheme_Extend");
  const whiteSpace = load("Binary_Property", "White_Space");

  const source = [
    "// GENERATED FILE, DO NOT EDIT BY HAND. Written by tools/gen_unicode_tables.mjs from the",
    `// Unicode 12.1.0 character data of the npm package ${kPackageName}@${kPackageVersion};`,
    "// rerun that script to change it (its header says how).",
    "// The Unicode 12.1 code point range tables behind the character properties.",
    '#include "text/unicode_tables.h"',
    "",
    "namespace tovik::unicode_tables {",
    "namespace {",
    "",
    "// clang-format off",
    table("NonPrintable",
          "General categories Cc, Cf, Cs, Co, Cn, Zl, Zp and Zs, U+0020 SPACE excepted",
          toRanges([...nonPrintable])),
    "",
    table("GraphemeExtend", "Property Grapheme_Extend", toRanges(graphemeExtend)),
    "",
    table("WhiteSpace", "Property White_Space", toRanges(whiteSpace)),
    "// clang-format on",
    "",
    "}  // namespace",
    "",
    "constinit const std::span<const CodePointRange> non_printable{kNonPrintable};",
    "constinit const std::span<const CodePointRange> grapheme_extend{kGraphemeExtend};",
    "constinit const std::span<const CodePointRange> white_space{kWhiteSpace};",
    "",
    "}  // namespace tovik::unicode_tables",
    "",
  ].join("\n");
  writeFileSync(outputPath, source);
}

main();

// Fails when a document states a measured figure that the benchmarks' report does not hold: a
// time, a ratio, a share or a count per MiB in the README, the manual page, the design notes or
// the findings that bench/run appends must be one of the report's own, or the document links to
// the report instead.
// Speed claims that no figure can hold ("an order of magnitude faster") fail too. A span that
// something is set to last ("stays up for 30 seconds") is no measurement and is let be. And the
// report itself must be of the code as it stands: it fails when bytes/, text/, reader/, platform/
// or tool/ (their tests aside) changed after the commit the report names, or when the report says
// it measured code that no commit holds; the remedy is to run bench/run again, never to edit the
// name.
//
// Usage, from the repository root: node tools/check_figures.mjs [REPORT [DOCUMENT...]]
// (default: docs/benchmarks.md against README.md, docs/tovik.1.in, docs/design.md and
// bench/findings.md)
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";

const [reportPath = "docs/benchmarks.md", ...given] = process.argv.slice(2);
const documents =
  given.length > 0 ? given : ["README.md", "docs/tovik.1.in", "docs/design.md", "bench/findings.md"];

let failures = 0;
const fault = (...words) => {
  console.error(...words);
  ++failures;
};

// git ARGS...: git's status, run in the repository; its messages shown only when it fails.
const git = (...args) => {
  try {
    execFileSync("git", args, { stdio: ["ignore", "ignore", "pipe"] });
    return 0;
  } catch (error) {
    return error.status ?? -1;
  }
};
const reportText = readFileSync(reportPath, "utf8");
const named = /\btovik at commit ([0-9a-f]{7,40})\b/.exec(reportText)?.[1];
if (named === undefined) {
  fault(`${reportPath} names no commit ("tovik at commit ..."); run bench/run to write it`);
} else if (/belong to no commit/.test(reportText)) {
  fault(`${reportPath} measured code that differed from commit ${named}; run bench/run again`);
} else if (git("cat-file", "-e", `${named}^{commit}`) !== 0) {
  fault(
    `${reportPath} names commit ${named}, which this clone does not hold`,
    "(a shallow clone? `git fetch --unshallow` brings the history)",
  );
} else {
  const code = ["bytes", "text", "reader", "platform", "tool", ":!*/tests"];
  const changed = git("diff", "--quiet", named, "HEAD", "--", ...code);
  if (changed === 1) {
    fault(
      `${reportPath} measured commit ${named}, and bytes/, text/, reader/, platform/ or tool/ changed`,
      "since: run bench/run again on this commit and commit its report",
    );
  } else if (changed !== 0) {
    fault(`git diff of commit ${named} against HEAD failed (status ${changed})`);
  }
}

// The manual's troff escapes read as the text they print; line breaks are kept, so that a finding
// names its line.
const plain = (text) =>
  text
    .replace(/\\f[BIRP]|\\f\(..|\\&|\\%/g, "")
    .replace(/\\[~ 0]/g, " ")
    .replace(/\\-/g, "-")
    .replace(/^\.[A-Z]+ ?/gm, "");

// The report's figures: its text for times and shares, its tables' cells for ratios and counts.
// The findings it appends are left out, so that they cannot vouch for themselves.
const report = plain(reportText).split(/^## What the figures say$/m)[0];
const reportNumbers = new Set(
  [...report.matchAll(/(?<=\| )\d+(?:\.\d+)?(?= \|)/g)].map((match) => Number(match[0])),
);
const number = String.raw`\d+(?:,\d{3})*(?:\.\d+)?`;
const numbersIn = (figure) =>
  [...figure.matchAll(new RegExp(number, "g"))].map((m) => Number(m[0].replaceAll(",", "")));
// Whether the report holds `figure` whole, not as the end of a longer number ("0.9 ms" in
// "10.9 ms").
const inReport = (figure) =>
  new RegExp(String.raw`(?<![\d.,])${figure.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&")}(?![\w])`).test(
    report,
  );
const everyNumberHeld = (figure) => numbersIn(figure).every((n) => reportNumbers.has(n));

// Each kind of figure, and how the report holds it.
const kinds = [
  {
    pattern: new RegExp(String.raw`\b${number}\s+(?:ms|µs|ns|s|seconds?|milliseconds?)\b`, "g"),
    held: (figure, before) => /\bfor\s+$/.test(before) || inReport(figure.replace(/\s+/g, " ")),
  },
  {
    pattern: new RegExp(
      String.raw`\b${number}(?:\s+(?:to|and|or)\s+${number})?\s+times\b|\b1/${number} of the time`,
      "g",
    ),
    held: everyNumberHeld,
  },
  {
    pattern: new RegExp(String.raw`\b${number}\s*%`, "g"),
    held: (figure) => inReport(figure.replace(/\s+/g, "")),
  },
  {
    pattern: new RegExp(
      String.raw`\b${number}\s+(?:reads|writes|system\s+calls)(?:\s+of\s+each\s+kind)?\s+per\s+MiB`,
      "g",
    ),
    held: everyNumberHeld,
  },
  {
    pattern: /\border\s+of\s+magnitude\b|\b(?:far|much)\s+(?:faster|slower)\b/g,
    held: () => false,
  },
];

for (const path of documents) {
  const text = plain(readFileSync(path, "utf8"));
  for (const { pattern, held } of kinds) {
    for (const match of text.matchAll(pattern)) {
      if (!held(match[0], text.slice(Math.max(0, match.index - 8), match.index))) {
        const line = text.slice(0, match.index).split("\n").length;
        const figure = match[0].replace(/\s+/g, " ");
        fault(
          `${path}:${line}: "${figure}" is not a figure of ${reportPath};`,
          "take it from there or link to it",
        );
      }
    }
  }
}
process.exit(failures > 0 ? 1 : 0);

// Writes the benchmarks' report and chart from what bench/run measured: hyperfine's JSON, the
// peaks, the strace summaries and the facts of the run. Every figure in docs/benchmarks.md comes
// from here; nothing is copied by hand.
//
// Usage: node bench/report.mjs RESULTS_DIR REPORT.md CHART.png
// Exits 1, after writing both, when end makes more system calls per line than it may.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync, existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const [resultsDir, reportPath, chartPath] = process.argv.slice(2);
if (!chartPath) {
  console.error("usage: node bench/report.mjs RESULTS_DIR REPORT.md CHART.png");
  process.exit(2);
}

const read = (name) => readFileSync(join(resultsDir, name), "utf8");
const tsv = (name) =>
  read(name)
    .split("\n")
    .filter((line) => line !== "")
    .map((line) => line.split("\t"));

const facts = Object.fromEntries(tsv("facts.tsv"));
const files = new Map(
  tsv("files.tsv").map(([name, bytes, lines]) => [name, { bytes: +bytes, lines: +lines }]),
);
const runs = tsv("runs.tsv").map(([id, name, sink, json, ...peaks]) => ({
  id,
  name,
  sink,
  results: JSON.parse(read(json)).results,
  peaks: peaks.map(Number),
}));

const sizes = [
  ["1MiB", "1 MiB", 1],
  ["100MiB", "100 MiB", 100],
  ["1GiB", "1 GiB", 1024],
];
const kinds = [
  ["mixed-lf", "mixed LF"],
  ["mixed-crlf", "mixed CRLF"],
  ["log", "log"],
  ["csv", "CSV"],
  ["json", "JSON lines"],
];
const kindOf = (name) => kinds.find(([kind]) => name.startsWith(`${kind}-`));
const sizeOf = (name) => sizes.find(([size]) => name.endsWith(`-${size}`));
const label = (name) => `${sizeOf(name)[1]} ${kindOf(name)[1]}`;
const measuredSizes = sizes.filter(([size]) => runs.some((run) => run.name.endsWith(`-${size}`)));
const largest = measuredSizes.at(-1);

// --- figures ------------------------------------------------------------------------------------
const seconds = (t) =>
  t < 0.01
    ? `${(t * 1000).toFixed(2)} ms`
    : t < 1
      ? `${(t * 1000).toFixed(1)} ms`
      : `${t.toFixed(2)} s`;
const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;
const ratio = (a, b) => {
  if (!(b > 0)) {
    return "-";
  }
  const r = a / b;
  return r >= 1000 ? Math.round(r).toString() : Number(r.toPrecision(3)).toString();
};
// A command as a reader types it: the tool and the floor by name, the data files by name.
const shown = (command) =>
  command
    .replaceAll(`${facts.build}/`, "")
    .replaceAll(`${facts.data}/`, "");

const find = (id, sink, name) =>
  runs.find((run) => run.id === id && run.sink === sink && run.name === name);
const medianRatio = (id, sink, name, of = 1) => {
  const run = find(id, sink, name);
  return run && run.results.length > of
    ? ratio(run.results[0].median, run.results[of].median)
    : "-";
};

// --- the report ---------------------------------------------------------------------------------
const out = [];
const say = (...lines) => out.push(...lines);
const table = (head, rows) => {
  say(`| ${head.join(" | ")} |`, `|---|${head.slice(1).map(() => "---:").join("|")}|`);
  for (const row of rows) {
    say(`| ${row.join(" | ")} |`);
  }
  say("");
};

say(
  "# Benchmarks",
  "",
  `Written by \`bench/run\` and \`bench/report.mjs\` (${facts.mode} run) on ${facts.date},`,
  `tovik at commit ${facts.commit}, built as Release, ${facts.linked}.`,
  `Machine: ${facts.cpu}, ${facts.cores} cores, Linux ${facts.kernel}; every program runs on one`,
  `core. Times are the median wall time of hyperfine's runs (${facts.hyperfine}), the programs of`,
  "a table row measured side by side in one run, files in the page cache (each read once before).",
  "Runs:",
  `${sizes
    .filter(([size]) => facts[`timing ${size}`])
    .map(([size, text]) => `${facts[`timing ${size}`]} at ${text}`)
    .join(", ")};`,
  `start 10 and the search with a match near the start get ${facts.quick_timing} at every size.`,
  "Output goes to /dev/null, or, where a table says so, into a pipe that `cat` reads (the pair",
  "then runs through bash, whose start hyperfine measures and takes off).",
  "Peak memory is the maximum resident set of one more run, from `/usr/bin/time -f %M`.",
  "A time ratio below 1 means tovik is faster; a memory ratio below 1 means it needs less.",
  "",
  "The floor is `bench/floor.cpp`: it reads the file in positioned reads of 64 KiB and counts its",
  "line feeds with memchr, the least a walk that reads the file can cost; a walk's ratio to the",
  "floor says how much it costs beyond reading the bytes.",
  "",
  "The files come from `bench/generate_lines.cpp` (fixed seeds, the same bytes everywhere):",
  "",
  "- mixed LF and mixed CRLF: lines of mixed length (70% up to 80 bytes, 25% from 80 to 300, 5%",
  "  from 300 to 2000), about a fifth of the characters outside ASCII;",
  "- log: an application log, lines of 40 to 400 bytes, each led by a date and time that only",
  "  grows (`2026-03-01 00:00:00.026 INFO  [worker-2] ...`), one in eight ended by CRLF and the",
  "  rest by LF, one in ten holding non-ASCII text;",
  "- CSV: very short rows of 5 to 30 bytes of ASCII, a row number and short fields;",
  "- JSON lines: objects of 200 to 1,500 bytes whose text is words, a fifth of them outside ASCII.",
  "",
  "Outside the log, line 6 begins with TOVIK-START, the first line at or past the middle with",
  "TOVIK-MIDDLE, and no line begins with TOVIK-NONE. The log's search looks for the date and time,",
  "to the second, of the first whole line past its middle, as a user types it, and for",
  `${facts.log_none}, which it never reaches. grep runs in the C.UTF-8 locale.`,
  "",
);
table(
  ["file", "bytes", "lines"],
  [...files].filter(([name]) => kindOf(name)).map(([name, f]) => [`${name}.txt`, f.bytes, f.lines]),
);
say("![median time against file size](benchmarks.png)", "");

const glance = [
  ["end", "null", "`end x` / `tac`"],
  ["end", "pipe", "the same into a pipe"],
  ["start-all", "null", "`start 4294967295` / `head`"],
  ["start-all", "pipe", "the same into a pipe"],
  ["start-1000000", "null", "`start 1000000` / `head`"],
  ["start-1000000", "pipe", "the same into a pipe"],
  [["search-middle", "search-time"], "null", "`search`, the middle / `grep -m 1`"],
  ["search-none", "null", "`search`, no match / `grep -m 1`"],
];
say(
  `## At a glance: the ${largest[1]} files`,
  "",
  "Each cell is tovik's median over the other program's, measured side by side; the last two",
  "columns are the walks over the floor. A dash: not measured (a million lines is the whole file).",
  "",
);
table(
  ["file", ...glance.map(([, , title]) => title), "`end x` / floor", "`start 4294967295` / floor"],
  kinds.map(([kind, text]) => {
    const name = `${kind}-${largest[0]}`;
    const cells = glance.map(([ids, sink]) =>
      [ids]
        .flat()
        .map((id) => medianRatio(id, sink, name))
        .find((cell) => cell !== "-") ?? "-",
    );
    const floors = [medianRatio("end", "null", name, 2), medianRatio("start-all", "null", name, 2)];
    return [text, ...cells, ...floors];
  }),
);

const sections = [
  ["rand", "null", "rand: one random line, against shuf -n 1"],
  ["end", "null", "end: every line, last first, against tac and the floor"],
  ["end", "pipe", "end into a pipe read by cat, against tac into one"],
  ["start-10", "null", "start 10: the first 10 lines, against head -n 10"],
  ["start-1000000", "null", "start 1000000: the first million lines, against head -n 1000000"],
  [
    "start-1000000",
    "pipe",
    "start 1000000 into a pipe read by cat, against head -n 1000000 into one",
  ],
  [
    "start-all",
    "null",
    "start 4294967295: every line, first first, against head -n 4294967295 and the floor",
  ],
  [
    "start-all",
    "pipe",
    "start 4294967295 into a pipe read by cat, against head -n 4294967295 into one",
  ],
  ["search-start", "null", "search, a match near the start (line 6), against grep -m 1 anchored"],
  [
    "search-middle",
    "null",
    "search, a match in the middle of the file, against grep -m 1 anchored",
  ],
  [
    "search-time",
    "null",
    "search, a date and time in the middle of the log, against grep -m 1 anchored",
  ],
  ["search-none", "null", "search, no match, against grep -m 1 anchored"],
];
for (const [id, sink, title] of sections) {
  const rows = runs.filter((run) => run.id === id && run.sink === sink);
  if (rows.length === 0) {
    continue;
  }
  const withFloor = rows[0].results.length > 2;
  const withMemory = sink === "null";
  say(`## ${title}`, "");
  const head = ["file", "tovik"];
  withMemory && head.push("memory");
  head.push("other");
  withMemory && head.push("memory");
  head.push("time ratio");
  withMemory && head.push("memory ratio");
  withFloor && head.push("floor", "tovik / floor");
  table(
    head,
    rows.map(({ name, results: [ours, theirs, floor], peaks }) => {
      const row = [label(name), seconds(ours.median)];
      withMemory && row.push(mib(peaks[0]));
      row.push(seconds(theirs.median));
      withMemory && row.push(mib(peaks[1]));
      row.push(ratio(ours.median, theirs.median));
      withMemory && row.push(ratio(peaks[0], peaks[1]));
      withFloor && row.push(seconds(floor.median), ratio(ours.median, floor.median));
      return row;
    }),
  );
  const commands = rows[0].results.map((result) => `\`${shown(result.command)}\``);
  say(`Commands: ${commands.slice(0, -1).join(", ")} and ${commands.at(-1)}.`, "");
}

// --- start-up -----------------------------------------------------------------------------------
const [rand, bare] = JSON.parse(read("startup.json")).results;
say(
  "## Start-up: rand against /bin/true",
  "",
  `\`${shown(rand.command)}\` against a copy of /bin/true beside the tool, given the same file;`,
  `hyperfine ${facts.startup_timing}. The tool is ${facts.linked}. CPU is user and system time.`,
  "Target: rand at most 1.1 times /bin/true.",
  "",
);
table(
  ["", "rand", "/bin/true", "ratio"],
  [
    [
      "median wall time",
      seconds(rand.median),
      seconds(bare.median),
      ratio(rand.median, bare.median),
    ],
    [
      "mean CPU time",
      seconds(rand.user + rand.system),
      seconds(bare.user + bare.system),
      ratio(rand.user + rand.system, bare.user + bare.system),
    ],
  ],
);

// --- memory by size -----------------------------------------------------------------------------
say("## Peak memory of rand and end by file size", "");
table(
  ["command", "file", ...measuredSizes.map(([, text]) => text)],
  ["rand", "end"].flatMap((id) =>
    kinds.map(([kind, text]) => [
      id,
      text,
      ...measuredSizes.map(([size]) => {
        const run = find(id, "null", `${kind}-${size}`);
        return run ? mib(run.peaks[0]) : "-";
      }),
    ]),
  ),
);

// --- system calls -------------------------------------------------------------------------------
// calls(summary): the count of each system call in an strace -c summary.
const calls = (name) => {
  const counts = new Map();
  for (const line of read(name).split("\n")) {
    const fields = line.trim().split(/\s+/);
    if (fields.length >= 5 && /^\d+$/.test(fields[3]) && fields.at(-1) !== "total") {
      counts.set(fields.at(-1), Number(fields[3]));
    }
  }
  return (call) => counts.get(call) ?? 0;
};
const baseline = calls("strace-baseline.txt");
const loaderReads = baseline("read") + baseline("pread64");
const straced = read("strace.list").split("\n").filter((name) => name !== "");
let withinLimits = true;
say(
  "## System calls of end",
  "",
  "`strace -c` of `tovik FILE end x`. The short files hold lines of 1 to 16 bytes,",
  `${facts.short_size} bytes in all. The reads made before the tool starts (the dynamic`,
  "loader's, none when it is linked statically), counted on a run without arguments, are taken",
  "off. Limits on the short files: at most 3 reads and 1 write per line, and no seek besides the",
  "one that measures the file: every read names its offset (pread64).",
  "",
);
table(
  [
    "file",
    "lines",
    "pread64",
    "read",
    "loader's reads",
    "write",
    "lseek",
    "reads per line",
    "writes per line",
  ],
  straced
    .filter((name) => name.startsWith("short-"))
    .map((name) => {
      const count = calls(`strace-${name}.txt`);
      const { lines } = files.get(name);
      const reads = count("pread64") + count("read") - loaderReads;
      if (reads > 3 * lines || count("write") > lines || count("lseek") > 1) {
        withinLimits = false;
      }
      return [
        `${name}.txt`,
        lines,
        count("pread64"),
        count("read"),
        loaderReads,
        count("write"),
        count("lseek"),
        (reads / lines).toFixed(3),
        (count("write") / lines).toFixed(3),
      ];
    }),
);
say(withinLimits ? "Within the limits." : "**Over the limits.**", "");
say("Per MiB on larger files (target: at most 64 reads and 64 writes per MiB):", "");
table(
  ["file", "reads", "writes", "reads per MiB", "writes per MiB"],
  straced
    .filter((name) => !name.startsWith("short-"))
    .map((name) => {
      const count = calls(`strace-${name}.txt`);
      const reads = count("pread64") + count("read") - loaderReads;
      const mebibytes = files.get(name).bytes / 1048576;
      const writes = count("write");
      const perMiB = (n) => (n / mebibytes).toFixed(1);
      return [`${name}.txt`, reads, writes, perMiB(reads), perMiB(writes)];
    }),
);

// --- the verdicts -------------------------------------------------------------------------------
say(
  "## The UTF-8 verdicts on lines in memory",
  "",
  `\`bench/verdict_speed.cpp\` on the lines of ${facts.verdict_file}, and on the same text cut`,
  "into well-formed lines of one length: nanoseconds per line and bytes per second of each",
  "verdict the check can choose, each line checked as the reader checks it; and on the runs of",
  "whole lines of its 64 KiB windows, each copied into a window first, as a fill's run is checked",
  "once just after its read.",
  "",
  "```",
  read("verdicts.txt").trimEnd(),
  "```",
);

const findings = join(here, "findings.md");
if (existsSync(findings)) {
  say("", readFileSync(findings, "utf8").trimEnd());
}
writeFileSync(reportPath, `${out.join("\n")}\n`);

// --- the chart: rand against shuf -n 1 and end against tac, on the mixed LF files ----------------
const chartRows = measuredSizes.flatMap(([size, , mebibytes]) => {
  const name = `mixed-lf-${size}`;
  const picked = find("rand", "null", name);
  const walked = find("end", "null", name);
  if (!picked || !walked) {
    return [];
  }
  // Size in MiB, then the medians of rand, shuf -n 1, end and tac.
  const medians = [...picked.results, ...walked.results.slice(0, 2)].map((r) => r.median);
  return [[mebibytes, ...medians].join("\t")];
});
const chartData = join(resultsDir, "chart.dat");
writeFileSync(chartData, `${chartRows.join("\n")}\n`);
const chartScript = join(here, "chart.gnuplot");
execFileSync("gnuplot", ["-e", `data='${chartData}'; output='${chartPath}'`, chartScript], {
  stdio: "inherit",
});

if (!withinLimits) {
  console.error(
    `bench/report.mjs: end makes more system calls per line than allowed; see ${reportPath}`,
  );
  process.exitCode = 1;
}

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
  tsv("files.tsv").map(([name, bytes, lines, longest]) => [
    name,
    { bytes: +bytes, lines: +lines, longest: +longest },
  ]),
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
  ["2GiB", "2 GiB", 2048],
];
const kinds = [
  ["mixed-lf", "mixed LF"],
  ["mixed-crlf", "mixed CRLF"],
  ["log", "log"],
  ["csv", "CSV"],
  ["json", "JSON lines"],
  ["docs", "JSON documents"],
  ["empty", "mostly empty"],
];
const kindOf = (name) => kinds.find(([kind]) => name.startsWith(`${kind}-`));
const sizeOf = (name) => sizes.find(([size]) => name.endsWith(`-${size}`));
const label = (name) => `${sizeOf(name)[1]} ${kindOf(name)[1]}`;
const isCold = (run) => run.sink === "cold";
const measuredSizes = sizes.filter(([size]) =>
  runs.some((run) => !isCold(run) && run.name.endsWith(`-${size}`)),
);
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
// A command as a reader types it: the tool and the floors by name, the data files by name, the
// pipe's status option left out.
const shown = (command) =>
  command
    .replace(/^set -o pipefail; /, "")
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

// --- the targets --------------------------------------------------------------------------------
// Each target: where it holds, the ratio it bounds (tovik's median over the peer's, the peer the
// n-th command of the runs picked), and its bound. A run row holds the target when it is one of
// `ids` into `sink` and its file is one the target names.
const searchIds = { middle: ["search-middle", "search-time"], none: ["search-none"] };
const everyFile = () => true;
const atSize = (size) => (name) => sizeOf(name)[0] === size;
const coldFile = (name) =>
  files.get(name).bytes >= 2 * 1024 ** 3 && ["log", "csv"].includes(kindOf(name)[0]);
const targets = [
  ["cold, ≥ 2 GiB, log and CSV", "`end x` / the backward floor", ["cold-end"], "cold", 1, 1.3],
  ["cold", "`start 4294967295` / `dd bs=1M`", ["cold-start-all"], "cold", 1, 1.1],
  ["cold", "`search`, no match / `dd bs=1M`", ["cold-search-none"], "cold", 1, 1.1],
  ["page cache, 1 GiB", "`search`, the middle / `rg -m 1`", searchIds.middle, "null", 2, 1.0],
  ["page cache, 1 GiB", "`search`, the middle / `grep -m 1`", searchIds.middle, "null", 1, 0.6],
  ["page cache, 1 GiB", "`search`, no match / `rg -m 1`", searchIds.none, "null", 2, 1.0],
  ["page cache, 1 GiB", "`search`, no match / `grep -m 1`", searchIds.none, "null", 1, 0.6],
  ["page cache", "`end x` / `tac`", ["end"], "null", 1, 0.3],
  ["page cache", "`end x` / `tac`, into a pipe", ["end"], "pipe", 1, 0.4],
  ["page cache", "`start 4294967295` / `head -n`", ["start-all"], "null", 1, 0.3],
  ["page cache", "`start 4294967295` / `head -n`, into a pipe", ["start-all"], "pipe", 1, 0.4],
  ["page cache", "`end x` / the floor", ["end"], "null", 2, 1.0],
  ["page cache", "`start 4294967295` / the floor", ["start-all"], "null", 2, 1.0],
].map(([where, what, ids, sink, peer, bound]) => ({
  where,
  what,
  ids,
  sink,
  peer,
  bound,
  holds: where.startsWith("cold, ≥")
    ? coldFile
    : where.endsWith("1 GiB")
      ? atSize("1GiB")
      : everyFile,
}));
// worst(target): the row of the largest ratio among those the target bounds, or undefined.
const worst = ({ ids, sink, peer, holds }) =>
  runs
    .filter((run) => ids.includes(run.id) && run.sink === sink && holds(run.name))
    .map((run) => ({ name: run.name, value: run.results[0].median / run.results[peer].median }))
    .reduce((a, b) => (a && a.value >= b.value ? a : b), undefined);
const verdict = (value, bound) => (value <= bound ? "yes" : "**no**");
const targetLines = (id, sink) =>
  targets
    .filter((target) => target.ids.includes(id) && target.sink === sink)
    .map((target) => `Target (${target.where}): ${target.what} at most ${target.bound}.`);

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
);
if (facts.dirty === "yes") {
  say(
    "",
    "**The code measured differed from that commit: these figures belong to no commit.**",
    "",
  );
}
say(
  `Machine: ${facts.cpu}, ${facts.cores} cores, Linux ${facts.kernel}. Every program runs on one`,
  `core: hyperfine and the programs it starts are pinned with \`taskset -c ${facts.one_core}\`,`,
  "the last core of those the run was allowed; into a pipe, the writer and `cat` share two",
  `(\`taskset -c ${facts.two_cores}\`). Times are the median wall time of hyperfine's runs`,
  `(${facts.hyperfine}), the programs of a table row measured side by side in one run, files in`,
  "the page cache (each read once before) except in the cold tables. Runs:",
  `${sizes
    .filter(([size]) => facts[`timing ${size}`])
    .map(([size, text]) => `${facts[`timing ${size}`]} at ${text}`)
    .join(", ")};`,
  `start 10 and the search with a match near the start get ${facts.quick_timing} at every size;`,
  `the cold runs ${facts.cold_timing}.`,
  "Output goes to /dev/null, or, where a table says so, into a pipe that `cat` reads (the pair",
  "then runs through bash, whose start hyperfine measures and takes off).",
  "Peak memory is the maximum resident set of one more run, from `/usr/bin/time -f %M`.",
  "A time ratio below 1 means tovik is faster; a memory ratio below 1 means it needs less.",
  "",
  "Before its times count, every command's output on every file is checked against its peer's,",
  "by streaming hashes: the same bytes as `tac`'s, `head`'s, `grep`'s and `rg`'s where the file's",
  "separators are line feeds alone, the same lines less their carriage returns elsewhere; the",
  "floors' counts of line feeds as `wc -l`'s. Every run must end with the status expected (0,",
  "and 1 for `grep` and `rg` finding nothing), or the benchmark fails.",
  "",
  "The floor is `bench/floor.cpp`: it reads the file in positioned reads of 64 KiB and counts its",
  "line feeds with memchr, the least a walk that reads the file can cost; a walk's ratio to the",
  "floor says how much it costs beyond reading the bytes. The cold runs take the file out of the",
  "page cache before every run (`bench/evict`: `posix_fadvise(POSIX_FADV_DONTNEED)` on the whole",
  "file, then `fincore` must find none of its pages resident, or the benchmark fails), and",
  "measure against the device's own floors in the same direction: `dd bs=1M` forwards, and",
  "backwards `bench/backward_floor.cpp`, which reads the file from its end in positioned reads of",
  "1 MiB, each after `POSIX_FADV_WILLNEED` on the 8 MiB below it, and counts its line feeds.",
  "",
  "The files come from `bench/generate_lines.cpp` (fixed seeds, the same bytes everywhere):",
  "",
  "- mixed LF and mixed CRLF: lines of mixed length (70% up to 80 bytes, 25% from 80 to 300, 5%",
  "  from 300 to 2000), about a fifth of the characters outside ASCII;",
  "- log: an application log, lines of 40 to 400 bytes, each led by a date and time that only",
  "  grows (`2026-03-01 00:00:00.026 INFO  [worker-2] ...`), one in eight ended by CRLF and the",
  "  rest by LF, one in ten holding non-ASCII text;",
  "- CSV: very short rows of 5 to 30 bytes of ASCII, a row number and short fields;",
  "- JSON lines: objects of 200 to 1,500 bytes whose text is words, a fifth of them outside ASCII;",
  "- JSON documents: minified JSON documents of 1 to 5 MB, one a line, each an array of items of",
  "  words (a fifth of them outside ASCII), from 100 MiB on (no such line fits in 1 MiB);",
  "- mostly empty: 85% of the lines empty, the rest mixed lines of 1 to 80 bytes.",
  "",
  "Outside the log, line 6 begins with TOVIK-START, the first line at or past the middle with",
  "TOVIK-MIDDLE, and no line begins with TOVIK-NONE. The log's search looks for the date and time,",
  "to the second, of the first whole line past its middle, as a user types it, and for",
  `${facts.log_none}, which it never reaches. \`grep\` (${facts.grep}) runs in the C.UTF-8`,
  `locale; \`rg\` is ripgrep ${facts.rg}. Both are given the prefix as a regular expression that`,
  "matches it literally, anchored at the line's start.",
  "",
);
table(
  ["file", "bytes", "lines", "longest line"],
  [...files]
    .filter(([name]) => kindOf(name))
    .map(([name, f]) => [`${name}.txt`, f.bytes, f.lines, f.longest]),
);
say("![median time against file size](benchmarks.png)", "");

// --- the targets at a glance --------------------------------------------------------------------
const startup = JSON.parse(read("startup.json")).results;
const cpu = (result) => result.user + result.system;
const memoryWorst = runs
  .filter((run) => run.sink === "null" && run.peaks.length > 0)
  .map((run) => ({
    name: run.name,
    value: (run.peaks[0] * 1024) / (8 * 1024 ** 2 + files.get(run.name).longest),
  }))
  .reduce((a, b) => (a && a.value >= b.value ? a : b), undefined);
say(
  "## The targets",
  "",
  "Each target bounds tovik's median over its peer's, for the files it names; the worst ratio",
  "measured among them is shown with its file. Peak memory is tovik's peak resident set over",
  "8 MiB plus the file's longest line, the worst of every run of every command.",
  "",
);
table(
  ["where", "ratio", "at most", "worst measured", "file", "met"],
  [
    ...targets.map((target) => {
      const found = worst(target);
      return found
        ? [
            target.where,
            target.what,
            target.bound,
            ratio(found.value, 1),
            label(found.name),
            verdict(found.value, target.bound),
          ]
        : [target.where, target.what, target.bound, "-", "not measured", "-"];
    }),
    [
      "start-up",
      "`rand` / `/bin/true`, CPU time",
      1.1,
      ratio(cpu(startup[0]), cpu(startup[1])),
      label(`mixed-lf-${largest[0]}`),
      verdict(cpu(startup[0]) / cpu(startup[1]), 1.1),
    ],
    memoryWorst
      ? [
          "every file",
          "peak memory / (8 MiB + the longest line)",
          1,
          ratio(memoryWorst.value, 1),
          label(memoryWorst.name),
          verdict(memoryWorst.value, 1),
        ]
      : ["every file", "peak memory / (8 MiB + the longest line)", 1, "-", "not measured", "-"],
  ],
);

const glance = [
  ["end", "null", 1, "`end x` / `tac`"],
  ["end", "pipe", 1, "the same into a pipe"],
  ["start-all", "null", 1, "`start 4294967295` / `head`"],
  ["start-all", "pipe", 1, "the same into a pipe"],
  ["start-1000000", "null", 1, "`start 1000000` / `head`"],
  ["start-1000000", "pipe", 1, "the same into a pipe"],
  [searchIds.middle, "null", 1, "`search`, the middle / `grep -m 1`"],
  [searchIds.middle, "null", 2, "`search`, the middle / `rg -m 1`"],
  [searchIds.none, "null", 1, "`search`, no match / `grep -m 1`"],
  [searchIds.none, "null", 2, "`search`, no match / `rg -m 1`"],
  ["end", "null", 2, "`end x` / floor"],
  ["start-all", "null", 2, "`start 4294967295` / floor"],
];
say(
  `## At a glance: the ${largest[1]} files`,
  "",
  "Each cell is tovik's median over the other program's, measured side by side; the last two",
  "columns are the walks over the floor. A dash: not measured (a million lines is the whole file,",
  "or no file of that kind at that size).",
  "",
);
table(
  ["file", ...glance.map(([, , , title]) => title)],
  kinds.map(([kind, text]) => {
    const name = `${kind}-${largest[0]}`;
    const cells = glance.map(
      ([ids, sink, of]) =>
        [ids]
          .flat()
          .map((id) => medianRatio(id, sink, name, of))
          .find((cell) => cell !== "-") ?? "-",
    );
    return [text, ...cells];
  }),
);

// Each section: the runs of one id into one sink, tovik first and then its peers, in the order
// bench/run measured them.
const sections = [
  ["rand", "null", ["shuf"], "rand: one random line, against shuf -n 1"],
  ["end", "null", ["tac", "floor"], "end: every line, last first, against tac and the floor"],
  ["end", "pipe", ["tac"], "end into a pipe read by cat, against tac into one"],
  ["start-10", "null", ["head"], "start 10: the first 10 lines, against head -n 10"],
  [
    "start-1000000",
    "null",
    ["head"],
    "start 1000000: the first million lines, against head -n 1000000",
  ],
  [
    "start-1000000",
    "pipe",
    ["head"],
    "start 1000000 into a pipe read by cat, against head -n 1000000 into one",
  ],
  [
    "start-all",
    "null",
    ["head", "floor"],
    "start 4294967295: every line, first first, against head -n 4294967295 and the floor",
  ],
  [
    "start-all",
    "pipe",
    ["head"],
    "start 4294967295 into a pipe read by cat, against head -n 4294967295 into one",
  ],
  [
    "search-start",
    "null",
    ["grep", "rg"],
    "search, a match near the start (line 6), against grep -m 1 and rg -m 1 anchored",
  ],
  [
    "search-middle",
    "null",
    ["grep", "rg"],
    "search, a match in the middle of the file, against grep -m 1 and rg -m 1 anchored",
  ],
  [
    "search-time",
    "null",
    ["grep", "rg"],
    "search, a date and time in the middle of the log, against grep -m 1 and rg -m 1 anchored",
  ],
  [
    "search-none",
    "null",
    ["grep", "rg"],
    "search, no match, against grep -m 1 and rg -m 1 anchored",
  ],
  [
    "cold-end",
    "cold",
    ["backward floor", "tac"],
    "Cold: end, the file out of the page cache, against the backward floor and tac",
  ],
  [
    "cold-start-all",
    "cold",
    ["dd"],
    "Cold: start 4294967295, the file out of the page cache, against dd bs=1M",
  ],
  [
    "cold-search-none",
    "cold",
    ["dd"],
    "Cold: search, no match, the file out of the page cache, against dd bs=1M",
  ],
];
for (const [id, sink, peers, title] of sections) {
  const rows = runs.filter((run) => run.id === id && run.sink === sink);
  if (rows.length === 0) {
    continue;
  }
  const withMemory = sink === "null";
  // A search may use two threads, on two cores: its CPU time (user and system) stands beside
  // its wall time, and the ratio of the two programs' CPU times beside that of their medians.
  const withCpu = id.includes("search");
  say(`## ${title}`, "");
  const head = ["file", "tovik"];
  withCpu && head.push("CPU");
  withMemory && head.push("memory");
  peers.forEach((peer, i) => {
    head.push(peer);
    i === 0 && withMemory && head.push("memory");
    head.push(`tovik / ${peer}`);
    withCpu && head.push("CPU ratio");
    i === 0 && withMemory && head.push("memory ratio");
  });
  table(
    head,
    rows.map(({ name, results: [ours, ...theirs], peaks }) => {
      const row = [label(name), seconds(ours.median)];
      withCpu && row.push(seconds(cpu(ours)));
      withMemory && row.push(mib(peaks[0]));
      theirs.forEach((their, i) => {
        row.push(seconds(their.median));
        i === 0 && withMemory && row.push(mib(peaks[1]));
        row.push(ratio(ours.median, their.median));
        withCpu && row.push(ratio(cpu(ours), cpu(their)));
        i === 0 && withMemory && row.push(ratio(peaks[0], peaks[1]));
      });
      return row;
    }),
  );
  const commands = rows[0].results.map((result) => `\`${shown(result.command)}\``);
  say(`Commands: ${commands.slice(0, -1).join(", ")} and ${commands.at(-1)}.`);
  if (sink === "cold") {
    say("Before every run: `bench/evict FILE`.");
  }
  say(...targetLines(id, sink), "");
}

// --- start-up -----------------------------------------------------------------------------------
const [rand, bare] = startup;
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

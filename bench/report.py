"""Turns the measurements of bench/run.sh into a Markdown table and a check
of the targets.

    report.py PLAN RESULTS

PLAN is the tab-separated list of runs (workload, program, expected output,
command), each workload's runs together; RESULTS the folder with, for each
workload, WORKLOAD.json (hyperfine, its programs in the order of the plan),
for each run WORKLOAD.PROGRAM the files .instructions (callgrind), .rss
(KiB, GNU time) and .check ("ok" when the output was right), and
noshell.json, the start-ups timed without a shell.
"""

import json
import sys
from pathlib import Path

OURS = "lisp"
FLOOR = "floor"
PEERS = ("picolisp", "newlisp", "tinyscheme")
# Shown beside the peers and in the table net of start-up, but not a peer:
# a language of another kind, whose cost per call is the goal.
LUA = "lua"

# Targets.
STARTUP_WALL_FLOOR_RATIO = 1.3
STARTUP_INSTRUCTIONS = 60_000
# The evaluation workloads against picolisp: at most its instructions (the
# bar) and at most half of them (the goal); on pure also at most its wall
# time.
AGAINST_PICOLISP = ("fib", "fact", "pure")
PICOLISP_BAR = 1.0
PICOLISP_GOAL = 0.5
WALL_AGAINST_PICOLISP = ("pure",)
GROWTH_RATIO = 1.3
PEAK_RSS_KIB = 1.5 * 1024
# Net of each program's own start-up (its instructions on startup): at most
# picolisp's on these, and on fib at most Lua's (the goal).
NET_AGAINST_PICOLISP = ("fib", "fact", "pure", "recursion", "alist")
NET_AGAINST_LUA = ("fib",)
# Calls made by the workloads, for the cost of one call.
CALLS = {"fib": 1973, "fact": 2401, "pure": 2_097_151, "recursion": 2_097_151}


def load(plan_path, results):
    runs = {}
    order = []
    for line in Path(plan_path).read_text().splitlines():
        workload, program = line.split("\t")[:2]
        base = Path(results) / f"{workload}.{program}"
        if workload not in order:
            order.append(workload)
            timings = iter(json.loads(
                (Path(results) / f"{workload}.json").read_text())["results"])
        timing = next(timings)  # in the order of the plan
        runs[workload, program] = {
            "median_ms": timing["median"] * 1000,
            "min_ms": timing["min"] * 1000,
            "instructions": int(Path(f"{base}.instructions").read_text()),
            "rss_kib": int(Path(f"{base}.rss").read_text().split()[-1]),
            "ok": Path(f"{base}.check").read_text().strip() == "ok",
        }
    return runs, order


def best_peer(runs, workload, key):
    values = [runs[workload, p][key] for p in PEERS if (workload, p) in runs]
    return min(values) if values else None


def ratio(value, base):
    """value / base with three significant digits, or a dash without base."""
    if not base:
        return "–"
    r = value / base
    return f"{r:.3g}" if r < 100 else f"{r:,.0f}"


def table(runs, order):
    floor = runs["startup", FLOOR]
    lines = [
        "| workload | program | median ms | min ms | instructions "
        "| peak RSS KiB | median ÷ floor | instr ÷ floor "
        "| median ÷ best peer | instr ÷ best peer |",
        "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for workload in order:
        peer_ms = best_peer(runs, workload, "median_ms")
        peer_instr = best_peer(runs, workload, "instructions")
        for program in (OURS, *PEERS, LUA, FLOOR):
            run = runs.get((workload, program))
            if run is None:
                continue
            name = program if run["ok"] else f"{program} (wrong output)"
            lines.append(
                f"| {workload} | {name} | {run['median_ms']:.2f} "
                f"| {run['min_ms']:.2f} | {run['instructions']:,} "
                f"| {run['rss_kib']:,} "
                f"| {ratio(run['median_ms'], floor['median_ms'])} "
                f"| {ratio(run['instructions'], floor['instructions'])} "
                f"| {ratio(run['median_ms'], peer_ms)} "
                f"| {ratio(run['instructions'], peer_instr)} |")
    return lines


def net(runs, workload, program):
    """Instructions of the workload less those of the program's start-up."""
    return (runs[workload, program]["instructions"]
            - runs["startup", program]["instructions"])


def net_table(runs, order):
    """Instructions net of start-up beside picolisp and Lua."""
    lines = [
        "| workload | lisp net | picolisp net | Lua net | lisp ÷ picolisp "
        "| lisp ÷ Lua | lisp a call | picolisp a call | Lua a call |",
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for workload in order:
        if workload == "startup" or (workload, "picolisp") not in runs:
            continue
        ours = net(runs, workload, OURS)
        pico = net(runs, workload, "picolisp")
        lua = net(runs, workload, LUA) if (workload, LUA) in runs else None
        calls = CALLS.get(workload)

        def per_call(value):
            return f"{value / calls:,.0f}" if calls and value else "–"
        lines.append(
            f"| {workload} | {ours:,} | {pico:,} "
            f"| {f'{lua:,}' if lua else '–'} | {ratio(ours, pico)} "
            f"| {ratio(ours, lua)} | {per_call(ours)} | {per_call(pico)} "
            f"| {per_call(lua)} |")
    return lines


def verdict(ok, text):
    return f"- {'met' if ok else 'NOT met'}: {text}"


def targets(runs, order, results):
    # Start-up is judged by the timing without a shell, where the noise of
    # subtracting the shell's own start-up is absent; the interpreter reads
    # an empty input there, which saves it the 1,000 or so instructions of
    # (+ 1 2).
    noshell = json.loads((Path(results) / "noshell.json").read_text())
    floor_ms, start_ms = (r["median"] * 1000 for r in noshell["results"][:2])
    shell_floor = runs["startup", FLOOR]["median_ms"]
    shell_start = runs["startup", OURS]["median_ms"]
    start = runs["startup", OURS]
    lines = [
        verdict(start_ms <= STARTUP_WALL_FLOOR_RATIO * floor_ms,
                f"start-up wall time {start_ms:.3f} ms is "
                f"{start_ms / floor_ms:.2f} × the floor's without a shell "
                f"({shell_start / shell_floor:.2f} × through the shell) "
                f"(target ≤ {STARTUP_WALL_FLOOR_RATIO})"),
        verdict(start["instructions"] <= STARTUP_INSTRUCTIONS,
                f"start-up takes {start['instructions']:,} instructions "
                f"(target ≤ {STARTUP_INSTRUCTIONS:,})"),
    ]
    for workload in order:
        ours = runs[workload, OURS]
        for program in PEERS:
            peer = runs.get((workload, program))
            if peer is None:
                continue
            lines.append(verdict(
                ours["instructions"] < peer["instructions"]
                and ours["median_ms"] < peer["median_ms"],
                f"{workload}: {ratio(ours['instructions'], peer['instructions'])}"
                f" × {program}'s instructions, "
                f"{ratio(ours['median_ms'], peer['median_ms'])} × its median "
                f"wall time (target < 1 for both)"))
    for workload in AGAINST_PICOLISP:
        ours = runs[workload, OURS]
        peer = runs[workload, "picolisp"]
        share = ours["instructions"] / peer["instructions"]
        lines.append(verdict(
            share <= PICOLISP_BAR,
            f"{workload}: {share:.3f} × picolisp's instructions "
            f"(bar ≤ {PICOLISP_BAR})"))
        lines.append(verdict(
            share <= PICOLISP_GOAL,
            f"{workload}: {share:.3f} × picolisp's instructions "
            f"(goal ≤ {PICOLISP_GOAL})"))
    for workload in WALL_AGAINST_PICOLISP:
        ours = runs[workload, OURS]["median_ms"]
        peer = runs[workload, "picolisp"]["median_ms"]
        lines.append(verdict(
            ours <= peer,
            f"{workload}: {ours / peer:.3f} × picolisp's median wall time "
            f"(bar ≤ 1)"))
    for workload in NET_AGAINST_PICOLISP:
        share = net(runs, workload, OURS) / net(runs, workload, "picolisp")
        lines.append(verdict(
            share <= PICOLISP_BAR,
            f"{workload}: {share:.3f} × picolisp's instructions net of "
            f"start-up (bar ≤ {PICOLISP_BAR})"))
    for workload in NET_AGAINST_LUA:
        share = net(runs, workload, OURS) / net(runs, workload, LUA)
        lines.append(verdict(
            share <= 1.0,
            f"{workload}: {share:.3f} × Lua's instructions net of start-up "
            f"(goal ≤ 1)"))
    whole = runs["read9000", OURS]["instructions"]
    parts = runs["read9x1000", OURS]["instructions"]
    lines.append(verdict(
        whole <= GROWTH_RATIO * parts,
        f"growth: reading one list of 9000 takes {whole / parts:.2f} × the "
        f"instructions of reading nine of 1000 (target ≤ {GROWTH_RATIO})"))
    peak = max(runs[w, OURS]["rss_kib"] for w in order)
    lines.append(verdict(
        peak <= PEAK_RSS_KIB,
        f"peak resident memory at most {peak:,} KiB over all workloads "
        f"(target ≤ {PEAK_RSS_KIB:,.0f} KiB)"))
    wrong = [f"{w}.{p}" for (w, p), r in runs.items() if not r["ok"]]
    if wrong:
        lines.append(f"- wrong output: {', '.join(wrong)}")
    return lines


def noshell(results):
    """The table of the start-ups timed without a shell."""
    timings = json.loads((Path(results) / "noshell.json").read_text())
    rows = timings["results"]
    floor = rows[0]["median"]
    lines = ["| command (standard input /dev/null) | median ms | min ms "
             "| median ÷ floor |", "|---|---:|---:|---:|"]
    for row in rows:
        command = Path(row["command"].split()[0]).name
        command = " ".join([command, *row["command"].split()[1:]])
        lines.append(f"| {command} | {row['median'] * 1000:.3f} "
                     f"| {row['min'] * 1000:.3f} "
                     f"| {ratio(row['median'], floor)} |")
    return lines


def main():
    runs, order = load(sys.argv[1], sys.argv[2])
    print("\n".join(table(runs, order)))
    print()
    print("Instructions net of each program's own start-up (its "
          "instructions on startup):")
    print()
    print("\n".join(net_table(runs, order)))
    print()
    print("\n".join(noshell(sys.argv[2])))
    print()
    print("\n".join(targets(runs, order, sys.argv[2])))


if __name__ == "__main__":
    main()

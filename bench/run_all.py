#!/usr/bin/env python3
"""Runs every benchmark program of a build and prints one table: our time, the reference
library's time for the same case in the same run, the ratio (ours / reference; below 1.0 we
are faster) and whether the case meets its goal. The codec programs run on one worker (the goal
is one core against one core); the programs with threaded paths run again on all workers, so the
table also shows what the threads bring. A one-worker program runs twice, pinned to one core: with
every large buffer of both sides on 2 MiB pages (glibc told to back its heap with them, as our
large blocks are), which compares the codec work itself, and with glibc's defaults, what a user
gets (our large blocks on 2 MiB pages, the reference's heap on 4 KiB ones). Both ratios are
printed; the goal asks both. Those runs repeat a decode in one process, where the heap is warm
after the first; so every decode row also gets the first decode in a fresh process under glibc's
defaults, the figure a user gets opening a file: each side started anew for every sample, ours
and the reference in turn, the median of the samples (the goal asks this ratio too). Then the
peak memory of whole-file work, ours beside the reference libraries, each in a process of its
own.

    python3 bench/run_all.py [build-folder] [--filter REGEX] [--repetitions N] [--first-samples N]
                             [--baseline OTHER-BUILD-FOLDER]

Grey and palette saves (bench/grey_save) are judged against two cases of the same run: the colour
save of a picture of the same size in the same format, and the reference library's own grey
encode (libjpeg-turbo, libtiff, libpng) where there is one. With --baseline, the same program of
another build (the code before a change) runs beside ours, one case after the other, and both
times are printed.

A benchmark pairs with its reference by name: the word for ours (Ours, ours, WithClass) replaced
by the reference's word (Libtiff, libpng, Magick, giflib, WithLibrary...).

Goals: on one worker every case at most 1.0x its reference; on all workers the raster operations
at least 3x faster than ImageMagick (ratio at most 0.33; not asked on a machine of two cores or
fewer) and at least 0.6 x the core count faster than our own one-worker figure; peak memory of
loading a 24-megapixel JPEG and saving it as PNG at most 1.3x the raw pixels; the cases without
a reference (parsing registry files with very deep keys, opening a task basket with a 15 MB
field) at most their own time each."""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OURS = re.compile(r"Ours|ours|WithClass")
REFERENCES = ["Libtiff", "libtiff", "libpng", "Libpng", "Magick", "magick", "giflib", "Giflib",
              "WithLibrary", "libjpeg", "Libjpeg", "QPainter", "Plain"]

ONE = {"VELMORA_WORKERS": "1"}
# The two memory set-ups of a one-worker run: (column, environment it adds).
EQUAL_PAGES = {"GLIBC_TUNABLES": "glibc.malloc.hugetlb=1"}
PAGE_SETUPS = [("equal pages", EQUAL_PAGES), ("glibc defaults", {})]
# The programs that offer their decode rows one at a time in a fresh process (first_decode.h).
FIRST_DECODE = {"bench/tiff/bench_tiff", "bench/png/bench_png", "bench/jpeg/bench_jpeg",
                "bench/psd/bench_psd", "bench/gif/gif_decode_bench"}
DECODE_ROW = re.compile(r"Decode")

# (program, environment it needs beyond ours, what the runs are called, goal kind)
PROGRAMS = [
    ("bench/tiff/bench_tiff", ONE, "1 worker", "one core"),
    ("bench/tiff/bench_tiff", {}, "all workers", ""),
    ("bench/png/bench_png", ONE, "1 worker", "one core"),
    ("bench/jpeg/bench_jpeg", ONE, "1 worker", "one core"),
    ("bench/bmp/bench_bmp", ONE, "1 worker", "one core"),
    ("bench/pcx/bench_pcx", ONE, "1 worker", "one core"),
    ("bench/psd/bench_psd", ONE, "1 worker", "one core"),
    ("bench/gif/gif_decode_bench", ONE, "1 worker", "one core"),
    ("bench/gif/gif_encode_bench", ONE, "1 worker", "one core"),
    ("bench/gif/gif_reduce_bench", ONE, "1 worker", "one core"),
    ("bench/raster/raster_bench", ONE, "1 worker", "one core"),
    ("bench/raster/raster_bench", {}, "all workers", "threads"),
    ("bench/browse/bench_browse", {"QT_QPA_PLATFORM": "offscreen"}, "", ""),
    ("bench/fireworks/bench_fireworks", {}, "", ""),
]

# One-core cases allowed a little above their reference: JPEG encoding hands the same coded
# bytes to libjpeg-turbo's own code, so ours can only add to it.
ONE_CORE_GOALS = {"EncodeFileQ90WithClass": 1.05}

# Cases with no reference library, judged by their own time: (program, case, goal in ms).
LIMITS = [
    ("bench/registry/bench_registry", "BM_ParseDeepKey/1500", 1000),
    ("bench/registry/bench_registry", "BM_FuzzCorpusDeepKey", 1000),
    ("bench/browse/bench_task_basket", "BM_HugeTaskId", 1000),
    ("bench/browse/bench_task_basket", "BM_HugeRedEyeBound", 1000),
]

# Grey and palette saves: "BM_SaveOurs/<format>/<kind>" beside "BM_SaveColour/<format>" and
# "BM_GreyEncode<Library>/<format>"; each ratio at most 1.0.
KINDS = "bench/grey_save/bench_grey_save"
KIND_ROW = re.compile(r"BM_SaveOurs/(\w+)/(\w+)")

PEAK = "bench/memory/peak_memory"
# (what is measured, our case, the reference's case, goal as a multiple of the raw pixels)
PEAK_CASES = [
    ("load 24 MP JPEG + save PNG", "ours-jpeg-png", "libjpeg-jpeg-png", 1.3),
    ("load 24 MP LZW TIFF", "ours-tiff", "libtiff-tiff", None),
]


def environment(extra_env):
    env = dict(os.environ, MAGICK_CONFIGURE_PATH=os.path.join(HERE, "magick"))
    env.pop("VELMORA_WORKERS", None)
    env.pop("GLIBC_TUNABLES", None)
    env.update(extra_env)
    return env


def pinned(core):
    return (lambda: os.sched_setaffinity(0, {core})) if core is not None else None


def run(build, program, extra_env, pattern, repetitions, core=None):
    path = os.path.join(build, program)
    if not os.path.exists(path):
        print(f"(not built, skipped: {program})", file=sys.stderr)
        return {}
    env = environment(extra_env)
    command = [path, "--benchmark_format=json"]
    if pattern:
        command.append(f"--benchmark_filter={pattern}")
    if repetitions > 1:
        # The median of the repetitions: on a shared machine it stands up to another process's
        # burst better than one run does. The repetitions of all cases run in a random order, so
        # a slow spell of the machine falls on ours and the reference alike.
        command += [f"--benchmark_repetitions={repetitions}", "--benchmark_report_aggregates_only=true",
                    "--benchmark_enable_random_interleaving=true"]
    out = subprocess.run(command, env=env, capture_output=True, text=True,
                         preexec_fn=pinned(core)).stdout
    if not out.strip():  # the filter left nothing to run here
        return {}
    times = {}
    for b in json.loads(out)["benchmarks"]:
        wanted = "aggregate" if repetitions > 1 else "iteration"
        if b.get("run_type", "iteration") != wanted:
            continue
        if wanted == "aggregate" and b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        name = b.get("run_name", b["name"])
        times[name] = (b["real_time"] * scale, b.get("label", ""), b.get("file_bytes"))
    return dict(sorted(times.items()))  # interleaved runs report in their random order


def pairs(times):
    for name, (ours, label, ours_bytes) in times.items():
        if not OURS.search(name):
            continue
        for word in REFERENCES:
            reference = OURS.sub(word, name, count=1)
            if reference in times:
                size = ""
                if ours_bytes and times[reference][2]:
                    size = f"{ours_bytes / 1e6:.2f} / {times[reference][2] / 1e6:.2f} MB"
                yield name, label, ours, times[reference][0], size
                break


def verdict(met):
    return "met" if met else "NOT MET"


class FirstDecodes:
    """A program's decode rows timed as the first decode of a fresh process, glibc's defaults."""

    def __init__(self, args, program, extra_env, folder):
        self.args, self.path, self.folder = args, os.path.join(args.build, program), folder
        self.env = environment(extra_env)
        self.ready = program in FIRST_DECODE and os.path.exists(self.path) and subprocess.run(
            [self.path, "--first-decode-prepare", folder], env=self.env,
            capture_output=True).returncode == 0

    def once(self, name, side):
        out = subprocess.run([self.path, "--first-decode", name, side, self.folder], env=self.env,
                             capture_output=True, text=True, preexec_fn=pinned(self.args.core))
        return float(out.stdout.split("=")[1]) if out.returncode == 0 else None

    def ratio(self, name):
        """(ours ms, reference ms, ratio), the medians of the samples, or None."""
        if not self.ready or not DECODE_ROW.search(name):
            return None
        times = {"ours": [], "ref": []}
        for _ in range(self.args.first_samples):
            for side in times:
                ms = self.once(name, side)
                if ms is None:
                    return None
                times[side].append(ms)
        ours, reference = (statistics.median(times[side]) for side in ("ours", "ref"))
        return ours, reference, ours / reference


def one_core_pairs(args, program, extra_env):
    """The program's pairs on one pinned core with equal pages, each with its ratio under glibc's
    defaults as well."""
    runs = [{name: (label, ours, reference, size)
             for name, label, ours, reference, size in
             pairs(run(args.build, program, dict(extra_env, **setup), args.filter,
                       args.repetitions, args.core))}
            for _, setup in PAGE_SETUPS]
    equal, defaults = runs
    for name, (label, ours, reference, size) in equal.items():
        default = None
        if name in defaults:
            default = defaults[name][1], defaults[name][1] / defaults[name][2]
        yield name, label, ours, reference, size, default


def run_times(args, row):
    one_worker = {}
    for program, extra_env, runs, goal in PROGRAMS:
        first = None
        if goal == "one core":
            results = list(one_core_pairs(args, program, extra_env))
            first = FirstDecodes(args, program, dict(extra_env), args.first_folder)
        else:
            results = ((*pair, None) for pair in
                       pairs(run(args.build, program, extra_env, args.filter, args.repetitions)))
        for name, label, ours, reference, size, default in results:
            case = " ".join(filter(None, [name, label, f"({runs})" if runs else ""]))
            ratio = ours / reference
            ratios = f"{ratio:.2f}"
            if default is not None:
                ratios += f" {default[1]:>6.2f}"
            fresh = first.ratio(name) if first else None
            fresh_text = f"{fresh[0]:.1f}/{fresh[1]:.1f} {fresh[2]:.2f}" if fresh else ""
            mark = ""
            if goal == "one core":
                most = ONE_CORE_GOALS.get(name.split("/")[0], 1.0)
                mark = verdict(ratio <= most and (default is None or default[1] <= most) and
                               (fresh is None or fresh[2] <= most))
            if goal == "threads" and (os.cpu_count() or 1) > 2:
                mark = verdict(ratio <= 1 / 3)
            print(row.format(case[:66], f"{ours:.1f}", f"{reference:.1f}", ratios, fresh_text,
                             mark, size))
            if runs == "1 worker":
                # The all-workers runs use glibc's defaults, so their speed-up is taken over the
                # one-worker figure with the same.
                one_worker[(program, name, label)] = default[0] if default else ours
            elif (program, name, label) in one_worker:
                speedup = one_worker[(program, name, label)] / ours
                wanted = 0.6 * (os.cpu_count() or 1)
                text = f"  speed-up over 1 worker: {speedup:.2f}x"
                mark = ""
                if goal == "threads":
                    text += f" (goal {wanted:.1f}x)"
                    mark = verdict(speedup >= wanted)
                print(row.format(text, "", "", "", "", mark, ""))


def kind_times(args, build):
    """{name: (equal-pages ms, glibc-defaults ms, file bytes)} of the grey-save program of build."""
    runs = [run(build, KINDS, dict(ONE, **setup), args.filter, args.repetitions, args.core)
            for _, setup in PAGE_SETUPS]
    equal, defaults = runs
    return {name: (ms, defaults.get(name, (ms,))[0], size) for name, (ms, _, size) in equal.items()}


def run_kinds(args, row):
    times = kind_times(args, args.build)
    before = kind_times(args, args.baseline) if args.baseline else {}
    for name, (ours, ours_default, size) in times.items():
        match = KIND_ROW.fullmatch(name.split("/real_time")[0])
        if not match:
            continue
        fmt, kind = match.groups()
        others = [("colour save", f"BM_SaveColour/{fmt}/{kind}/real_time")]
        if kind == "grey":
            others += [(f"{word} grey encode", f"BM_GreyEncode{word}/{fmt}/real_time")
                       for word in ("Libjpeg", "Libtiff", "Libpng")]
        for what, other in others:
            if other not in times:
                continue
            ratio, ratio_default = ours / times[other][0], ours_default / times[other][1]
            case = f"{fmt} {kind} save vs {what} (1 worker)"
            sizes = f"{size / 1e6:.2f} / {times[other][2] / 1e6:.2f} MB" if size else ""
            print(row.format(case[:66], f"{ours:.1f}", f"{times[other][0]:.1f}",
                             f"{ratio:.2f} {ratio_default:>6.2f}", "",
                             verdict(ratio <= 1.0 and ratio_default <= 1.0), sizes))
        if name in before:
            was = before[name][0]
            print(row.format(f"  before (baseline build): {was:.1f} ms, now {ours:.1f} ms "
                             f"({was / ours:.1f}x faster)", "", "", "", "", "", ""))


def run_limits(args, row):
    for program, case, goal in LIMITS:
        times = run(args.build, program, {}, args.filter or case, args.repetitions)
        if case in times:
            ours = times[case][0]
            print(row.format(case, f"{ours:.1f}", "", "", "", verdict(ours <= goal),
                             f"at most {goal} ms"))


def run_peaks(args):
    path = os.path.join(args.build, PEAK)
    if not os.path.exists(path):
        print(f"(not built, skipped: {PEAK})", file=sys.stderr)
        return
    print()
    # The net figures leave out what the process holds before any work (the same program runs
    # both sides, so those bytes are ours and the reference's alike).
    row = "{:<30} {:>6} {:>6} {:>6} {:>9} {:>8} {:>13} {:>12}  {}"
    print(row.format("peak memory (MB)", "ours", "ref", "ratio", "ours/raw", "ref/raw",
                     "ours net/raw", "ref net/raw", "goal (net)"))
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([path, "prepare", folder], check=True)

        def peak(case):
            out = subprocess.run([path, case, folder], capture_output=True, text=True, check=True)
            fields = dict(item.split("=") for item in out.stdout.split())
            return int(fields["peak_kb"]) / 1024, int(fields["raw_kb"]) / 1024

        baseline, raw = peak("ours-baseline")
        print(row.format("process before any work", f"{baseline:.0f}", "", "", "", "", "", "", ""))
        for what, ours_case, reference_case, goal in PEAK_CASES:
            ours, _ = peak(ours_case)
            reference, _ = peak(reference_case)
            ours_net, reference_net = (ours - baseline) / raw, (reference - baseline) / raw
            mark = verdict(ours_net <= goal) + f" (at most {goal}x)" if goal else ""
            print(row.format(what, f"{ours:.0f}", f"{reference:.0f}", f"{ours / reference:.2f}",
                             f"{ours / raw:.2f}", f"{reference / raw:.2f}", f"{ours_net:.2f}",
                             f"{reference_net:.2f}", mark))
        print(f"raw pixels: {raw:.0f} MB; both sides run in the same program, so each peak "
              f"includes the {baseline:.0f} MB the process holds before any work")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--filter", default="")
    parser.add_argument("--repetitions", type=int, default=1,
                        help="run each case this many times and take the median")
    parser.add_argument("--core", type=int, default=max(os.sched_getaffinity(0)),
                        help="the core the one-worker runs are pinned to")
    parser.add_argument("--first-samples", type=int, default=5,
                        help="fresh processes a side for a decode row's first-decode figure")
    parser.add_argument("--baseline", default="",
                        help="another build whose grey and palette saves run beside ours")
    args = parser.parse_args()
    print(f"cores: {os.cpu_count()}   load average at start: "
          f"{' '.join(f'{v:.1f}' for v in os.getloadavg())} (1, 5, 15 min)")
    print(f"one-worker runs pinned to core {args.core}; ms and the first ratio with equal pages "
          f"({EQUAL_PAGES['GLIBC_TUNABLES']}), the second with glibc defaults")
    print(f"first decode in a fresh process, glibc defaults: ours / ref ms (median of "
          f"{args.first_samples} processes a side, in turn) and the ratio")
    row = "{:<66} {:>10} {:>10} {:>13} {:>20}  {:<8} {}"
    print(row.format("case", "ours ms", "ref ms", "ratio eq/def", "first decode", "goal",
                     "file ours / ref"))
    with tempfile.TemporaryDirectory() as folder:
        args.first_folder = folder
        run_times(args, row)
    run_kinds(args, row)
    run_limits(args, row)
    run_peaks(args)
    print(f"load average at end: {' '.join(f'{v:.1f}' for v in os.getloadavg())} (1, 5, 15 min)")


if __name__ == "__main__":
    main()

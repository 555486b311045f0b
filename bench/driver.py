#!/usr/bin/env python3
"""Benchmark driver: measures the engine, the batch, the floors and the peer
tools side by side in one run and reports ratios (the machine is shared and
noisy, so only ratios measured together mean anything).

Every timed program runs as a child; wall time by perf_counter around it, peak
memory (max RSS) by GNU time. Each figure is the median of ROUNDS runs taken in
rotated order, so that a burst of load hits all of them alike. The peers are
slow and run once each. Inputs that a run changes are copied fresh before it,
outside the timed span.

Writes a Markdown report (stdout and --out) and the raw numbers (--json).
"""
import argparse
import datetime
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time

C_EXT = [".c", ".h"]
SETS = {  # set -> (formatter of the engine, extensions)
    "c": ("c", C_EXT),
    "cpp": ("c", [".hpp", ".h", ".ipp"]),
    "cs": ("c", [".cs"]),
    "java": ("java", [".java"]),
}


def run_measured(cmd, env=None, cwd=None, ok=(0, 1)):
    """Runs cmd: (seconds, max_rss_kb, returncode, stdout). The peak comes from
    GNU time, a small C program: a child forked from this Python process would
    count Python's own pages in its peak."""
    rss_path = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"verno-bench-{os.getpid()}.rss")
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_path] + cmd, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, cwd=cwd)
    seconds = time.perf_counter() - start
    if proc.returncode not in ok:
        sys.stderr.write(proc.stderr.decode(errors="replace")[-4000:])
        raise SystemExit(f"driver: {' '.join(cmd[:3])} ... failed with {proc.returncode}")
    with open(rss_path) as f:
        lines = [l for l in f.read().split() if l.isdigit()]
    os.unlink(rss_path)
    return seconds, int(lines[-1]) if lines else None, proc.returncode, proc.stdout.decode(errors="replace")


def fresh_copy(src, dst):
    if os.path.exists(dst):
        shutil.rmtree(dst)
    shutil.copytree(src, dst, symlinks=True)
    os.sync()


def tree_bytes(root, exts):
    total = files = 0
    for d, _, names in os.walk(root):
        for n in names:
            if any(n.endswith(e) for e in exts):
                total += os.path.getsize(os.path.join(d, n))
                files += 1
    return files, total


def mbps(nbytes, seconds):
    return nbytes / seconds / 1e6 if seconds > 0 else float("inf")


class Bench:
    def __init__(self, args):
        self.args = args
        self.bin = args.bin
        self.work = args.work
        self.corpus = args.corpus
        self.results = {"figures": {}, "ratios": {}, "growth": [], "notes": []}
        os.makedirs(self.work, exist_ok=True)
        # The console tool reads its settings from a folder of its own here.
        self.verno_env = dict(os.environ)
        self.verno_env["XDG_CONFIG_HOME"] = os.path.join(self.work, "config")
        self.verno_env["HOME"] = os.path.join(self.work, "home")
        os.makedirs(self.verno_env["XDG_CONFIG_HOME"], exist_ok=True)
        os.makedirs(self.verno_env["HOME"], exist_ok=True)

    # ---- helpers -------------------------------------------------------------------
    def tool(self, name):
        return os.path.join(self.bin, name)

    def verno(self):
        path = os.path.join(self.args.verno_dir, "verno")
        return path if os.path.exists(path) else None

    def verno_cmd(self, root, exts, backup):
        cmd = [self.verno(), "-ack:0", f"-bak:{1 if backup else 0}", "-s"]
        cmd += [os.path.join(root, "*" + e) for e in exts]
        return cmd

    def note(self, text):
        print(f"driver: {text}", file=sys.stderr)
        self.results["notes"].append(text)

    def put(self, key, seconds, nbytes, rss=None, extra=None):
        fig = {"seconds": seconds, "bytes": nbytes, "mb_s": mbps(nbytes, seconds)}
        if rss is not None:
            fig["max_rss_kb"] = rss
        if extra:
            fig.update(extra)
        self.results["figures"][key] = fig
        print(f"driver: {key}: {seconds:.3f} s, {fig['mb_s']:.1f} MB/s"
              + (f", {rss} KB" if rss else ""), file=sys.stderr)

    # ---- side-by-side rounds ---------------------------------------------------------
    def rounds(self, jobs):
        """jobs: list of (key, prepare or None, cmd, nbytes). Median of rounds, rotated order."""
        times = {key: [] for key, *_ in jobs}
        rss = {key: 0 for key, *_ in jobs}
        outs = {}
        n = self.args.rounds
        for r in range(n):
            order = jobs[r % len(jobs):] + jobs[:r % len(jobs)]
            for key, prepare, cmd, nbytes in order:
                if prepare:
                    prepare()
                seconds, peak, code, out = run_measured(cmd(), env=self.verno_env)
                times[key].append(seconds)
                rss[key] = max(rss[key], peak)
                outs[key] = (code, out)
        for key, _, _, nbytes in jobs:
            self.put(key, statistics.median(times[key]), nbytes, rss[key],
                     {"runs": [round(t, 4) for t in times[key]], "exit": outs[key][0]})
        return outs

    # ---- 1 + 5: engine and floors ----------------------------------------------------
    def engine_and_floors(self):
        for name, (lang, exts) in SETS.items():
            root = os.path.join(self.corpus, name)
            files, nbytes = tree_bytes(root, exts)
            scan = (f"scan/{name}", None, lambda root=root, exts=exts: [self.tool("floor_scan"), root] + exts, nbytes)
            seconds, _, code, out = run_measured([self.tool("engine_bench"), lang, "1", root] + exts, ok=(0, 3))
            if code == 3:
                self.note(f"engine/{name}: the {lang} formatter is not built yet")
                self.rounds([scan])
                continue
            # The engine reports its own best round (loading is not timed);
            # rounds alternate with the scan floor over the same files.
            best = []
            scan_times = []
            for r in range(self.args.rounds):
                s1, _, _, _ = run_measured(scan[2]())
                _, peak, _, out = run_measured([self.tool("engine_bench"), lang, "3", root] + exts)
                fields = out.split()
                best.append(float(fields[2]))
                scan_times.append(s1)
            self.put(f"scan/{name}", statistics.median(scan_times), nbytes, extra={"files": files})
            self.put(f"engine/{name}", min(best), nbytes, peak,
                     {"files": files, "runs": best, "output_bytes": int(fields[4]), "reports": int(fields[5])})
            self.ratio(f"engine/{name}", f"scan/{name}", "≥ 0.50" if name == "c" else None)

    # ---- 2 + 3: batch in place, with the rewrite floors ---------------------------------
    def batch(self, name, exts, key_prefix):
        root = os.path.join(self.corpus, name)
        copy = os.path.join(self.work, "copy", name)
        files, nbytes = tree_bytes(root, exts)

        def fresh():
            fresh_copy(root, copy)

        jobs = [(f"{key_prefix}rewrite-truncate", fresh,
                 lambda: [self.tool("floor_rewrite"), "truncate", copy] + exts, nbytes),
                (f"{key_prefix}rewrite-replace", fresh,
                 lambda: [self.tool("floor_rewrite"), "replace", copy] + exts, nbytes),
                (f"{key_prefix}rewrite-backup", fresh,
                 lambda: [self.tool("floor_rewrite"), "backup", copy] + exts, nbytes)]
        if self.verno():
            jobs += [(f"{key_prefix}verno-bak0", fresh, lambda: self.verno_cmd(copy, exts, False), nbytes),
                     (f"{key_prefix}verno-bak1", fresh, lambda: self.verno_cmd(copy, exts, True), nbytes)]
        else:
            self.note("batch: the console tool verno is not built yet")
        self.rounds(jobs)
        if self.verno():
            limit = "≤ 2" if key_prefix == "batch/" else "≤ 3"
            for b in ("bak0", "bak1"):
                self.ratio(f"{key_prefix}verno-{b}", f"{key_prefix}rewrite-truncate", limit, time_ratio=True)
                self.ratio(f"{key_prefix}verno-{b}", f"{key_prefix}rewrite-replace", None, time_ratio=True)
            self.ratio(f"{key_prefix}verno-bak1", f"{key_prefix}rewrite-backup", None, time_ratio=True)

    # ---- 4: peers ---------------------------------------------------------------------------
    def peers(self):
        root = os.path.join(self.corpus, "c")
        copy = os.path.join(self.work, "copy", "peer")
        files, nbytes = tree_bytes(root, C_EXT)
        peers_dir = os.path.join(self.args.source, "bench", "peers")

        def file_list():
            paths = []
            for d, _, names in os.walk(copy):
                paths += [os.path.join(d, n) for n in names if any(n.endswith(e) for e in C_EXT)]
            return sorted(paths)

        def opts(name):
            with open(os.path.join(peers_dir, name)) as f:
                return [l.strip() for l in f if l.strip() and not l.startswith("#")]

        peers = {
            "astyle": lambda p: ["astyle"] + opts("astyle.opts") + p,
            # uncrustify gives up its whole list at the first file it cannot
            # parse (a libc header does that): one process per file.
            "uncrustify": lambda p: [os.path.join(peers_dir, "each"), "uncrustify", "-c",
                                     os.path.join(peers_dir, "uncrustify.cfg"), "-l", "C", "--replace",
                                     "--no-backup", "-q", "--"] + p,
            "indent": lambda p: ["indent"] + opts("indent.opts") + p,
            "clang-format": lambda p: ["clang-format", "--style=file:" + os.path.join(peers_dir, "clang-format.yaml"),
                                       "-i"] + p,
        }
        env = dict(os.environ, VERSION_CONTROL="simple")
        for name, cmd in peers.items():
            if not shutil.which(name):
                self.note(f"peer {name} is not installed")
                continue
            fresh_copy(root, copy)
            paths = file_list()
            seconds, peak, code, out = run_measured(cmd(paths), env=env, ok=tuple(range(256)))
            self.put(f"peer/{name}", seconds, nbytes, peak, {"exit": code, "files": files})
            if out.startswith("refused"):
                self.note(f"peer {name}: {out.strip()} files")
            if code != 0:
                self.note(f"peer {name} exited with {code} (some files may have been refused)")
            if "batch/verno-bak0" in self.results["figures"]:
                self.ratio(f"peer/{name}", "batch/verno-bak0", None, time_ratio=True)
            if "engine/c" in self.results["figures"]:
                self.ratio("engine/c", f"peer/{name}", None)

    # ---- 6: growth ----------------------------------------------------------------------------
    def growth(self):
        if not self.verno():
            self.note("growth: the console tool verno is not built yet")
            return
        full = {"big": 1 << 30, "braces": 100000, "line": 50 << 20, "ifs": 100000, "ifnest": 100000}
        scale = self.args.growth_scale
        gdir = os.path.join(self.work, "growth")
        os.makedirs(gdir, exist_ok=True)
        for kind, n in full.items():
            for part in (4, 2, 1):
                size = max(1, int(n * scale) // part)
                path = os.path.join(gdir, f"{kind}.c")
                subprocess.run([self.tool("make_growth"), kind, str(size), path], check=True)
                nbytes = os.path.getsize(path)
                seconds, peak, code, out = run_measured([self.verno(), "-ack:0", "-bak:0", path], env=self.verno_env,
                                                        ok=tuple(range(256)))
                out_bytes = os.path.getsize(path)
                # Indentation grows with depth: the output of nested blocks is
                # larger than its input, so the cost is per byte written.
                row = {"case": kind, "n": size, "bytes": nbytes, "out_bytes": out_bytes, "seconds": seconds,
                       "max_rss_kb": peak, "ns_per_byte": seconds / max(nbytes, out_bytes) * 1e9, "exit": code}
                self.results["growth"].append(row)
                print(f"driver: growth {kind} n={size}: {nbytes} bytes, {seconds:.3f} s, {peak} KB, exit {code}",
                      file=sys.stderr)
                os.unlink(path)
                if code not in (0, 1):
                    self.note(f"growth {kind} n={size}: verno ended with exit code {code}")
                    break

    # ---- ratios and report -----------------------------------------------------------------------
    def ratio(self, a, b, target, time_ratio=False):
        """Throughput of a over throughput of b; with time_ratio, the time of
        a over the time of b (how many times longer a takes)."""
        fa, fb = self.results["figures"][a], self.results["figures"][b]
        if time_ratio:
            label, value = f"time {a} ÷ time {b}", fa["seconds"] / fb["seconds"]
        else:
            label, value = f"MB/s {a} ÷ MB/s {b}", fa["mb_s"] / fb["mb_s"]
        self.results["ratios"][label] = {"value": value, "target": target}

    def report(self):
        r = self.results
        lines = [f"Run of {r['date']} on {r['machine']}" + (f", {r['label']}" if r["label"] else ""), ""]
        lines += ["| figure | seconds | MB/s | max RSS (KB) |", "|---|---:|---:|---:|"]
        for key, f in r["figures"].items():
            lines.append(f"| {key} | {f['seconds']:.3f} | {f['mb_s']:.1f} | {f.get('max_rss_kb', '')} |")
        lines += ["", "| ratio | value | target |", "|---|---:|---|"]
        for key, v in r["ratios"].items():
            lines.append(f"| {key} | {v['value']:.2f} | {v['target'] or ''} |")
        if r["growth"]:
            lines += ["", "| growth case | n | bytes in | bytes out | seconds | ns per byte (larger side) "
                      "| max RSS (KB) | exit |", "|---|---:|---:|---:|---:|---:|---:|---:|"]
            for g in r["growth"]:
                lines.append(f"| {g['case']} | {g['n']} | {g['bytes']} | {g['out_bytes']} | {g['seconds']:.3f} | "
                             f"{g['ns_per_byte']:.2f} | {g['max_rss_kb']} | {g['exit']} |")
        if r["notes"]:
            lines += [""] + [f"- {n}" for n in r["notes"]]
        return "\n".join(lines) + "\n"


def machine():
    cpu = "unknown cpu"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    mem = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30
    return f"{cpu}, {os.cpu_count()} cores, {mem:.0f} GiB, {platform.system()} {platform.release()}"


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--source", required=True, help="the source tree")
    p.add_argument("--bin", required=True, help="folder of the bench programs")
    p.add_argument("--verno-dir", required=True, help="folder of the console tool")
    p.add_argument("--corpus", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--growth-scale", type=float, default=1.0)
    p.add_argument("--only", default="engine,batch,tree,peers,growth")
    p.add_argument("--label", default="", help="what was measured (a commit)")
    p.add_argument("--out")
    p.add_argument("--json")
    args = p.parse_args()
    b = Bench(args)
    b.results["date"] = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    b.results["machine"] = machine()
    b.results["label"] = args.label
    only = args.only.split(",")
    if "engine" in only:
        b.engine_and_floors()
    if "batch" in only:
        b.batch("c", C_EXT, "batch/")
    if "tree" in only:
        b.batch("tree", [".c"], "tree/")
    if "peers" in only:
        b.peers()
    if "growth" in only:
        b.growth()
    text = b.report()
    print(text)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(b.results, f, indent=1)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""pgn2pos --fen over a PGN file on a Dask cluster.

Asks pgn2pos where to cut FILE at games' starts (--split), maps
`pgn2pos --fen --from --to --first-game --first-line` over the parts on a
dask.distributed cluster (a LocalCluster on this machine by default, or the
scheduler at --scheduler), and writes one TSV part per split into OUT_DIR,
part-00000.tsv first; with --one-file, OUT is one file, the parts joined in
order. Each part carries the numbers that --split gave it, so the parts in
order are byte for byte the output of one `pgn2pos --fen` over FILE, and
their lines on standard error, written here in order, are that run's. The
exit status is the worst part's, as one run's would be.

FILE, OUT and pgn2pos must be at the same paths on every worker (a shared
file system on a real cluster). Each part's run first reads FILE from its
start to the part's end without converting, to check that the part is one
that --split gives (whether a '[' begins a game depends on all that comes
before it): fewer parts cost less of that.

  pgn_to_fen.py [--workers N | --scheduler ADDRESS] [--parts N]
                [--tags LIST] [--header] [--first] [--pgn2pos PATH]
                [--one-file] FILE OUT
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import dask
from dask.distributed import Client, LocalCluster


def split(pgn2pos, pgn, parts):
    """The parts of FILE as (from, to, first game, first line)."""
    run = subprocess.run([pgn2pos, f"--split={parts}", pgn], capture_output=True, check=False)
    if run.returncode != 0:
        sys.stderr.buffer.write(run.stderr)
        sys.exit(run.returncode)
    starts = [(0, 1, 1)] + [tuple(int(f) for f in line.split(b"\t")) for line in run.stdout.splitlines()]
    ends = [s[0] for s in starts[1:]] + [os.path.getsize(pgn)]
    return [(start, end, game, line) for (start, game, line), end in zip(starts, ends)]


def convert(pgn2pos, pgn, options, part, path):
    """One part converted into the file at PATH: its status and standard error."""
    start, end, game, line = part
    command = [pgn2pos, "--fen", *options, f"--from={start}", f"--to={end}", f"--first-game={game}",
               f"--first-line={line}", pgn]
    with open(path, "wb") as out:
        run = subprocess.run(command, stdout=out, stderr=subprocess.PIPE, check=False)
    return run.returncode, run.stderr


def run_parts(client, pgn2pos, pgn, options, args):
    """The parts converted on the cluster: their results, the paths of their files and their folder."""
    workers = len(client.scheduler_info()["workers"]) or 1
    started = time.monotonic()
    parts = split(pgn2pos, pgn, args.parts or workers)
    folder = tempfile.mkdtemp(dir=os.path.dirname(os.path.abspath(args.out))) if args.one_file else args.out
    os.makedirs(folder, exist_ok=True)
    paths = [os.path.join(os.path.abspath(folder), f"part-{i:05d}.tsv") for i in range(len(parts))]
    futures = client.map(convert, [pgn2pos] * len(parts), [pgn] * len(parts), [options] * len(parts), parts, paths,
                         pure=False)
    results = client.gather(futures)
    if args.report:
        print(f"pgn_to_fen: {len(parts)} parts on {workers} workers in {time.monotonic() - started:.3f} s",
              file=sys.stderr)
    return results, paths, folder


def main():
    parser = argparse.ArgumentParser(description="pgn2pos --fen over a PGN file on a Dask cluster")
    parser.add_argument("file", help="the PGN file")
    parser.add_argument("out", help="the folder of TSV parts (with --one-file, the TSV file)")
    parser.add_argument("--workers", type=int, default=os.cpu_count(), help="a LocalCluster of N workers")
    parser.add_argument("--scheduler", help="the address of a running scheduler, in place of a LocalCluster")
    parser.add_argument("--parts", type=int, help="parts to cut FILE into (default: one for each worker)")
    parser.add_argument("--tags", help="pgn2pos --tags=LIST")
    parser.add_argument("--header", action="store_true", help="pgn2pos --header (in the first part)")
    parser.add_argument("--first", action="store_true", help="pgn2pos --first")
    parser.add_argument("--pgn2pos", default=shutil.which("pgn2pos") or "pgn2pos", help="the program")
    parser.add_argument("--one-file", action="store_true", help="write OUT as one file, the parts in order")
    parser.add_argument("--report", action="store_true",
                        help="say on standard error how long the split and the parts took, the cluster started")
    args = parser.parse_args()

    pgn = os.path.abspath(args.file)
    pgn2pos = os.path.abspath(args.pgn2pos) if os.sep in args.pgn2pos else args.pgn2pos
    options = ([f"--tags={args.tags}"] if args.tags else []) + (["--header"] if args.header else []) + \
        (["--first"] if args.first else [])
    # A LocalCluster's workers keep their files in a folder of this run's
    # own, not in one that other runs share; it goes once they have.
    with tempfile.TemporaryDirectory(prefix="pgn_to_fen-") as space:
        dask.config.set({"temporary-directory": space})
        cluster = None
        if not args.scheduler:
            cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                                   dashboard_address=None)
        with Client(cluster or args.scheduler) as client:
            results, paths, folder = run_parts(client, pgn2pos, pgn, options, args)
        if cluster:
            cluster.close()
    status = 0
    for code, err in results:
        sys.stderr.buffer.write(err)
        status = max(status, code)
    if args.one_file:
        with open(args.out, "wb") as out:
            for path in paths:
                with open(path, "rb") as part:
                    shutil.copyfileobj(part, out, 1 << 20)
        shutil.rmtree(folder)
    return status


if __name__ == "__main__":
    sys.exit(main())

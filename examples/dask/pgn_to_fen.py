#!/usr/bin/python3
"""A PGN collection to --fen lines on a Dask cluster, part by part.

    pgn_to_fen.py [--scheduler ADDRESS | --workers N] [--parts N]
                  [--tags LIST] [--header] [--first] [--pgn2pos PROGRAM] FILE DIR
    pgn_to_fen.py [OPTION]... --one-file FILE OUTPUT

Asks `pgn2pos --split` where FILE's games begin at near equal parts, then
converts each part with `pgn2pos --fen --from --to --first-game
--first-line` on a worker of a dask.distributed cluster: a LocalCluster of N
workers in this process (one per core by default), or the scheduler at
ADDRESS. Each part becomes DIR/part-00000.tsv, ... (DIR is made, and must
hold nothing), or, with --one-file, OUTPUT is the parts in order. Either
way the parts, in order, are the bytes of one `pgn2pos --fen` run over FILE,
game and line numbers included; the parts' messages come on standard error
in the order of the parts, and the exit status is the worst of the parts'
(0 every game read whole, 1 a game cut short, 2 a failure). FILE, DIR or
OUTPUT's folder, and PROGRAM must be at the same paths on every worker.
"""
import argparse
import logging
import os
import shutil
import subprocess
import sys
import tempfile

import distributed

TAGS = "Site,WhiteElo,BlackElo,Result,TimeControl"


def convert(command, path):
    """One part, on a worker: PROGRAM's output to `path` (whole, or not at
    all where the part failed); its exit status and messages."""
    with open(path + ".tmp", "wb") as out:
        done = subprocess.run(command, stdout=out, stderr=subprocess.PIPE, check=False)
    status, messages = done.returncode, done.stderr
    if status < 0:
        messages += b"pgn_to_fen: %s killed by signal %d\n" % (command[0].encode(), -status)
        status = 2
    if status <= 1:
        os.replace(path + ".tmp", path)
    else:
        os.unlink(path + ".tmp")
    return status, messages


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--scheduler", metavar="ADDRESS", help="a running scheduler (tcp://host:8786)")
    parser.add_argument("--workers", type=int, default=os.cpu_count(), help="LocalCluster workers")
    parser.add_argument("--parts", type=int, help="parts to convert (default: one for each worker thread)")
    parser.add_argument("--tags", default=TAGS, help="the tags' columns, pgn2pos's --tags (default: %(default)s)")
    parser.add_argument("--header", action="store_true", help="a first line naming the columns")
    parser.add_argument("--first", action="store_true", help="only each game's first move, pgn2pos's --first")
    parser.add_argument("--pgn2pos", default="pgn2pos", metavar="PROGRAM", help="the pgn2pos to run")
    parser.add_argument("--one-file", action="store_true", help="OUT is one file, the parts in order")
    parser.add_argument("file", metavar="FILE")
    parser.add_argument("out", metavar="OUT")
    args = parser.parse_args()
    if args.workers < 1 or (args.parts is not None and args.parts < 1):
        parser.error("--workers and --parts take a number above 0")
    program = os.path.abspath(args.pgn2pos) if os.sep in args.pgn2pos else args.pgn2pos
    file = os.path.abspath(args.file)
    if not args.one_file and os.path.isdir(args.out) and os.listdir(args.out):
        print(f"pgn_to_fen: {args.out} holds files already", file=sys.stderr)
        return 2
    # Dask's own logs stay quiet (those of this version's workers at its
    # shutdown among them): standard error is the parts' messages, and a
    # part that Dask could not run says so in a line of its own.
    logging.getLogger("distributed").setLevel(logging.CRITICAL)
    cluster = client = parts_dir = space = None
    try:
        if args.scheduler:
            client = distributed.Client(args.scheduler)
        # One part for each worker thread by default (each part's check that
        # its offsets are game starts reads FILE from its first byte).
        parts = args.parts or max(1, sum(client.nthreads().values()) if client else args.workers)
        # Where the parts begin, FILE's first byte (game 1, line 1) and each
        # start that --split gives, asked while a LocalCluster starts.
        split = subprocess.Popen([program, f"--split={parts}", args.file], stdout=subprocess.PIPE)
        if not client:
            # Its workers are threads of this process, since each part runs
            # as a process of its own; its dashboard on a free port and its
            # workers' files in a folder of this run's own, so that runs at
            # once share neither.
            space = tempfile.mkdtemp(prefix="pgn_to_fen-")
            cluster = distributed.LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=False,
                                               dashboard_address=":0", local_directory=space,
                                               silence_logs=logging.CRITICAL)
            client = distributed.Client(cluster)
        lines = split.communicate()[0].splitlines()
        if split.returncode != 0:
            return 2
        starts = [(0, 1, 1)] + [tuple(int(n) for n in line.split(b"\t")) for line in lines]
        if args.one_file:
            parts_dir = tempfile.mkdtemp(prefix=".parts-", dir=os.path.dirname(os.path.abspath(args.out)))
        else:
            os.makedirs(args.out, exist_ok=True)
        return run(args, client, program, file, starts, parts_dir or os.path.abspath(args.out))
    except OSError as error:
        print(f"pgn_to_fen: {error}", file=sys.stderr)
        return 2
    finally:
        if client:
            client.close()
        if cluster:
            cluster.close()
        for folder in (parts_dir, space):
            if folder:
                shutil.rmtree(folder, ignore_errors=True)


def run(args, client, program, file, starts, parts_dir):
    """The parts converted on the cluster, taken in order."""
    ends = [offset for offset, _, _ in starts[1:]] + [os.stat(file).st_size]
    fen = [program, "--fen"] + ([f"--tags={args.tags}"] if args.tags else []) + (["--first"] if args.first else [])
    width = max(5, len(str(len(starts) - 1)))
    paths, commands = [], []
    for k, ((offset, game, line), end) in enumerate(zip(starts, ends)):
        paths.append(os.path.join(parts_dir, f"part-{k:0{width}}.tsv"))
        commands.append(fen + (["--header"] if args.header and k == 0 else [])
                        + [f"--from={offset}", f"--to={end}", f"--first-game={game}", f"--first-line={line}", file])
    futures = client.map(convert, commands, paths, pure=False)
    worst = 0
    whole = open(os.path.join(parts_dir, "whole.tmp"), "wb") if args.one_file else None
    for k, future in enumerate(futures):
        try:
            status, messages = future.result()
        except Exception as error:  # the part could not be run at all
            status, messages = 2, f"pgn_to_fen: part {k}: {error!r}\n".encode()
        futures[k] = None
        sys.stderr.buffer.write(messages)
        sys.stderr.flush()
        worst = max(worst, status)
        if whole and status <= 1:
            with open(paths[k], "rb") as part:
                shutil.copyfileobj(part, whole, 1 << 20)
            os.unlink(paths[k])
    if whole:
        whole.close()
        if worst <= 1:
            os.replace(whole.name, args.out)
    return worst


if __name__ == "__main__":
    sys.exit(main())

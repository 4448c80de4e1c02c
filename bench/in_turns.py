# Times two programs over one tree in turns, a run of one then a run of the other, so that a
# drift of the machine's speed falls on both alike; prints the first's median over the second's.
# Each program may be given with its options, as a shell would split them.
#   python3 bench/in_turns.py PROGRAM BASELINE TREE RUNS LABEL
import os, shlex, statistics, subprocess, sys, time

program, baseline, tree, runs, label = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
programs = [program, baseline]
times = {p: [] for p in programs}
with open(os.devnull, "wb") as null:
    for turn in range(2 * runs):
        p = programs[turn % 2]
        start = time.perf_counter()
        subprocess.run(shlex.split(p) + [tree], stdout=null, stderr=null, check=False)
        times[p].append(time.perf_counter() - start)
ours, theirs = (statistics.median(times[p]) for p in programs)
print(f"{label}: {ours / theirs:.2f} x the baseline ({theirs * 1000:.1f} ms), in turns")

#!/usr/bin/env python3
"""Runs a command and prints the peak of the resident memory of it and every process it started,
summed at each look (every 2 ms), in MiB: the scan with its workers, which /usr/bin/time counts
one by one. Usage: bench/peak_memory.py COMMAND [ARGUMENT...]"""
import os
import subprocess
import sys
import time


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def children(pid):
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as listed:
                found += [int(child) for child in listed.read().split()]
    except OSError:
        pass
    return found


def tree(pid):
    pids, todo = [], [pid]
    while todo:
        current = todo.pop()
        pids.append(current)
        todo += children(current)
    return pids


with open(os.devnull, "wb") as null:
    process = subprocess.Popen(sys.argv[1:], stdout=null)
    peak = 0
    while process.poll() is None:
        peak = max(peak, sum(rss_kib(pid) for pid in tree(process.pid)))
        time.sleep(0.002)
print(f"{peak / 1024:.1f}")

"""Times two shell commands in alternation, run after run, and prints their medians and ratio.

Alternating keeps a change in the machine's load from falling on one command only, and the
median keeps a stray slow run from moving the figure.

    python3 bench/interleave.py RUNS LABEL ZENTRIO_COMMAND REFERENCE_COMMAND
"""
import statistics
import subprocess
import sys
import time


def timed(command):
    start = time.perf_counter()
    subprocess.run("exec " + command, shell=True, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    runs, label, commands = int(sys.argv[1]), sys.argv[2], sys.argv[3:5]
    for command in commands:  # one warm-up run each
        timed(command)
    times = [[], []]
    for _ in range(runs):
        for i, command in enumerate(commands):
            times[i].append(timed(command))
    ours, theirs = (statistics.median(t) for t in times)
    print(f"{label:44s} zentrio {ours * 1000:8.1f} ms   reference {theirs * 1000:8.1f} ms   ratio {ours / theirs:.2f}")


main()

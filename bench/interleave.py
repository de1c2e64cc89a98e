"""Times two shell commands in alternation, run after run, and prints their medians and ratio.

Alternating keeps a change in the machine's load from falling on one command only, and the
median keeps a stray slow run from moving the figure. The output is read through a pipe, as a
user's terminal or editor would take it (a tool that sees /dev/null may stop early), and the
page faults and system time of each command are given beside its wall time.

    python3 bench/interleave.py RUNS LABEL ZENTRIO_COMMAND REFERENCE_COMMAND
"""
import os
import statistics
import subprocess
import sys
import time


def timed(command):
    start = time.perf_counter()
    child = subprocess.Popen("exec " + command, shell=True, stdout=subprocess.PIPE)
    while child.stdout.read(1 << 16):
        pass
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode not in (0, 1):  # 1: ripgrep found nothing
        raise SystemExit(f"{command}: status {child.returncode}")
    return wall, usage.ru_minflt + usage.ru_majflt, usage.ru_stime


def main():
    runs, label, commands = int(sys.argv[1]), sys.argv[2], sys.argv[3:5]
    for command in commands:  # one warm-up run each
        timed(command)
    samples = [[], []]
    for _ in range(runs):
        for i, command in enumerate(commands):
            samples[i].append(timed(command))
    wall, faults, system = ([statistics.median(s[k] for s in samples[i]) for i in range(2)] for k in range(3))
    print(f"{label:44s} zentrio {wall[0] * 1000:8.1f} ms   reference {wall[1] * 1000:8.1f} ms   "
          f"ratio {wall[0] / wall[1]:.2f}   faults {faults[0]:.0f}/{faults[1]:.0f}   "
          f"sys {system[0] * 1000:.0f}/{system[1] * 1000:.0f} ms")


main()

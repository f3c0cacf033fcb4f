#!/usr/bin/python3
"""Start-up of tintalo beside a minimal Qt window, both built with firstpaint_hook.cpp, which ends
each at its first flushed frame (bench/run.sh startup gives them an Xvfb and a D-Bus session).

    startup.py RUNS TINTALO MINIMAL

Time: after one unmeasured launch each (page cache, font caches), RUNS launches each, alternating,
with a pause before each (back to back every step runs slower on a virtual machine); the hook prints
the milliseconds from launch to its flushed frame; medians and their ratio (target: 1.15 at most).
Instructions: each program under callgrind up to its first frame after a warm-up run, all threads
and the main thread alone. They hold still on a busy machine; the times do not.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time


def launch_ms(program):
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", TINTALO_BENCH_T0_NS=str(time.monotonic_ns()))
    done = subprocess.run([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=30, check=True)
    return float(done.stdout.split()[-1])


def count(program, workdir, name):
    """Instructions up to the first frame: (all threads, main thread)."""
    out = os.path.join(workdir, name + ".out")
    for _ in range(2):  # the first run warms the caches
        subprocess.run(["valgrind", "--tool=callgrind", "--separate-threads=yes",
                        f"--callgrind-out-file={out}", program],
                       env=dict(os.environ, QT_QPA_PLATFORM="xcb"), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=600, check=True)
    summaries = []
    for thread in sorted(f for f in os.listdir(workdir) if f.startswith(name + ".out-")):
        with open(os.path.join(workdir, thread)) as file:
            summaries.append(next(int(line.split()[1]) for line in file
                                  if line.startswith("summary:")))
    return sum(summaries), summaries[0]


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    runs = int(sys.argv[1])
    programs = {"tintalo": sys.argv[2], "minimal": sys.argv[3]}
    with tempfile.TemporaryDirectory() as workdir:
        for program in programs.values():
            launch_ms(program)
        times = {name: [] for name in programs}
        for _ in range(runs):
            for name, program in programs.items():
                time.sleep(0.3)
                times[name].append(launch_ms(program))
        counts = {name: count(program, workdir, name) for name, program in programs.items()}

    medians = {name: statistics.median(values) for name, values in times.items()}
    ratio = medians["tintalo"] / medians["minimal"]
    print(f"launch to the first flushed frame, {runs} alternating runs each, ms "
          f"(load average {os.getloadavg()[0]:.1f}):")
    for name, values in times.items():
        print(f"  {name:<10} median {medians[name]:7.1f}   min {min(values):7.1f}"
              f"   max {max(values):7.1f}")
    print(f"  ratio {ratio:.2f} (target <= 1.15: {'met' if ratio <= 1.15 else 'NOT met'})")
    print("instructions to the first frame (callgrind), all threads / main thread:")
    for name, (total, main_thread) in counts.items():
        print(f"  {name:<10} {total / 1e6:8.1f} M {main_thread / 1e6:8.1f} M")
    (tt, tm), (mt, mm) = counts["tintalo"], counts["minimal"]
    print(f"  ratio      {tt / mt:8.2f}   {tm / mm:8.2f}")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Where the wall time of the start goes, natively: each program (built with phases_hook.cpp)
is launched RUNS times, alternating, and notes when it reaches each step; printed are the medians
of each step's time since launch, of the time between steps, of the main thread's CPU time in
each and of its page faults, the programs side by side.

    phases.py RUNS NAME=PROGRAM [NAME=PROGRAM ...]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

PAUSE_S = 0.3


def run_once(program, notes_path):
    if os.path.exists(notes_path):
        os.remove(notes_path)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", TINTALO_BENCH_PHASES=notes_path)
    env["TINTALO_BENCH_T0_NS"] = str(time.monotonic_ns())
    subprocess.run([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=30, check=True)
    notes = []
    with open(notes_path) as file:
        for line in file:
            step, wall, cpu, faults = line.rstrip("\n").split("\t")
            notes.append((step, float(wall), float(cpu), int(faults)))
    return notes


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    runs = int(sys.argv[1])
    programs = [arg.split("=", 1) for arg in sys.argv[2:]]
    with tempfile.TemporaryDirectory() as workdir:
        notes_path = os.path.join(workdir, "notes")
        for _, program in programs:  # unmeasured: fills the page cache and the font caches
            run_once(program, notes_path)
        results = {name: [] for name, _ in programs}
        for _ in range(runs):
            for name, program in programs:  # alternating, so drifts in load hit all alike
                # A launch right after the last one ended runs slower in every step, for reasons
                # of the machine's (in the virtual machine this was written on, the step that
                # makes the QApplication took 64 to 70 ms back to back and 25 to 29 ms after a
                # pause): a pause makes each launch the user's single start.
                time.sleep(PAUSE_S)
                results[name].append(run_once(program, notes_path))

    print(f"start-up by step, {runs} runs each, alternating; medians. 'at': ms since launch;")
    print("'step': ms since the step before; 'cpu': the main thread's CPU ms in the step (the")
    print("last line: all threads, user + system); 'faults': its page faults in the step")
    for name, _ in programs:
        runs_notes = results[name]
        steps = [note[0] for note in runs_notes[0]]
        print(f"\n{name}")
        print(f"  {'step':<28}{'at':>9}{'step':>9}{'cpu':>9}{'faults':>8}")
        for i, step in enumerate(steps):
            def median(index, fn=lambda notes, i, k: notes[i][k]):
                return statistics.median(fn(notes, i, index) for notes in runs_notes)
            if step == "all threads":
                user = median(1)
                system = median(2)
                print(f"  {step:<28}{'':>9}{'':>9}{user + system:>9.1f}{median(3):>8.0f}")
                continue
            delta = lambda notes, i, k: notes[i][k] - (notes[i - 1][k] if i else 0)
            print(f"  {step:<28}{median(1):>9.1f}{median(1, delta):>9.1f}"
                  f"{median(2, delta):>9.1f}{median(3, delta):>8.0f}")
    # Each program against every later one.
    if len(programs) >= 2:
        print("\nratios, frame flushed (medians)")
        names = [name for name, _ in programs]
        flushed = {name: statistics.median(notes[-2][1] for notes in results[name])
                   for name in names}
        for i, first in enumerate(names[:-1]):
            for other in names[i + 1:]:
                print(f"  {first + '/' + other:<30}{flushed[first] / flushed[other]:>6.2f}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""A long game with a seeded random player, and many new games in a row, played by the real
gambolix headless in a copy of the data folder, while its memory is read from /proc.

The random player moves over and around the board, clicks and holds both buttons, types the
command keys (5 q e Enter n, in both cases), castling answers (y n) and other keys, now and then
tries a king's move onto the knight's square (which offers castling when that square is empty),
and leaves with Esc as its very last event. The same seed always gives the same script, and a longer run
with the same seed begins with the shorter one.

Memory: at each measuring point the script writes a marker screenshot (mark-N.png) and then
waits a while, the game idling in its event wait; a sampler reads /proc/PID/status every few
milliseconds and takes, for each marker, the first sample after the marker file appears, so the
figure belongs to the state the game was in at that event.

It fails on a sanitizer report, a hang (the run outlives its time limit), an exit status other
than 0, or a fatal error report. Memory figures are printed, not judged.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                     "Sanitizer")
FIELDS = ("VmRSS", "VmHWM", "VmData", "VmStk")

COMMAND_KEYS = ["5", "q", "e", "Enter", "Q", "E", "5", "e"]
ANSWER_KEYS = ["y", "n", "Y", "N"]
OTHER_KEYS = (list("abcdfghijklmoprstuvwxz0123467890-=[];',./`")
              + ["Space", "Tab", "Backspace", "Up", "Down", "Left", "Right", "Home", "End",
                 "PgUp", "PgDn", "Ins", "Del"] + ["F%d" % i for i in range(1, 13)])


def board_point(rng):
    """A point on a random square, in driver units (two a pixel across)."""
    c, r = rng.randrange(8), rng.randrange(8)
    px, py = 131 + 20 * c + rng.randrange(20), 20 + 20 * r + rng.randrange(20)
    return 2 * px + rng.randrange(2), py


def around_point(rng):
    """A point near or off the board: the bands beside it, the panel, the screen's edges."""
    kind = rng.randrange(6)
    if kind == 0:  # up to 20 pixels left of the board: still column 0 for the rows
        return 2 * rng.randrange(110, 131), rng.randrange(200)
    if kind == 1:  # right of the board
        return 2 * rng.randrange(291, 320) + rng.randrange(2), rng.randrange(200)
    if kind == 2:  # above (rows 0 to 19: still row 0) and below the board
        return 2 * rng.randrange(100, 320), rng.choice([rng.randrange(20), rng.randrange(180, 200)])
    if kind == 3:  # the side panel
        return 2 * rng.randrange(0, 100), rng.randrange(200)
    if kind == 4:  # the corners and edges of the screen
        return rng.choice([0, 1, 638, 639]), rng.choice([0, 199, rng.randrange(200)])
    return rng.randrange(640), rng.randrange(200)


def square_point(rng, c, r):
    return 2 * (131 + 20 * c + rng.randrange(20)), 20 + 20 * r + rng.randrange(20)


def castling_try(rng):
    """A king of either side to the knight's square of its row: refused as a king's move, then
    offered as castling when that square is empty. Half the time the knight goes first."""
    row = rng.choice([0, 7])
    col = rng.choice([1, 6])
    lines = []
    if rng.random() < 0.5:
        lines += ["move %d %d" % square_point(rng, col, row), "click left",
                  "move %d %d" % square_point(rng, col + rng.choice([-1, 1]), 5 if row == 7 else 2),
                  "click right"]
    lines += ["move %d %d" % square_point(rng, 4, row), "click left",
              "move %d %d" % square_point(rng, col, row), "click right"]
    return lines


def player_events(seed, count):
    """Yields `count` events of the random player, one script line each (a click is one event:
    press and release). Gap changes between them are not events."""
    rng = random.Random(seed)
    last = "move"
    held = False
    queued = []
    for _ in range(count):
        if queued:
            line = queued.pop(0)
            last = "move" if line.startswith("move") else "other"
            yield "castle", line
            continue
        # After a key or a click, the next key counts only once the mouse has moved.
        if last != "move" and rng.random() < 0.75:
            kind = "move"
        else:
            kind = rng.choices(
                ["move", "around", "left", "right", "hold", "command", "answer", "other", "type",
                 "newgame", "castle"],
                weights=[30, 8, 15, 17, 3, 12, 5, 6, 2, 0.6, 0.8])[0]
        if rng.random() < 0.03:
            # Fast and slow players: keys typed in a burst fill the keyboard buffer.
            yield None, "gap %d" % rng.choice([1, 2, 3, 5, 10, 20, 20, 20, 40, 100])
        if held and kind != "move":
            line, held = "up", False
        elif kind in ("move", "around"):
            x, y = board_point(rng) if kind == "move" else around_point(rng)
            line = "move %d %d" % (x, y)
        elif kind in ("left", "right"):
            line = "click " + kind
        elif kind == "hold":
            line, held = "down " + rng.choice(["left", "right", "both"]), True
        elif kind == "command":
            line = "key " + rng.choice(COMMAND_KEYS)
        elif kind == "answer":
            line = "key " + rng.choice(ANSWER_KEYS)
        elif kind == "other":
            line = "key " + rng.choice(OTHER_KEYS)
        elif kind == "type":
            line = "type " + "".join(rng.choice("5qeyn abcxyz") for _ in range(rng.randrange(1, 6)))
        elif kind == "castle":
            queued = castling_try(rng)
            line = queued.pop(0)
        else:
            line = "key n"
        last = "move" if line.startswith("move") else "other"
        yield kind, line


# Polls of idling after a marker, long enough for the sampler to see it (some tens of ms).
MARK_WAIT = 1000


def mark(n):
    return ["shot mark-%d.png" % n, "wait %d" % MARK_WAIT]


def player_script(seed, events, marks):
    """The player's script; its last two events are a move, so that the key counts, and Esc.
    A marker for the last event comes just before those two."""
    lines = ["gap 20"]
    done = 0
    for kind, line in player_events(seed, events - 2):
        lines.append(line)
        if kind is not None:
            done += 1
            if done in marks or (done == events - 2 and events in marks):
                lines += mark(events if done == events - 2 and events in marks else done)
    lines += ["move 300 100", "key Esc"]
    return lines


def new_games_script(games, marks):
    lines = ["gap 20"]
    for g in range(1, games + 1):
        # A nudge of the mouse lets go of the last key, then "n" starts the next game.
        lines += ["move %d 100" % (300 + 2 * (g % 2)), "key n", "wait 5"]
        if g in marks:
            lines += mark(g)
    lines += ["move 310 120", "key Esc"]
    return lines


def read_status(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            values = {}
            for line in f:
                name, _, rest = line.partition(":")
                if name in FIELDS:
                    values[name] = int(rest.split()[0])
            return values if len(values) == len(FIELDS) else None
    except OSError:
        return None


def play(game, data, lines, marks, timeout, keep):
    work = tempfile.mkdtemp(prefix="gambolix-soak-")
    try:
        folder = os.path.join(work, "data")
        shutil.copytree(data, folder)
        with open(os.path.join(folder, "player.script"), "w") as f:
            f.write("\n".join(lines) + "\n")
        err_path = os.path.join(work, "err.txt")
        start = time.monotonic()
        with open(err_path, "wb") as err, open(os.devnull, "wb") as out:
            proc = subprocess.Popen([game, "--headless", "--script", "player.script"],
                                    cwd=folder, stdout=out, stderr=err)
            figures, peak, hung = {}, None, False
            pending = sorted(marks)
            while proc.poll() is None:
                status = read_status(proc.pid)
                if status:
                    peak = status
                    while pending and os.path.exists(
                            os.path.join(folder, "mark-%d.png" % pending[0])):
                        figures[pending.pop(0)] = status
                if time.monotonic() - start > timeout:
                    hung = True
                    proc.kill()
                    proc.wait()
                    break
                time.sleep(0.005)
        seconds = time.monotonic() - start
        with open(err_path, "rb") as f:
            stderr = f.read().decode("utf-8", "replace")
        if keep:
            shutil.copytree(work, keep, dirs_exist_ok=True)
        return proc.returncode, stderr, figures, peak, hung, seconds
    finally:
        shutil.rmtree(work, ignore_errors=True)


def judge(title, result, marks, unit):
    status, stderr, figures, last, hung, seconds = result
    print("%s: %.1f s, exit status %s" % (title, seconds, status))
    for m in sorted(marks):
        f = figures.get(m)
        if f:
            print("  after %7d %s: VmRSS %7d kB  VmHWM %7d kB  VmData %7d kB  VmStk %4d kB"
                  % (m, unit, f["VmRSS"], f["VmHWM"], f["VmData"], f["VmStk"]))
        else:
            print("  after %7d %s: no sample (the run ended first)" % (m, unit))
    faults = []
    if hung:
        faults.append("hung: still running after the time limit")
    elif status != 0:
        faults.append("exit status %s" % status)
    for report in SANITIZER_REPORTS:
        if report in stderr:
            faults.append("sanitizer report (%s)" % report)
            break
    if "gambolix: " in stderr:
        faults.append("the game reported: " + stderr.split("gambolix: ", 1)[1].splitlines()[0])
    for fault in faults:
        print("  FAULT: " + fault)
    if faults:
        print("  stderr (last 40 lines):")
        for line in stderr.splitlines()[-40:]:
            print("    " + line)
    return not faults


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--game", required=True)
    p.add_argument("--data", required=True)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--events", type=int, default=100000)
    p.add_argument("--event-marks", default="", help="comma-separated event counts to measure at")
    p.add_argument("--games", type=int, default=1000)
    p.add_argument("--game-marks", default="", help="comma-separated game counts to measure at")
    p.add_argument("--timeout", type=float, default=0, help="seconds; 0: scaled to the run")
    p.add_argument("--keep", default="", help="copy the run's folder here (scripts, markers)")
    p.add_argument("--write-script", default="", help="only write the player's script here")
    a = p.parse_args()

    def marks_of(text, total, default):
        chosen = [int(x) for x in text.split(",") if x] or default
        return sorted({m for m in chosen if 0 < m <= total})

    event_marks = marks_of(a.event_marks, a.events,
                           [1000, 10000, 25000, 50000, 75000, 100000, a.events])
    game_marks = marks_of(a.game_marks, a.games, [1, 10, 100, 500, 1000, a.games])
    if a.write_script:
        with open(a.write_script, "w") as f:
            f.write("\n".join(player_script(a.seed, a.events, event_marks)) + "\n")
        return 0

    ok = True
    if a.events > 0:
        lines = player_script(a.seed, a.events, event_marks)
        timeout = a.timeout or 120 + a.events * 0.01
        result = play(a.game, a.data, lines, event_marks, timeout,
                      a.keep and os.path.join(a.keep, "player"))
        ok &= judge("random player, seed %d, %d events" % (a.seed, a.events), result,
                    event_marks, "events")
    if a.games > 0:
        lines = new_games_script(a.games, game_marks)
        timeout = a.timeout or 120 + a.games * 0.2
        result = play(a.game, a.data, lines, game_marks, timeout,
                      a.keep and os.path.join(a.keep, "games"))
        ok &= judge("%d new games in a row" % a.games, result, game_marks, "games ")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The capture program's --help: its usage on the standard output and exit code 0, with no window
shown and nothing made, neither in the application folder given nor beside the program.

Usage: capture_help.py --program EXE   (no display needed)
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# What the usage must name: every option a user may give.
OPTIONS = ["--appdir FOLDER", "--language TAG", "--help"]
# What a start makes beside the program when no application folder is given.
MADE_BY_A_START = ["Workgroup", "Workstation", "Store"]


def ask_for_help(command, cwd):
    """Runs the command; a program that shows its logon box instead never ends by itself."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    try:
        done = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True, timeout=30)
    except subprocess.TimeoutExpired:
        raise AssertionError("%s did not end: it started the program instead of printing its usage" % " ".join(command))
    if done.returncode != 0:
        raise AssertionError("%s ended with %d: %s" % (" ".join(command), done.returncode, done.stderr[-500:]))
    for option in OPTIONS:
        if option not in done.stdout:
            raise AssertionError("the usage does not name %s:\n%s" % (option, done.stdout))
    if not done.stdout.startswith("Usage: " + os.path.basename(command[0]) + " "):
        raise AssertionError("the usage does not start with the program's name:\n%s" % done.stdout)
    return done


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    work = tempfile.mkdtemp(prefix="capture-help-")
    try:
        cases = [
            ("--help with an application folder", [program, "--help", "--appdir", os.path.join(work, "app")]),
            ("-h after the language", [program, "--language", "de-de", "-h", "--appdir", os.path.join(work, "app")]),
        ]
        os.mkdir(os.path.join(work, "app"))
        for what, command in cases:
            ask_for_help(command, work)
            left = sorted(os.listdir(work)) + sorted(os.listdir(os.path.join(work, "app")))
            if left != ["app"]:
                raise AssertionError("%s made %s" % (what, left))
            print("ok: " + what)

        # Plain --help, as a user types it: nothing beside the program that a start would make.
        beside = os.path.dirname(program)
        before = {name for name in MADE_BY_A_START if os.path.exists(os.path.join(beside, name))}
        done = ask_for_help([program, "--help"], work)
        after = {name for name in MADE_BY_A_START if os.path.exists(os.path.join(beside, name))}
        if after != before:
            raise AssertionError("--help made %s beside the program" % sorted(after - before))
        if os.listdir(work) != ["app"]:
            raise AssertionError("--help made %s in its working folder" % sorted(os.listdir(work)))
        print("ok: plain --help\n" + done.stdout)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as error:
        print("FAILED: %s" % error)
        sys.exit(1)

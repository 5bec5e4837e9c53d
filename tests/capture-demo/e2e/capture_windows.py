#!/usr/bin/env python3
"""The capture program's window as a user meets it, in English and in German.

Usage: capture_windows.py --program EXE --artifacts DIR   (on a virtual X display of its own)

In each language, in an application folder of its own (its workgroup made by a first start) and
with no scanner at all: the bars' captions and the index grid's column headings are in that
language; a scan says in its message box why the scanner could not be started; the Save layout
dialog shows its title and its name box whole; the Index bar hidden from the Layout menu leaves no
empty block behind, neither then, nor after a saved layout with the bar is restored and hidden
again, nor at the next start. Screenshots of each step are kept.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "platform", "ui", "tests", "e2e"))
from drive import run, start_window_manager, wait_for  # noqa: E402
from capture import Capture  # noqa: E402
from capture_refusals import first_start  # noqa: E402

LANGUAGES = {
    "en-us": {
        "title": "Capture demonstration",
        "batch_menu": "alt+b", "new_batch": "n", "scan": "s",
        "layout_menu": "alt+l", "index_bar": "i", "save_layout": "s", "exit": ["alt+b", "x"],
        "not_started": "The scanner could not be started: no scanner was found.",
        "save_title": "Save screen layout",
        "captions": "Batch|Index|Preview|Pages|Image", "heads": "Field|Value",
    },
    "de-de": {
        "title": "Erfassungsdemonstration",
        "batch_menu": "alt+s", "new_batch": "n", "scan": "s",
        "layout_menu": "alt+l", "index_bar": "i", "save_layout": "s", "exit": ["alt+s", "b"],
        "not_started": "Der Scanner konnte nicht gestartet werden: Es wurde kein Scanner gefunden.",
        "save_title": "Bildschirmlayout speichern",
        "captions": "Stapel|Index|Vorschau|Seiten|Bild", "heads": "Feld|Wert",
    },
}


def command(program, menu, item, done, what):
    """Picks the item of the menu by its keys until `done` says it took effect: on a loaded machine
    the item's key can come before the menu is up."""
    for attempt in range(3):
        program.keys(menu)
        time.sleep(0.3)
        program.keys(*(item if isinstance(item, list) else [item]))
        try:
            return wait_for(what, done, timeout=5)
        except AssertionError:
            program.keys("Escape", "Escape")
    return wait_for(what, done, timeout=1)


def rect(text):
    left, top, right, bottom = (int(v) for v in text.split(","))
    return left, top, right, bottom


def dark_share(box, path):
    """The share of the pixels in the box on the screen darker than middle grey: the frame's empty
    centre is dark grey, the bars are light. The box's picture is written to `path`."""
    left, top, right, bottom = box
    run("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (right - left, bottom - top, left, top), path)
    return float(run("convert", path, "-colorspace", "Gray", "-threshold", "50%", "-format", "%[fx:1-mean]", "info:"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    os.makedirs(args.artifacts, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="capture-windows-")
    # No scanner: SANE with no backend at all.
    sane = os.path.join(scratch, "sane")
    os.makedirs(sane)
    open(os.path.join(sane, "dll.conf"), "w").close()
    env = dict(os.environ, SANE_CONFIG_DIR=sane)
    manager = start_window_manager("openbox")
    program = None

    def shot(name):
        run("import", "-window", "root", os.path.join(args.artifacts, "capture-%s.png" % name))

    try:
        for language, words in LANGUAGES.items():
            app = os.path.join(scratch, language)
            os.makedirs(app)
            first_start(args.program, app)

            def start():
                started = Capture(args.program, app, env=env, language=language)
                started.logon("anna", "anna1")
                started.focus("the main window", lambda title: title.startswith(words["title"]))
                return started

            def index_bar_gone(step):
                """The Index bar is hidden and its place is taken by what lies beside it, not left
                as a dark block."""
                program.expect("bar.Index.visible", "0")
                frame = rect(program.state()["frame.client.rect"])
                dark = dark_share((where[0], max(where[1], frame[1]), where[2], min(where[3], frame[3])),
                                     os.path.join(scratch, "block.png"))
                shot("index-hidden-%s-%s" % (step, language))
                if dark > 0.5:
                    raise AssertionError("%s: where the Index bar was, %d%% of the pixels are dark" %
                                         (step, round(dark * 100)))

            program = start()
            # The bars' captions and the grid's headings in the language chosen.
            program.expect_all(("bars.captions", words["captions"]), ("grid.heads", words["heads"]))
            shot("captions-%s" % language)
            # A scan with no scanner says why it did not start.
            command(program, words["batch_menu"], words["new_batch"], lambda: program.state().get("batch"), "a batch")
            program.keys(words["batch_menu"], words["scan"])
            program.focus("the scan's message box", lambda title: title == words["title"])
            message = program.state().get("scan.message", "")
            if message != words["not_started"]:
                raise AssertionError("the scanner's message is %r" % message)
            shot("scanner-not-started-%s" % language)
            program.keys("Return")
            program.focus("the main window", lambda title: title.startswith(words["title"]))

            # Save layout: title and name box whole; the layout saved with the Index bar shown.
            program.keys(words["layout_menu"], words["save_layout"])
            program.focus("the Save layout dialog", lambda title: title == words["save_title"])
            state = program.state()
            box = rect(state["layoutdialog.name.rect"])
            dialog = rect(state["layoutdialog.rect"])
            shot("save-layout-%s" % language)
            if box[2] - box[0] < 180:
                raise AssertionError("the name box is %d pixels wide" % (box[2] - box[0]))
            # The window manager's title bar keeps about 70 pixels for its icon and buttons.
            if int(state["layoutdialog.title.width"]) > dialog[2] - dialog[0] - 100:
                raise AssertionError("the title (%s pixels) does not fit the dialog of %d pixels beside its buttons" %
                                     (state["layoutdialog.title.width"], dialog[2] - dialog[0]))
            program.type("Wide")
            program.keys("Return")
            program.focus("the main window", lambda title: title.startswith(words["title"]))
            program.expect("layouts", "Wide")

            where = rect(program.state()["bar.Index.rect"])
            command(program, words["layout_menu"], words["index_bar"],
                    lambda: program.state().get("bar.Index.visible") == "0", "the Index bar hidden")
            index_bar_gone("hidden")
            # The layout saved with the bar restores it; hidden again, it leaves no block either.
            command(program, words["layout_menu"], ["Up", "Return"],
                    lambda: program.state().get("bar.Index.visible") == "1", "the saved layout")
            command(program, words["layout_menu"], words["index_bar"],
                    lambda: program.state().get("bar.Index.visible") == "0", "the Index bar hidden")
            index_bar_gone("restored")
            program.keys(*words["exit"])
            program.proc.wait(20)
            program.close()

            program = start()
            index_bar_gone("next-start")
            program.keys(*words["exit"])
            program.proc.wait(20)
            if program.proc.returncode != 0:
                raise AssertionError("the program ended with %d" % program.proc.returncode)
            program.close()
            program = None
        print("all steps passed")
        return 0
    except (AssertionError, subprocess.TimeoutExpired) as e:
        print("FAIL: %s" % e)
        shot("windows-failed")
        return 1
    finally:
        if program:
            program.close()
        manager.terminate()
        manager.wait(10)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

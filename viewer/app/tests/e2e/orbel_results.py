#!/usr/bin/env python3
"""The results list of a long batch and the dialogs in front of the document, used as a user would,
on an X display under openbox.

Usage: orbel_results.py --program EXE --batchgen EXE --artifacts DIR

A published batch of 3000 lines is made (tools/batchgen) and every document of it listed. The list
is taken to its end and sorted by the document number twice: the rows drawn must be the rows the
list holds (the list against itself after the window was minimised and shown again, which draws
every row anew), and a double click on the last row drawn opens the document with the lowest
number. With that document open, Page Down in the list moves the list's selection and leaves the
page the browser shows. In "Go to document" a batch is picked from the drop-down list and a click
into the number field takes the typed digits: that document opens. Screenshots are kept.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from orbel_session import Session, crop, differing_pixels, geometry, run, wait_for, window_picture  # noqa: E402

LINES = 3000


def make_batch(batchgen, folder):
    """The first batch of a large set (four batches of LINES lines) and a profile that opens it."""
    subprocess.run([batchgen, "--set", "large", "--documents", str(4 * LINES), "--out", folder, "--seed", "7"],
                   check=True, stdout=subprocess.DEVNULL)
    database = os.path.join(folder, "Large1", "DOC_CD", "Database")
    profile = os.path.join(folder, "results.dps")
    with open(profile, "w", newline="") as f:
        f.write("[Orbel]\r\nRoot = %s/\r\nIndex = %s\r\nIndexHdr = %s\r\n"
                % (os.path.join(folder, "Large1"), os.path.join(database, "index.dat"), os.path.join(database, "indexhdr.dat")))
    return profile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--batchgen", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.artifacts, ignore_errors=True)
    samples = tempfile.mkdtemp(prefix="orbel-results-")
    session = Session(args.program, args.artifacts, prefix="results")
    shot, step, folder = session.shot, session.step, session.folder
    scratch = lambda name: os.path.join(folder, name)  # noqa: E731
    try:
        profile = make_batch(args.batchgen, samples)
        viewer = session.start(["-M:" + profile])
        key = lambda *keys: run("xdotool", "key", "--delay", "150", *keys)  # noqa: E731

        def document_in_title():
            found = re.search(r" - Document (\d+)", viewer.title())
            return found.group(1) if found else None

        results = None

        def list_everything():
            nonlocal results
            dialog = viewer.wait_window("New search")
            run("xdotool", "windowactivate", "--sync", dialog)
            key("Return")
            results = viewer.wait_window("Search results", timeout=60)
            run("xdotool", "windowactivate", "--sync", results)
            time.sleep(1)
            shot("01-listed")
        step("every document of the batch listed", list_everything)

        def list_picture(name):
            """The results window's list, header and rows, without the window's frame and menu bar."""
            _, _, width, height = geometry(results)
            whole = window_picture(results, scratch(name + "-whole.png"))
            return crop(whole, "%dx%d+0+40" % (width - 20, height - 80), scratch(name + ".png"))

        def header_click(x):
            rx, ry, _, _ = geometry(results)
            run("xdotool", "mousemove", "--sync", str(rx + x), str(ry + 30), "click", "1")
            time.sleep(1)

        def sorted_at_the_end():
            run("xdotool", "windowactivate", "--sync", results)
            key("End")
            time.sleep(1)
            header_click(150)  # the document number's title: ascending
            header_click(150)  # and again: descending
            shot("02-sorted-at-the-end")
            drawn = list_picture("drawn")
            run("xdotool", "windowminimize", "--sync", results)
            time.sleep(1)
            # The window manager minimises the main window with the results; both come back.
            run("xdotool", "windowactivate", "--sync", viewer.window)
            run("xdotool", "windowactivate", "--sync", results)
            time.sleep(1.5)
            shot("03-shown-again")
            again = list_picture("again")
            differing = differing_pixels(drawn, again)
            if differing:
                shutil.copy(drawn, os.path.join(args.artifacts, "results-drawn.png"))
                shutil.copy(again, os.path.join(args.artifacts, "results-held.png"))
                raise AssertionError("%d pixels of the list differ from the list drawn anew" % differing)
        step("after End and two sorts the rows drawn are the rows held", sorted_at_the_end)

        def open_last_row():
            _, _, width, height = geometry(results)
            rx, ry, _, _ = geometry(results)
            # The last row lies just above the horizontal scroll bar and the grip's strip.
            run("xdotool", "mousemove", "--sync", str(rx + 60), str(ry + height - 40),
                "click", "--repeat", "2", "--delay", "80", "1")
            wait_for("a document in the title", lambda: document_in_title(), timeout=20)
            time.sleep(1)
            shot("04-last-row-opened")
            if document_in_title() != "00000001":
                raise AssertionError("the last row drawn shows 00000001, but %r opened" % viewer.title())
        step("a double click on the last row drawn opens its document", open_last_row)

        def screen_shot(name):
            path = scratch(name + "-screen.png")
            run("import", "-window", "root", path)
            return path

        def page_down_in_the_list():
            # One page at a time in the browser (the view bar's seventh button), so that a turned
            # page shows.
            run("xdotool", "windowactivate", "--sync", viewer.window)
            mx, my, _, _ = geometry(viewer.window)
            run("xdotool", "mousemove", "--sync", str(mx + 19), str(my + 62 + 6 * 38 + 19), "click", "1")
            time.sleep(1)
            run("xdotool", "windowactivate", "--sync", results)
            time.sleep(1)
            key("Home")
            time.sleep(0.5)
            rx, _, _, _ = geometry(results)
            page = lambda name: crop(screen_shot(name), "%dx400+%d+%d" % (rx - mx - 50, mx + 40, my + 40), scratch(name + "-page.png"))  # noqa: E731
            before = page("before-page-down")
            drawn = list_picture("before-page-down-list")
            key("Next")
            time.sleep(1)
            shot("05-page-down")
            after = page("after-page-down")
            if differing_pixels(before, after):
                raise AssertionError("Page Down in the list turned the browser's page")
            if not differing_pixels(drawn, list_picture("after-page-down-list")):
                raise AssertionError("Page Down in the list did not move its selection")
        step("Page Down in the results list moves its selection and leaves the browser's page", page_down_in_the_list)

        def go_to(leave_the_field, number, name):
            """Go to document: the focus taken from the number field (by `leave_the_field`), then a
            click into the field and the number typed."""
            run("xdotool", "windowactivate", "--sync", viewer.window)
            key("ctrl+g")
            dialog = viewer.wait_window("Go to document")
            run("xdotool", "windowactivate", "--sync", dialog)
            time.sleep(0.5)
            dx, dy, _, _ = geometry(dialog)
            leave_the_field(dx, dy)
            # The number field (80, 25 in dialog units: 6 x 13 pixels per 4 x 8), below the batch's box.
            run("xdotool", "mousemove", "--sync", str(dx + 200), str(dy + 50), "click", "1")
            time.sleep(0.3)
            run("xdotool", "type", "--delay", "80", number.lstrip("0"))
            shot(name)
            key("Return")
            wait_for("document %s in the title" % number, lambda: document_in_title() == number, timeout=20)
            viewer.wait_gone("Go to document")

        def pick_a_batch(dx, dy):
            # The batch's drop-down (80, 7) opened and its first item picked.
            run("xdotool", "mousemove", "--sync", str(dx + 200), str(dy + 20), "click", "1")
            time.sleep(0.7)
            shot("06-batches-dropped")
            run("xdotool", "mousemove", "--sync", str(dx + 180), str(dy + 44), "click", "1")
            time.sleep(0.7)

        def shift_tab(dx, dy):
            key("shift+Tab")
            time.sleep(0.3)

        step("a click into the go-to dialog's number field after picking a batch takes typed digits",
             lambda: go_to(pick_a_batch, "00000017", "07-number-typed-after-a-pick"))
        step("and after Shift+Tab took the focus to the batch's box",
             lambda: go_to(shift_tab, "00000012", "08-number-typed-after-shift-tab"))
    except AssertionError as e:
        session.fail(e)
    finally:
        shutil.rmtree(samples, ignore_errors=True)
    return session.close()


if __name__ == "__main__":
    sys.exit(main())

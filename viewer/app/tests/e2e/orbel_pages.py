#!/usr/bin/env python3
"""Pages as they are on paper, with the real viewer on an X display (keys with xdotool).

Usage: orbel_pages.py --program EXE --profile FILE --artifacts DIR   (on a virtual X display of its own)

The sample set's manifest names a page faxed at 204 x 98 dpi, whose pixels are twice as tall as
wide. Its document is searched by its number and opened, the page is shown alone and whole, and on
screen it has the proportions of its paper (as its file's resolution says), not those of its
pixels, which would squash it to half its height.
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(__file__))
from browser_screen import white_box  # noqa: E402
from orbel_browse import Batch  # noqa: E402
from orbel_session import Session, geometry, run, wait_for, window_picture  # noqa: E402


def faxed_page(profile):
    """The manifest's page that came from elsewhere: (document number, page number, file name)."""
    with open(os.path.join(os.path.dirname(profile), "manifest.txt"), encoding="utf-8") as f:
        for line in f.read().splitlines():
            fields = line.split("\t")
            if fields[0] == "page":
                return fields[2], int(fields[3]), fields[4]
    raise SystemExit("the sample set has no page from elsewhere")


def paper_proportions(path):
    """Width over height of the page on paper, from its size in pixels and its resolution."""
    info = run("tiffinfo", path)
    size = re.search(r"Image Width: (\d+) Image Length: (\d+)", info)
    dpi = re.search(r"Resolution: ([\d.]+), ([\d.]+) pixels/inch", info)
    width, height = map(int, size.groups())
    x, y = map(float, dpi.groups())
    return (width / x) / (height / y), width / height


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--profile", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    number, page, name = faxed_page(args.profile)
    page_file = os.path.join(Batch(args.profile).root, "DOC_CD", "DATA", number[7], number[5:7],
                             "%s%03d.TIF" % (number[:5], page))
    on_paper, of_pixels = paper_proportions(page_file)
    if abs(on_paper - of_pixels) < 0.2:
        raise SystemExit("%s has square pixels: its proportions tell nothing" % name)
    session = Session(args.program, args.artifacts, prefix="pages")
    shot, step = session.shot, session.step
    try:
        viewer = session.start(["-M:" + args.profile])
        key = lambda *keys: run("xdotool", "key", "--delay", "120", *keys)  # noqa: E731

        def open_document():
            dialog = wait_for("the new-search dialog", lambda: viewer.window_named("New search"), timeout=20)
            run("xdotool", "windowactivate", "--sync", dialog)
            key("Tab")
            run("xdotool", "type", "--delay", "40", number)
            key("Return")
            results = wait_for("the search results", lambda: viewer.window_named("Search results"), timeout=20)
            run("xdotool", "windowactivate", "--sync", results)
            key("Home", "Return")
            wait_for("document %s in the title" % number, lambda: viewer.title().endswith(" - Document " + number),
                     timeout=20)
            run("xdotool", "windowactivate", "--sync", viewer.window)
        step("the faxed page's document opened by its number", open_document)

        # The browser below the tool bars and right of the view bar, as in the browsing run.
        _, _, width, height = geometry(viewer.window)
        image_area = (45, 106, width - 49, height - 110)
        whole = os.path.join(session.folder, "whole.png")
        last = []

        def shape():
            last[:] = white_box(window_picture(viewer.window, whole), image_area)
            return last

        def fax_alone_and_whole():
            # One page a screen, the faxed one, fitted whole.
            key("alt+v", "Right", "1")
            for _ in range(page - 1):
                before = shape()[:]
                key("Next")
                wait_for("the next page", lambda: shape() != before, timeout=10)
            key("alt+v", "Down", "Down", "Down", "Return")
            shot("01-fax-page")

        step("the faxed page alone and whole", fax_alone_and_whole)

        def proportions():
            def as_on_paper():
                x, y, w, h = shape()
                return abs(w / h - on_paper) < 0.03 and (h >= image_area[3] - 6 or w >= image_area[2] - 8)
            try:
                wait_for("the page as on paper", as_on_paper, timeout=10)
            except AssertionError:
                x, y, w, h = last
                raise AssertionError("the page is %dx%d on screen (%.3f), on paper it is %.3f, its pixels %.3f"
                                     % (w, h, w / h, on_paper, of_pixels))
        step("the faxed page has the proportions of its paper", proportions)
        step("quit", viewer.quit)
    except AssertionError as e:
        session.fail(e)
    finally:
        code = session.close()
    return code


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Pages the viewer cannot show in full, with the real viewer on an X display, in English and German.

Usage: orbel_notes.py --program EXE --profile FILE --damaged TIFF --artifacts DIR
       (on a virtual X display of its own)

In a copy of the sample batch the first document's first page is of a kind that is not decoded
(floating-point samples) and its second page is partly damaged (the TIFF file given); every page of
the second document is of that kind. In each language (the settings start the program in it, with
8 columns and 4 rows of cells): the second document saved as PDF makes no file, and the progress
dialog says why in the cells' words, with no line "the PDF file is being made" left above it, and its
Close button, at its bottom right, closes it; saved again, Return closes the ended dialog without
asking whether to stop; the first document's cells say why in lines that lie inside them.
Screenshots of the dialog, of the screen after Return and of the cells are kept.
"""
import argparse
import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from orbel_output import Batch  # noqa: E402
from orbel_session import Session, differing_pixels, geometry, run, wait_for, window_picture  # noqa: E402

WORDS = {
    "en-us": {"search": "New search", "results": "Search results", "save": "Save as PDF", "progress": "Progress"},
    "de-de": {"search": "Neue Suche", "results": "Suchergebnisse", "save": "Als PDF speichern", "progress": "Fortschritt"},
}
# The results list: the first row's middle below the client area's top, and the rows' pitch.
FIRST_ROW, ROW_PITCH = 48, 14


def write_float_page(path):
    """A grey TIFF page of 16 x 8 samples of 32-bit floating point, one strip."""
    width, height = 16, 8
    pixels = struct.pack("<%df" % (width * height), *([0.5] * (width * height)))
    tags = [(256, 3, width), (257, 3, height), (258, 3, 32), (259, 3, 1), (262, 3, 1), (273, 4, 0),
            (277, 3, 1), (278, 3, height), (279, 4, len(pixels)), (339, 3, 3)]
    ifd_size = 2 + 12 * len(tags) + 4
    data_offset = 8 + ifd_size
    entries = b""
    for tag, kind, value in tags:
        value = data_offset if tag == 273 else value
        packed = struct.pack("<HI", value, 0)[:4] if kind == 3 else struct.pack("<I", value)
        entries += struct.pack("<HHI", tag, kind, 1) + packed
    with open(path, "wb") as f:
        f.write(b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", len(tags)) + entries + b"\x00" * 4 + pixels)


def settings_file(folder, language):
    """The program's settings with the language and the 8 by 4 cells; the rest as the program kept it."""
    path = os.path.join(folder, "Workstation", "Sys", "SXS.dat")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    lines = []
    if os.path.exists(path):
        with open(path, encoding="utf-8-sig") as f:
            lines = [line for line in f.read().splitlines()
                     if line.split("=", 1)[0].strip() not in ("LanguageID", "ViewBrowserRows", "ViewBrowserCols")]
    if "[ScreenLayout]" not in lines:
        lines.append("[ScreenLayout]")
    at = lines.index("[ScreenLayout]") + 1
    lines[at:at] = ["LanguageID=%s" % language, "ViewBrowserRows=4", "ViewBrowserCols=8"]
    with open(path, "w", encoding="utf-8-sig") as f:
        f.write("\r\n".join(lines) + "\r\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--profile", required=True)
    parser.add_argument("--damaged", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    session = Session(args.program, args.artifacts, prefix="notes")
    step, folder = session.step, session.folder
    out = os.path.join(folder, "out")
    os.makedirs(out)
    batch = Batch(args.profile, folder)
    (first, first_pages, _), (second, _, _) = batch.documents[0], batch.documents[1]
    if first_pages < 2:
        raise SystemExit("the first document of the sample batch has fewer than two pages")
    pages = batch.pages(first)
    write_float_page(pages[0])
    with open(args.damaged, "rb") as source, open(pages[1], "wb") as target:
        target.write(source.read())
    for page in batch.pages(second):
        write_float_page(page)
    try:
        for language, words in WORDS.items():
            settings_file(folder, language)
            viewer = session.start(["-M:" + batch.profile])
            key = lambda *keys: run("xdotool", "key", "--delay", "120", *keys)  # noqa: E731

            def window(name, timeout=20):
                return wait_for("the window \"%s\"" % name, lambda: viewer.window_named(name), timeout=timeout)

            def open_row(row, number):
                if row == 1:
                    # The query of the start: OK with nothing typed finds every document.
                    run("xdotool", "windowactivate", "--sync", window(words["search"]))
                    key("Return")
                else:
                    # The results, minimised once a document opened, shown again.
                    run("xdotool", "windowactivate", "--sync", viewer.window)
                    key("F5")
                results = window(words["results"])
                run("xdotool", "windowactivate", "--sync", results)
                x, y, _, _ = geometry(results)
                run("xdotool", "mousemove", "--sync", str(x + 60), str(y + FIRST_ROW + ROW_PITCH * row),
                    "click", "--repeat", "2", "--delay", "80", "1")
                wait_for("document %s in the title" % number, lambda: number in viewer.title(), timeout=20)
                run("xdotool", "windowactivate", "--sync", viewer.window)
                time.sleep(1)

            def save_as_pdf(pdf, shot):
                """The progress dialog of saving the document on screen as `pdf`, once its end shows."""
                key("ctrl+s")
                run("xdotool", "windowactivate", "--sync", window(words["save"]))
                run("xdotool", "type", "--delay", "20", pdf)
                key("Return")
                progress = window(words["progress"])
                # The run's end replaces the progress line by the message and may grow the dialog: on a
                # busy machine that comes later than any fixed wait, so the picture is taken once the
                # dialog has looked the same for a second.
                before = os.path.join(out, "progress-before.png")

                def settled():
                    where = geometry(progress)
                    window_picture(progress, before)
                    time.sleep(1)
                    window_picture(progress, shot)
                    return geometry(progress) == where and differing_pixels(before, shot) == 0
                wait_for("the progress dialog to settle", settled, timeout=30)
                if not viewer.window_named(words["progress"]):
                    raise AssertionError("the progress dialog closed by itself: the run was taken as a success")
                if os.path.exists(pdf):
                    raise AssertionError("a PDF file of no page was made")
                return progress

            def pdf_of_unsupported_pages():
                open_row(1, second)
                pdf = os.path.join(out, "unsupported-%s.pdf" % language)
                progress = save_as_pdf(pdf, os.path.join(args.artifacts, "notes-save-as-pdf-unsupported-%s.png" % language))
                # Close, at the dialog's bottom right.
                x, y, width, height = geometry(progress)
                run("xdotool", "mousemove", "--sync", str(x + width - 45), str(y + height - 18), "click", "1")
                viewer.wait_gone(words["progress"])

            def return_in_the_ended_dialog():
                pdf = os.path.join(out, "unsupported-again-%s.pdf" % language)
                progress = save_as_pdf(pdf, os.path.join(out, "progress-again.png"))
                run("xdotool", "windowactivate", "--sync", progress)
                key("Return")
                # The ended work is not offered a stop: the dialog closes, and no question is left up.
                viewer.wait_gone(words["progress"], timeout=10)
                wait_for("the main window to have the keys",
                         lambda: run("xdotool", "getactivewindow").strip() == viewer.window, timeout=10)
                session.shot("after-return-%s" % language)
            step("%s: the PDF of a document of unsupported pages is not made, and the message says why" % language,
                 pdf_of_unsupported_pages)
            step("%s: Return closes the ended progress dialog and asks nothing" % language, return_in_the_ended_dialog)

            def cells_of_first_document():
                open_row(0, first)
                session.shot("cells-8x4-%s" % language)
            step("%s: the first document in 8 by 4 cells" % language, cells_of_first_document)
            step("%s: quit" % language, viewer.quit)
    except AssertionError as e:
        session.fail(e)
    finally:
        code = session.close()
    return code


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Uses the real viewer with the mouse, on an X display under openbox, as a new user would.

Usage: orbel_mouse.py --program EXE --profile FILE --queue SCRIPT --sink SMTP_SINK_PY --artifacts DIR

After the "-M:" search opens the first hit, the go-to dialog takes a typed document number and
shows that document. Then only the tool bars' buttons are used: a press shows the button pressed
and a release beside it runs nothing; the view bar turns documents and pages and sets every page
layout; the command bar turns a page by each rotation tool, shows the magnifier while the button
is held on a page, prints a page with the print tool (the sheet read back from the print server's
queue of the run, scripts/cups-queue.sh), e-mails one with the e-mail tool (the mail read back from
a local SMTP server) and asks for a new search. Last the about box opens from the Help menu: its
picture and its version, copyright, rights and trade-mark lines are on screen (the texts
themselves are the window tests'). Screenshots are kept.
"""
import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from browser_screen import BrowserArea, Picture  # noqa: E402
from orbel_browse import Batch  # noqa: E402
from orbel_mail import Sink, register_mail_program, tiff_pages  # noqa: E402
from orbel_output import Queue, check_sheets  # noqa: E402
from orbel_session import Session, crop, differing_pixels, geometry, run, wait_for, window_picture  # noqa: E402

# The bars' buttons in order (0: a separator, 20 pixels), as the program lays them out with its
# 32-pixel pictures: buttons of 39 x 38 pixels. The command bar lies along the top below the menu
# bar, the view bar down the left side below it; both begin after their gripper.
COMMAND_BAR = [1001, 0, 1008, 1009, 0, 4001, 4002, 4003, 0, 4004, 4005, 0, 4007, 4008]
VIEW_BAR = [3001, 3002, 3004, 3006, 3007, 3005, 2001, 2003, 2002, 2004, 2005, 2006]
BUTTON = (39, 38)
SEPARATOR = 20
COMMAND_BAR_FIRST = (5, 17)  # the first button's top-left corner in the main window
VIEW_BAR_FIRST = (0, 62)
LAYOUTS = {2001: (1, 1), 2002: (1, 2), 2003: (2, 1), 2004: (2, 2), 2005: (2, 4), 2006: (4, 8)}
TO = '"Doe, John <john@example.org>"'


def button_centre(command):
    """Where a button's centre lies in the main window."""
    for bar, (x, y), across in ((COMMAND_BAR, COMMAND_BAR_FIRST, True), (VIEW_BAR, VIEW_BAR_FIRST, False)):
        if command not in bar:
            continue
        for item in bar[:bar.index(command)]:
            step = (BUTTON[0] if item else SEPARATOR) if across else BUTTON[1]
            x, y = (x + step, y) if across else (x, y + step)
        return x + BUTTON[0] // 2, y + BUTTON[1] // 2
    raise ValueError("no button for %d" % command)


def dark_columns(picture, y, height, left, right):
    """How many columns of the strip hold a pixel darker than mid-grey: text in it."""
    return sum(1 for x in range(left, right) if any(sum(picture.at(x, row)) < 3 * 100 for row in range(y, y + height)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--profile", required=True)
    parser.add_argument("--queue", required=True)
    parser.add_argument("--sink", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.artifacts, ignore_errors=True)
    batch = Batch(args.profile)
    session = Session(args.program, args.artifacts, prefix="mouse")
    shot, step, folder, env = session.shot, session.step, session.folder, session.env
    scratch = lambda name: os.path.join(folder, name)  # noqa: E731
    work = scratch("work")
    os.makedirs(work)
    sink = Sink(args.sink, scratch("received"))
    register_mail_program(env["QV_REGISTRY_DIR"], sink.port)
    queue = Queue(args.queue, tempfile.mkdtemp(prefix="orbel-queue-"))
    if queue.ready:
        env["CUPS_SERVER"] = queue.socket
    else:
        print("no print server on this machine: the print tool is left out")
    try:
        viewer = session.start(["-M:" + args.profile])
        main_window = viewer.window
        key = lambda *keys: run("xdotool", "key", "--delay", "120", *keys)  # noqa: E731

        def window(name, timeout=20):
            return wait_for("the window \"%s\"" % name, lambda: viewer.window_named(name), timeout=timeout)

        def gone(name):
            wait_for("the window \"%s\" to close" % name, lambda: not viewer.window_named(name), timeout=30)

        def origin():
            x, y, _, _ = geometry(main_window)
            return x, y

        def to_main_window():
            run("xdotool", "windowactivate", "--sync", main_window)

        def point_at(x, y):
            ox, oy = origin()
            run("xdotool", "mousemove", "--sync", str(ox + x), str(oy + y))

        def click(command):
            to_main_window()
            point_at(*button_centre(command))
            run("xdotool", "click", "1")
            time.sleep(0.3)

        def document_in_title():
            return viewer.title().rsplit(" ", 1)[-1] if " - Document " in viewer.title() else None

        step("the pending search runs once and a result opens", lambda: viewer.open_first_hit(shot))
        # Another document than the one shown, with the most pages, so that there is something to turn.
        opened = document_in_title()
        target = max((d for d in batch.documents if d["number"] != opened), key=lambda d: d["pages"])

        def go_to_document():
            to_main_window()
            key("ctrl+g")
            window("Go to document")
            # The number field has the focus: the typed number goes there (without leading zeros).
            run("xdotool", "type", "--delay", "60", target["number"].lstrip("0"))
            shot("01-go-to")
            key("Return")
            try:
                wait_for("document %s in the title" % target["number"], lambda: document_in_title() == target["number"],
                         timeout=20)
            except AssertionError:
                raise AssertionError("%r in the title, not document %s (windows: %s)"
                                     % (viewer.title(), target["number"], viewer.windows()))
            gone("Go to document")
        step("the go-to dialog takes a typed number and shows that document", go_to_document)

        _, _, width, height = geometry(main_window)
        screen = BrowserArea(main_window, width, height, scratch)
        image_area, picture, page_picture, grid = screen.area, screen.picture, screen.page_picture, screen.grid
        page_shape, shape_is = screen.page_shape, screen.shape_is

        def button_picture(command, name):
            x, y = button_centre(command)
            return crop(picture(), "%dx%d+%d+%d" % (BUTTON[0] - 4, BUTTON[1] - 4, x - BUTTON[0] // 2 + 2,
                                                     y - BUTTON[1] // 2 + 2), scratch(name))

        def press_and_release_beside():
            to_main_window()
            shown = document_in_title()
            up = button_picture(3002, "button-up.png")
            point_at(*button_centre(3002))
            run("xdotool", "mousedown", "1")
            try:
                wait_for("the button drawn pressed", lambda: differing_pixels(up, button_picture(3002, "button-down.png")) > 20,
                         timeout=10)
                shutil.copy(scratch("button-down.png"), os.path.join(args.artifacts, "mouse-02-button-held.png"))
                point_at(image_area[0] + image_area[2] // 2, image_area[1] + image_area[3] // 2)
            finally:
                run("xdotool", "mouseup", "1")
            time.sleep(1.5)
            if document_in_title() != shown:
                raise AssertionError("a release beside the button went to document %s" % document_in_title())
            wait_for("the button drawn up again", lambda: differing_pixels(up, button_picture(3002, "button-up-again.png")) < 20,
                     timeout=10)
        step("a pressed button looks pressed and a release beside it runs nothing", press_and_release_beside)

        def documents_by_buttons():
            click(3002)
            wait_for("the next document in the title", lambda: document_in_title() not in (None, target["number"]),
                     timeout=20)
            shot("03-next-document")
            click(3001)
            wait_for("document %s again" % target["number"], lambda: document_in_title() == target["number"], timeout=20)
        step("the view bar's buttons turn to the next document and back", documents_by_buttons)

        def layouts_by_buttons():
            for command in (2002, 2003, 2004, 2005, 2006, 2001):
                click(command)
                cells = LAYOUTS[command]
                try:
                    wait_for("%d x %d cells" % cells, lambda: grid() == cells, timeout=10)
                except AssertionError:
                    raise AssertionError("button %d shows %s cells, not %s" % (command, grid(), cells))
                shot("04-layout-%d-%d" % cells)
        step("the view bar's layout buttons set every page layout", layouts_by_buttons)

        def pages_by_buttons():
            first = page_picture("page-first.png")
            for command, what, same in ((3007, "the next page", False), (3006, "the first page again", True),
                                        (3005, "the last page", False), (3004, "the first page again", True)):
                click(command)
                if same:
                    wait_for(what, lambda: differing_pixels(first, page_picture("page.png")) == 0, timeout=10)
                else:
                    wait_for(what, lambda: differing_pixels(first, page_picture("page.png")) > 5000, timeout=10)
                    shot("05-page-%d" % command)
        step("the view bar's buttons turn the pages", pages_by_buttons)

        portrait = lambda x, y, w, h: h > w  # noqa: E731
        landscape = lambda x, y, w, h: w > h  # noqa: E731

        def click_page():
            x, y, w, h = page_shape()
            point_at(image_area[0] + x + w // 2, image_area[1] + y + h // 2)
            run("xdotool", "click", "1")

        def rotations_by_buttons():
            upright = page_picture("upright.png")
            click(4001)
            click_page()
            shape_is("turned a quarter", landscape)
            shot("07-rotated-90")
            click(4003)
            click_page()
            shape_is("upright again", portrait)
            wait_for("the page as it was", lambda: differing_pixels(upright, page_picture("page.png")) < 50, timeout=10)
            click(4002)
            click_page()
            wait_for("the page upside down", lambda: differing_pixels(upright, page_picture("page.png")) > 5000, timeout=10)
            shot("07-rotated-180")
            click_page()
            wait_for("the page as it was", lambda: differing_pixels(upright, page_picture("page.png")) < 50, timeout=10)
        step("the rotation buttons turn a page clicked on", rotations_by_buttons)

        def magnifier_by_button():
            click(4005)
            x, y, w, h = page_shape()
            at = (image_area[0] + x + w // 2, image_area[1] + y + h // 3)
            ox, oy = origin()
            lens = "300x200+%d+%d" % (ox + at[0] - 150, oy + at[1] - 100)
            run("import", "-window", "root", scratch("screen.png"))
            before = crop(scratch("screen.png"), lens, scratch("lens-before.png"))

            def lens_now(name):
                run("import", "-window", "root", scratch("screen.png"))
                return crop(scratch("screen.png"), lens, scratch(name))
            point_at(*at)
            run("xdotool", "mousedown", "1")
            try:
                wait_for("the lens", lambda: differing_pixels(before, lens_now("lens.png")) > 5000, timeout=10)
                shot("08-magnifier")
            finally:
                run("xdotool", "mouseup", "1")
            wait_for("the lens gone", lambda: differing_pixels(before, lens_now("lens-after.png")) < 50, timeout=10)
        step("the magnifier button shows the lens while a page is pressed", magnifier_by_button)

        page_file = os.path.join(batch.root, "DOC_CD", "DATA", target["number"][7], target["number"][5:7],
                                 target["number"][:5] + "001.TIF")

        def print_tool():
            before = len(queue.jobs())
            click(1008)
            click_page()
            run("xdotool", "windowactivate", "--sync", window("Print"))
            shot("09-print-tool")
            key("Return")
            job = queue.next_job(before)
            gone("Printing")
            check_sheets(job, [page_file], 1, 1, work, args.artifacts, "mouse-print-tool")
        if queue.ready:
            step("the print tool prints the page clicked on", print_tool)

        def email_tool():
            click(1009)
            click_page()
            run("xdotool", "windowactivate", "--sync", window("E-mail"))
            # The mail program list has the focus; the subject and its set-up button follow, then To.
            key("Tab", "Tab", "Tab")
            run("xdotool", "type", "--delay", "20", TO)
            shot("10-email-tool")
            key("Return")
            wait_for("the mail at the server", sink.mails, timeout=60)
            gone("E-mail")
            mail = sink.mails()[0]
            attachments = os.listdir(os.path.join(sink.folder, mail, "attachments"))
            if len(attachments) != 1:
                raise AssertionError("attachments %r, not the one page" % attachments)
            shutil.copy(os.path.join(sink.folder, mail, "attachments", attachments[0]),
                        os.path.join(args.artifacts, "mouse-email-tool.tif"))
            pages = tiff_pages(os.path.join(sink.folder, mail, "attachments", attachments[0]))
            if pages != tiff_pages(page_file)[:1]:
                raise AssertionError("the mail holds pages %r, not the first page %r" % (pages, tiff_pages(page_file)[:1]))
        step("the e-mail tool sends the page clicked on", email_tool)

        # A new search closes the document on screen: it comes after the tools used on a page.
        def search_by_button():
            click(1001)
            dialog = window("New search")
            shot("06-search")
            run("xdotool", "windowactivate", "--sync", dialog)
            key("Escape")
            gone("New search")
        step("the search button asks for a query", search_by_button)

        def about_box():
            to_main_window()
            key("alt+h", "a")
            box = window("About Seek and Show")
            time.sleep(0.5)
            path = os.path.join(args.artifacts, "mouse-11-about-box.png")
            window_picture(box, path)
            shot("11-about")
            p = Picture(path)
            # The picture: a blue sky over the whole box, white only at its foot.
            r, g, b = p.at(p.width - 20, 20)
            if not (b > r + 10 and b > 200):
                raise AssertionError("no picture behind the box: (%d, %d, %d) at its top right" % (r, g, b))
            # The text lines right of the picture's icon: version, then copyright, rights and trade mark.
            unit_x, unit_y = p.width / 300, p.height / 176
            for name, top in (("version", 40), ("copyright", 110), ("rights", 122), ("trade mark", 134)):
                y = int(top * unit_y)
                if dark_columns(p, y, int(10 * unit_y), int(60 * unit_x), int(290 * unit_x)) < 40:
                    raise AssertionError("no %s line on the box" % name)
            run("xdotool", "windowactivate", "--sync", box)
            key("Return")
            gone("About Seek and Show")
        step("Help > About shows the picture, the version and the three lines", about_box)
        step("quit", viewer.quit)
    except AssertionError as e:
        session.fail(e)
    finally:
        sink.stop()
        queue.stop()
        code = session.close()
    return code


if __name__ == "__main__":
    sys.exit(main())

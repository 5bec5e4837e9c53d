"""The page views of the demonstration capture program, driven with keys and clicks (capture.py calls
these steps).

pages_and_regions: a page chosen by its thumbnail is chosen in the tree too. Five TIFF pages (and a
text file and a page of floating-point samples, which are refused with a message that says why of
each) are imported at the end of document 1, after the pages
it holds; the chosen page stays chosen, and the image information shows its tags; the thumbnails
scroll to the last page. Page 2 is dragged in the tree onto document 2, where it is chosen: on
disk document 1's later pages close up, document 2 gains page 1, and every file of every image is
there as often as before, by its SHA-256 (the imported pages once each; scanned pages of the
same picture are alike). A region is drawn on a thumbnail with the mouse:
the index preview shows that region of that page, framed in red, in the middle of its window; a
drag inside the region moves it, and the preview follows. The page's remarks are keyed in the text
editor and stored. The thumbnails of the imported fax pages are stored grey, with the ink share of
their pages, not as scattered black dots.

refused_drop: with document 2's page chosen, a page of document 1 dragged onto another page of
document 1 is refused with a message; the tree stays on the chosen page, as the thumbnails, the
preview, the image information and the index grid do, nothing moves on disk, and a value keyed
into the grid then lands in document 2's index file, not in document 1's.

after_restart: the next start shows the moved pages as they were left; the page goes back in a drag
made while the program is busy (stopped), which it finds waiting as one move and the release, and
is chosen in its new place.
"""
import collections
import hashlib
import os
import shutil
import signal
import struct
import subprocess

from drive import run, wait_for

DATA = os.path.join(os.path.dirname(__file__), "..", "..", "data", "tiff")
# Four fax pages and a colour one: one more than the thumbnails show at a time.
PAGES = ("CCITT_1.TIF", "CCITT_2.TIF", "CCITT_3.TIF", "CCITT_4.TIF", "zackthecat.tif")


def write_float_page(path, width=4, height=4):
    """A grey TIFF page of 32-bit floating-point samples, a kind of page that is not decoded."""
    data = struct.pack("<%df" % (width * height), *([0.5] * (width * height)))
    entries = ((256, 3, width), (257, 3, height), (258, 3, 32), (259, 3, 1), (262, 3, 1), (273, 4, None),
               (277, 3, 1), (278, 3, height), (279, 4, len(data)), (339, 3, 3))
    data_at = 8 + 2 + 12 * len(entries) + 4
    out = b"II*\0" + struct.pack("<IH", 8, len(entries))
    for tag, kind, value in entries:
        value = data_at if value is None else value
        out += struct.pack("<HHI", tag, kind, 1) + struct.pack("<HH" if kind == 3 else "<I", *((value, 0) if kind == 3 else (value,)))
    with open(path, "wb") as f:
        f.write(out + struct.pack("<I", 0) + data)

# The thumbnail a region is marked on (page 3 of document 1 once page 2 has gone to document 2).
MARKED = 2


def store_files(batch_dir):
    """{(document, page): {file name: sha256}} of the batch's page folders."""
    found = {}
    for document in sorted(os.listdir(batch_dir)):
        doc_dir = os.path.join(batch_dir, document)
        if not os.path.isdir(doc_dir):
            continue
        for page in sorted(os.listdir(doc_dir)):
            page_dir = os.path.join(doc_dir, page)
            if not os.path.isdir(page_dir):
                continue
            files = {}
            for name in sorted(os.listdir(page_dir)):
                with open(os.path.join(page_dir, name), "rb") as f:
                    files[name] = hashlib.sha256(f.read()).hexdigest()
            found[(document, page)] = files
    return found


def pages_of(files, document):
    return sorted(page for doc, page in files if doc == document)


def digests(files):
    return collections.Counter(digest for page in files.values() for digest in page.values())


def page_names(count):
    return ["%08d" % n for n in range(1, count + 1)]


def check_moved(before, after, counts, moves):
    """After a drag in the tree: the documents hold pages 1 to n densely (counts: document -> n),
    every file of the batch is there as often as before, and each page listed in moves
    (now -> was) holds exactly the files the page it was held."""
    for document, count in counts.items():
        if pages_of(after, document) != page_names(count):
            raise AssertionError("document %s holds pages %s" % (document, pages_of(after, document)))
    if digests(after) != digests(before):
        raise AssertionError("the files of the pages changed in the drag: %s, was %s" % (after, before))
    for now, was in moves.items():
        if after[now] != before[was]:
            raise AssertionError("page %s/%s does not hold what %s/%s held" % (now + was))


def ink_and_colours(path):
    """The picture's ink share (1 white .. 0 black, inverted) and its count of colours, read with
    ImageMagick from the file's content."""
    out = subprocess.run(["convert", path + "[0]", "-colorspace", "Gray", "-format", "%[fx:mean] %k", "info:"],
                         capture_output=True, text=True, check=True).stdout.split()
    return 1 - float(out[0]), int(out[1])


def check_grey_thumbnails(batch_dir, document, pages):
    """Each page's stored thumbnail is grey (many levels) with the ink share of its black-and-white
    page, within a point of it: strokes averaged, not sampled."""
    for page in pages:
        folder = os.path.join(batch_dir, document, page)
        page_ink, page_colours = ink_and_colours(os.path.join(folder, "00000001.tif"))
        thumb_ink, thumb_colours = ink_and_colours(os.path.join(folder, "00000001.thumb"))
        if page_colours != 2:
            raise AssertionError("page %s is not black and white (%d colours)" % (page, page_colours))
        if thumb_colours < 16:
            raise AssertionError("the thumbnail of page %s has %d colours, not greys" % (page, thumb_colours))
        if abs(thumb_ink - page_ink) > 0.01:
            raise AssertionError("the thumbnail of page %s has %.3f ink, its page %.3f" % (page, thumb_ink, page_ink))


def index_texts(batch_dir, document):
    """The bytes of the document's index files on disk, joined."""
    folder = os.path.join(batch_dir, document)
    data = b""
    for name in sorted(os.listdir(folder)):
        if name.startswith("document.") and name.endswith(".index"):
            with open(os.path.join(folder, name), "rb") as f:
                data += f.read()
    return data


def holds_text(data, text):
    return text.encode("utf-8") in data or text.encode("utf-16-le") in data


def rect(text):
    return tuple(map(int, text.split(",")))


def centre(r):
    return (r[0] + r[2]) // 2, (r[1] + r[3]) // 2


def pixel_rows(png, left, top, width, height):
    """The pixels of the rectangle as (r, g, b) tuples, row by row, read with ImageMagick."""
    out = subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (width, height, left, top), "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    pixels = []
    for line in out.splitlines()[1:]:
        colour = line.split("(", 1)[1].split(")", 1)[0]
        pixels.append(tuple(int(float(v)) for v in colour.split(",")[:3]))
    return pixels


def red(p):
    return p[0] > 200 and p[1] < 60 and p[2] < 60


def drag(start, end, steps=12, busy=None):
    """Presses the left button at start, moves to end in small steps and lets go there. With busy
    (a process), the process is stopped from the press to the release: like a busy program, it
    then finds the whole drag waiting, its moves taken as one."""
    run("xdotool", "mousemove", "--sync", str(start[0]), str(start[1]))
    if busy:
        os.kill(busy.pid, signal.SIGSTOP)
    try:
        run("xdotool", "mousedown", "1")
        try:
            for i in range(1, steps + 1):
                x = start[0] + (end[0] - start[0]) * i // steps
                y = start[1] + (end[1] - start[1]) * i // steps
                run("xdotool", "mousemove", "--sync", str(x), str(y))
        finally:
            run("xdotool", "mouseup", "1")
    finally:
        if busy:
            os.kill(busy.pid, signal.SIGCONT)


def expect_region(program, expected, tolerance):
    """The preview's region (ten-thousandths of the page) is the expected one within tolerance."""
    seen = {}

    def close():
        value = program.state().get("preview.region", "")
        seen["region"] = value
        if not value:
            return False
        return all(abs(a - b) <= tolerance for a, b in zip(rect(value), expected))
    try:
        wait_for("the preview's region", close)
    except AssertionError:
        raise AssertionError("the preview's region is %s, expected about %s" % (seen.get("region"), expected))


def band_region(state, index, start, end):
    """The region a band from start to end on the thumbnail draws, in ten-thousandths of the page."""
    left, top, right, bottom = rect(state["thumbs.%d.picture" % index])

    def x(at):
        return round((at - left) * 10000 / (right - left))

    def y(at):
        return round((at - top) * 10000 / (bottom - top))
    return x(min(start[0], end[0])), y(min(start[1], end[1])), x(max(start[0], end[0])), y(max(start[1], end[1]))


def thumb_region(state, index):
    """The thumbnail's region in ten-thousandths of its picture."""
    width, height = map(int, state["thumbs.%d.size" % index].split(","))
    left, top, right, bottom = rect(state["thumbs.%d.region" % index])
    return (left * 10000 // width, top * 10000 // height, right * 10000 // width, bottom * 10000 // height)


def wait_marked_region(program, how, after, fits):
    """Waits until the marked thumbnail's region (in its pixels) fits, then checks that the preview
    shows exactly that region; a region that never fits is named with what was done (after)."""

    def region():
        return program.state().get("thumbs.%d.region" % MARKED, "")
    try:
        wait_for("the region " + how, lambda: (now := region()) and fits(rect(now)))
    except AssertionError:
        raise AssertionError("the region is %s after %s" % (region(), after))
    expect_region(program, thumb_region(program.state(), MARKED), 0)


def check_frame(program, screenshot):
    """The preview frames the region in red, in the middle of its window (the region lies inside
    the page, so the view centres it)."""
    state = program.state()
    frame = rect(state["preview.frame"])
    window = rect(state["preview.rect"])
    if abs(centre(frame)[0] - centre(window)[0]) > 3 or abs(centre(frame)[1] - centre(window)[1]) > 3:
        raise AssertionError("the region's frame %s is not in the middle of the preview %s" % (frame, window))
    # Each edge of the frame is drawn 2 pixels wide; look along its middle half.
    left, top, right, bottom = frame
    width, height = right - left, bottom - top
    edges = {"top": (left + width // 4, top, width // 2, 1), "bottom": (left + width // 4, bottom - 1, width // 2, 1),
             "left": (left, top + height // 4, 1, height // 2), "right": (right - 1, top + height // 4, 1, height // 2)}
    for name, (x, y, w, h) in edges.items():
        pixels = pixel_rows(screenshot, x, y, w, h)
        if sum(map(red, pixels)) < len(pixels) * 0.9:
            raise AssertionError("the %s edge of the region's frame is not red on the screen" % name)


def pages_and_regions(program, appdir, store_root, shot, artifacts):
    state = program.state()
    if state.get("tree.selected") != "1":
        raise AssertionError("document 1 is not the chosen one")
    batch_dir = os.path.join(store_root, state["batch"])
    held = len(pages_of(store_files(batch_dir), "00000001"))
    total = held + len(PAGES)
    # A click on the second thumbnail chooses page 2 in the thumbnails and in the tree alike.
    program.click("%d,%d" % centre(rect(state["thumbs.1.picture"])))
    program.expect_all(("page", "2"), ("thumbs.selected", "1"), ("tree.selected", "1"), ("tree.page", "2"))
    # The pages to import, and a file that is not an image.
    folder = os.path.join(appdir, "Import")
    os.makedirs(folder, exist_ok=True)
    for name in PAGES:
        shutil.copy(os.path.join(DATA, name), folder)
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write("not a page\n")
    write_float_page(os.path.join(folder, "float.tif"))
    program.keys("alt+b", "i")
    program.focus("the refusal of notes.txt", lambda title: title == "Warning")
    program.expect("import.refused", "float.tif: a kind of page that is not supported|"
                   "notes.txt: the file is damaged or is not an image")
    shot("06-import-refused")
    program.keys("Return")
    program.main_window()
    program.expect("thumbs.count", str(total))
    state = program.state()
    for page in page_names(total):
        if "tree.00000001." + page not in state:
            raise AssertionError("page %s of document 1 is not in the tree" % page)
    imported = store_files(batch_dir)
    if pages_of(imported, "00000001") != page_names(total):
        raise AssertionError("document 1 holds %s after the import" % pages_of(imported, "00000001"))
    if "notes" in str(os.listdir(os.path.join(batch_dir, "00000001"))):
        raise AssertionError("the text file went into the store")
    # The fax pages (all but the last, a colour one) have grey thumbnails.
    check_grey_thumbnails(batch_dir, "00000001", page_names(total)[held:held + len(PAGES) - 1])
    # The page chosen before stays the chosen one, in the tree too; the image information shows
    # its tags.
    program.expect_all(("page", "2"), ("thumbs.selected", "1"), ("thumbs.first", "0"), ("tree.page", "2"))
    wait_for("the image information", lambda: int(program.state().get("info.tags", "0")) > 0)
    # A click on the third thumbnail chooses page 3.
    program.click("%d,%d" % centre(rect(program.state()["thumbs.2.picture"])))
    program.expect_all(("page", "3"), ("thumbs.selected", "2"), ("tree.page", "3"))
    state = program.state()
    if not state["info.file"].endswith("/00000001/00000003/00000001.tif"):
        raise AssertionError("the image information shows %r, not page 3" % state["info.file"])
    if "thumbs.4.picture" in state:
        raise AssertionError("the fifth page shows before the thumbnails scroll")
    shot("07-imported")
    # The scroll bar's right arrow, clicked until the last page, the colour one, comes into view.
    left, top, right, bottom = rect(state["thumbs.rect"])
    last = total - 1
    for first in range(1, total - 3):
        program.click("%d,%d" % (right - 6, bottom - 6))
        program.expect("thumbs.first", str(first))
    wait_for("the last thumbnail", lambda: "thumbs.%d.picture" % last in program.state())
    program.click("%d,%d" % centre(rect(program.state()["thumbs.%d.picture" % last])))
    program.expect_all(("page", str(total)), ("thumbs.selected", str(last)), ("info.ImageWidth", "234"),
                       ("tree.page", str(total)))
    shot("07b-scrolled")

    # Page 2 dragged onto document 2 in the tree: the store on disk follows.
    state = program.state()
    before = store_files(batch_dir)
    if pages_of(before, "00000002"):
        raise AssertionError("document 2 holds pages before the drag")
    drag(rect(state["tree.00000001.00000002"]), rect(state["tree.00000002"]))
    wait_for("page 1 of document 2 in the tree", lambda: "tree.00000002.00000001" in program.state())
    # The moved page is the chosen one.
    program.expect_all(("tree.selected", "2"), ("tree.page", "1"), ("page", "1"), ("thumbs.count", "1"),
                       ("thumbs.selected", "0"))
    # Document 1's later pages close up behind the page that left.
    moves = {("00000002", "00000001"): ("00000001", "00000002"), ("00000001", "00000001"): ("00000001", "00000001")}
    moves.update({("00000001", "%08d" % n): ("00000001", "%08d" % (n + 1)) for n in range(2, total)})
    check_moved(before, store_files(batch_dir), {"00000001": total - 1, "00000002": 1}, moves)
    # The imported pages differ from every other page, so the drag's check finds each of them once.
    for page, name in zip(page_names(total)[held:], PAGES):
        files = imported[("00000001", page)]
        if [other for key, other in imported.items() if key[1] != page and other == files]:
            raise AssertionError("imported page %s (%s) is in the store twice" % (page, name))
    state = program.state()
    if "tree.00000001.%08d" % total in state:
        raise AssertionError("the tree still shows page %d in document 1" % total)
    shot("08-page-dragged")

    # Back to document 1; a region drawn on a page's thumbnail shows in the preview.
    program.click(program.state()["tree.00000001"])
    program.expect_all(("tree.selected", "1"), ("thumbs.count", str(total - 1)), ("thumbs.first", "0"))
    state = program.state()
    left, top, right, bottom = rect(state["thumbs.%d.picture" % MARKED])
    start = (left + (right - left) * 3 // 10, top + (bottom - top) * 3 // 10)
    end = (left + (right - left) * 7 // 10, top + (bottom - top) * 6 // 10)
    expected = band_region(state, MARKED, start, end)
    drag(start, end)
    program.expect_all(("page", str(MARKED + 1)), ("thumbs.selected", str(MARKED)))
    # The band is taken in the thumbnail's pixels: within two of them of the band on the screen
    # (each conversion between screen and picture rounds once), and exactly that region in the
    # preview.
    width, height = map(int, state["thumbs.%d.size" % MARKED].split(","))
    tolerance = 2 * 10000 // min(width, height) + 1
    expect_region(program, expected, tolerance)
    expect_region(program, thumb_region(program.state(), MARKED), 0)
    wait_for("the region's frame in the preview", lambda: program.state().get("preview.frame"))
    shot("09-region")
    check_frame(program, os.path.join(artifacts, "capture-09-region.png"))

    # A drag inside the region moves it by the drag (within a pixel of the thumbnail: the move is
    # converted once); the preview follows.
    before = rect(program.state()["thumbs.%d.region" % MARKED])
    dx, dy = (right - left) // 10, (bottom - top) // 10
    inside = ((start[0] + end[0]) // 2, (start[1] + end[1]) // 2)
    drag(inside, (inside[0] + dx, inside[1] + dy))
    shift = (dx * width / (right - left), dy * height / (bottom - top))

    wait_marked_region(program, "moved by the drag", "a move of %s from %s" % (shift, before),
                       lambda now: all(abs(a - b - shift[i % 2]) <= 1 for i, (a, b) in enumerate(zip(now, before))))

    # The bottom-right handle dragged further out takes the region's corner to where it is let go
    # (within two pixels of the thumbnail, as for the band); the top-left corner stays.
    state = program.state()
    before = rect(state["thumbs.%d.region" % MARKED])
    corner = (left + before[2] * (right - left) // width, top + before[3] * (bottom - top) // height)
    drop = (corner[0] + dx, corner[1] + dy)
    drag(corner, drop)
    wanted = ((drop[0] - left) * width / (right - left), (drop[1] - top) * height / (bottom - top))

    wait_marked_region(program, "grown by its handle", "its corner went from %s to about %s" % (before, wanted),
                       lambda now: now[:2] == before[:2] and all(abs(now[2 + i] - wanted[i]) <= 2 for i in (0, 1)))
    shot("10-region-moved")
    check_frame(program, os.path.join(artifacts, "capture-10-region-moved.png"))

    # The page's remarks, keyed in the text editor.
    program.keys("alt+b", "r")
    program.focus("the text editor", lambda title: title == "Text editor")
    program.type("Stamp checked")
    shot("11-remarks")
    program.keys("Tab", "Return")
    program.main_window()
    program.expect("remarks", "Stamp checked")


def after_restart(program, store_root, shot):
    """The next start: the pages are where the drag left them, with the remarks keyed. Then the
    page goes back, dropped onto page 1 of document 1: it lands right after it, the later pages
    make room, document 2 is left without pages, and no file is lost or doubled."""
    batch_dir = os.path.join(store_root, program.state()["batch"])
    total = len(pages_of(store_files(batch_dir), "00000001")) + 1
    program.click(program.state()["tree.00000002"])
    program.expect_all(("tree.selected", "2"), ("thumbs.count", "1"), ("page", "1"))
    program.click(program.state()["tree.00000001"])
    program.expect_all(("tree.selected", "1"), ("thumbs.count", str(total - 1)), ("page", "1"))
    program.click("%d,%d" % centre(rect(program.state()["thumbs.%d.picture" % MARKED])))
    program.expect_all(("page", str(MARKED + 1)), ("remarks", "Stamp checked"))
    # Both documents opened with the keyboard, then the drag back.
    for document in ("00000001", "00000002"):
        program.click(program.state()["tree." + document])
        program.keys("Right")
    wait_for("the pages of both documents", lambda: {"tree.00000001.00000001", "tree.00000002.00000001"} <=
             set(program.state()))
    state = program.state()
    before = store_files(batch_dir)
    drag(rect(state["tree.00000002.00000001"]), rect(state["tree.00000001.00000001"]), busy=program.proc)
    wait_for("page %d of document 1 in the tree" % total, lambda: "tree.00000001.%08d" % total in program.state())
    # The page that came back is the chosen one, in the tree and the thumbnails alike.
    program.expect_all(("tree.selected", "1"), ("tree.page", "2"), ("page", "2"), ("thumbs.selected", "1"))
    # Document 1's pages from 2 on make room for the page that came back.
    moves = {("00000001", "00000001"): ("00000001", "00000001"), ("00000001", "00000002"): ("00000002", "00000001")}
    moves.update({("00000001", "%08d" % (n + 1)): ("00000001", "%08d" % n) for n in range(2, total)})
    check_moved(before, store_files(batch_dir), {"00000001": total, "00000002": 0}, moves)
    shot("12-page-back")


# Keyed after a refused drop: a value only document 2 holds.
REFUSED_DROP_SENDER = "Kowalski Freight"


def refused_drop(program, store_root, shot):
    state = program.state()
    batch_dir = os.path.join(store_root, state["batch"])
    wait_for("pages of both documents in the tree",
             lambda: {"tree.00000001.00000002", "tree.00000002.00000001"} <= set(program.state()))
    program.click(program.state()["tree.00000002.00000001"])
    program.expect_all(("tree.selected", "2"), ("tree.page", "1"), ("page", "1"), ("thumbs.count", "1"))
    before = store_files(batch_dir)
    first_index = index_texts(batch_dir, "00000001")
    state = program.state()
    drag(rect(state["tree.00000001.00000001"]), rect(state["tree.00000001.00000002"]))
    program.focus("the refusal of the drop", lambda title: title == "Warning")
    shot("11b-drop-refused")
    program.keys("Return")
    program.main_window()
    # The tree shows what the views show: document 2's page.
    program.expect_all(("tree.selected", "2"), ("tree.page", "1"), ("page", "1"), ("thumbs.count", "1"),
                       ("thumbs.selected", "0"))
    if not program.state()["info.file"].endswith("/00000002/00000001/00000001.tif"):
        raise AssertionError("the image information shows %r after the refused drop" % program.state()["info.file"])
    if store_files(batch_dir) != before:
        raise AssertionError("the refused drop changed the pages on disk")
    program.key_value("Sender", REFUSED_DROP_SENDER)
    program.expect_all(("stored.Sender", REFUSED_DROP_SENDER), ("tree.selected", "2"))
    if not holds_text(index_texts(batch_dir, "00000002"), REFUSED_DROP_SENDER):
        raise AssertionError("document 2's index file on disk does not hold the value keyed")
    if index_texts(batch_dir, "00000001") != first_index:
        raise AssertionError("document 1's index file changed when a value was keyed for document 2")
    shot("11c-keyed-after-refused-drop")

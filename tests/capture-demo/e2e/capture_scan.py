"""The scanning steps of the capture program's run (capture.py calls them).

The program scans from SANE's test device, configured here: a folder of its own holding a dll.conf
that names only the test backend and a test.conf with the settings, which SANE_CONFIG_DIR points at
for the program and for scanimage alike. SANE reads test.conf when the program first scans, so a
start of the program scans with the settings written before its first scan.

Pages are A4 colour pages of the test picture at 150 dpi. Every page the store holds is compared,
pixel by pixel, with what scanimage gives for the same settings.
"""
import os
import struct
import subprocess
import tempfile
import time

from drive import read_pnm, wait_for

BASE = ["mode Color", "depth 8", "resolution 150", "geometry_max 297.0", "tl_x 0.0", "tl_y 0.0", "br_x 210.0",
        "br_y 297.0", 'test-picture "Color pattern"']
FLATBED = BASE + ['scan-source "Flatbed"']
# The feeder's ten pages, slowed down by the device to about a second each, so that a user can
# stop the batch while it runs (the program reads a page in larger pieces than scanimage).
FEEDER = BASE + ['scan-source "Automatic Document Feeder"', "read-delay true", "read-delay-duration 15000"]
# The device set to scan colour in three passes, a frame per colour: a mode the scanner does not
# take, so it refuses the scan.
REFUSED = BASE + ['scan-source "Flatbed"', "three-pass true"]
WIDTH, HEIGHT = 1240, 1753


class Sane:
    """The SANE configuration of the run."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="capture-sane-")
        with open(os.path.join(self.folder, "dll.conf"), "w") as f:
            f.write("test\n")
        os.environ["SANE_CONFIG_DIR"] = self.folder

    def use(self, settings):
        with open(os.path.join(self.folder, "test.conf"), "w") as f:
            f.write("\n".join(settings) + "\n")

    def reference(self):
        """scanimage's page for the settings: its rows of RGB samples, top row first."""
        out = subprocess.run(["scanimage", "-d", "test:0", "--format=pnm"], capture_output=True, timeout=60,
                             env=dict(os.environ, SANE_CONFIG_DIR=self.folder)).stdout
        width, height, pixels = read_pnm(out, b"P6", "scanimage's page")
        if (width, height) != (WIDTH, HEIGHT):
            raise AssertionError("scanimage gave a page of %d x %d" % (width, height))
        return pixels


def tiff_rgb(path):
    """The pixels of a stored page (one uncompressed strip image of 8-bit samples: grey, palette
    or RGB) as rows of RGB samples, with its size and resolution (dots per inch); every offset and
    count is checked against the file."""
    with open(path, "rb") as f:
        data = f.read()
    order = {b"II": "<", b"MM": ">"}.get(data[:2])
    if not order or struct.unpack(order + "H", data[2:4])[0] != 42:
        raise AssertionError("%s is no TIFF file" % path)

    def unpack(fmt, at):
        if at < 0 or at + struct.calcsize(order + fmt) > len(data):
            raise AssertionError("%s is cut short" % path)
        return struct.unpack_from(order + fmt, data, at)

    (ifd,) = unpack("I", 4)
    (count,) = unpack("H", ifd)
    tags = {}
    sizes = {1: 1, 3: 2, 4: 4, 5: 8}
    for i in range(count):
        tag, kind, n, value = unpack("HHII", ifd + 2 + 12 * i)
        if kind not in sizes:
            continue
        size = sizes[kind] * n
        at = ifd + 2 + 12 * i + 8 if size <= 4 else value
        tags[tag] = list(unpack("%d%s" % (n * (2 if kind == 5 else 1), {1: "B", 3: "H", 4: "I", 5: "I"}[kind]), at))
    width, height = tags[256][0], tags[257][0]
    unit = {2: 1.0, 3: 2.54}.get(tags.get(296, [2])[0], 0.0)
    dpi = tuple(round(r[0] / r[1] * unit) if r[1] else 0 for r in (tags.get(282, [0, 0]), tags.get(283, [0, 0])))
    bits, compression, photometric = tags.get(258, [1]), tags.get(259, [1])[0], tags[262][0]
    if compression != 1 or any(b != 8 for b in bits):
        raise AssertionError("%s: compression %d, %r bits" % (path, compression, bits))
    pixels = b"".join(data[o:o + c] for o, c in zip(tags[273], tags[279]) if o + c <= len(data))
    samples = tags.get(277, [1])[0]
    if len(pixels) < width * height * samples:
        raise AssertionError("%s holds %d bytes of %d" % (path, len(pixels), width * height * samples))
    pixels = pixels[:width * height * samples]
    if photometric == 2 and samples == 3:
        return pixels, (width, height), dpi
    if photometric == 3:
        colours = tags[320]
        third = len(colours) // 3
        table = [bytes((colours[i] >> 8, colours[third + i] >> 8, colours[2 * third + i] >> 8)) for i in range(256)]
    elif photometric in (0, 1):
        table = [bytes((v, v, v)) for v in (range(255, -1, -1) if photometric == 0 else range(256))]
    else:
        raise AssertionError("%s: photometric %d, %d samples" % (path, photometric, samples))
    return b"".join(table[v] for v in pixels), (width, height), dpi


def stored_pages(store, batch, document):
    """The page folders of the document in the store on disk, by name, each with its files."""
    folder = os.path.join(store, batch, "%08d" % document)
    pages = sorted(p for p in os.listdir(folder) if os.path.isdir(os.path.join(folder, p)))
    return [(p, sorted(os.listdir(os.path.join(folder, p)))) for p in pages], folder


def check_pages(store, batch, document, count, reference):
    """The document holds `count` pages, numbered densely from 1, each one image at 150 dpi whose
    pixels are scanimage's."""
    pages, folder = stored_pages(store, batch, document)
    names = [p for p, _ in pages]
    if names != ["%08d" % n for n in range(1, count + 1)]:
        raise AssertionError("document %d holds the pages %r, not %d" % (document, names, count))
    for page, files in pages:
        if [f for f in files if f.endswith(".tif")] != ["00000001.tif"]:
            raise AssertionError("page %s holds %r" % (page, files))
        for extra in ("00000001.thumb", "00000001.preview"):
            if extra not in files:
                raise AssertionError("page %s lacks its %s" % (page, extra))
        path = os.path.join(folder, page, "00000001.tif")
        pixels, size, dpi = tiff_rgb(path)
        if dpi != (150, 150):
            raise AssertionError("page %s is stored at %r dpi" % (page, dpi))
        if size != (WIDTH, HEIGHT) or pixels != reference:
            differ = sum(1 for a, b in zip(pixels, reference) if a != b)
            raise AssertionError("page %s (%dx%d) differs from scanimage's in %d samples" %
                                 (page, size[0], size[1], differ + abs(len(pixels) - len(reference))))
    print("document %d: %d pages, each equal to scanimage's" % (document, count))


def wait_idle(program):
    wait_for("the scan to end", lambda: program.state().get("scan.state") == "idle", timeout=120)
    return program.state()


def check_thumbnails(program, count):
    """The document's scanned pages are in sight in the thumbnail list as they arrive."""
    shown = program.state().get("thumbs.count")
    if shown != str(count):
        raise AssertionError("the thumbnail list shows %s pages of the scanned document, not %d" % (shown, count))


def scan_three_pages(program, sane, store, shot):
    """Three pages from the flatbed, one Scan each, into the document chosen in the tree."""
    reference = sane.reference()
    state = program.state()
    batch, document = state["batch"], int(state["tree.selected"])
    for n in range(1, 4):
        program.main_window()
        program.keys("alt+b", "s")
        state = wait_idle(program)
        if (state["scan.end"], state["scan.stored"], state["scan.failed"]) != ("ended", "1", "0"):
            raise AssertionError("scan %d: %r" % (n, {k: v for k, v in state.items() if k.startswith("scan.")}))
        if len(stored_pages(store, batch, document)[0]) != n:
            raise AssertionError("scan %d left %d pages" % (n, len(stored_pages(store, batch, document)[0])))
    shot("scan-01-three-pages")
    check_thumbnails(program, 3)
    check_pages(store, batch, document, 3, reference)


def refused_scan(program, store, shot):
    """A scan the device refuses ends without pages, and the program says why in a message box;
    the document keeps the pages it had."""
    state = program.state()
    batch, document = state["batch"], int(state["tree.selected"])
    before = len(stored_pages(store, batch, document)[0])
    program.main_window()
    program.keys("alt+b", "s")
    program.focus("the scan's message box", lambda title: title == "Capture demonstration")
    state = wait_idle(program)
    scan = {k: v for k, v in state.items() if k.startswith("scan.")}
    if (scan["scan.end"], scan["scan.delivered"]) != ("cancelled", "0"):
        raise AssertionError("the refused scan: %r" % scan)
    if "cannot scan with its settings" not in scan["scan.message"]:
        raise AssertionError("the message does not say why the scan ended: %r" % scan["scan.message"])
    shot("scan-00-refused")
    program.keys("Return")
    program.main_window()
    if len(stored_pages(store, batch, document)[0]) != before:
        raise AssertionError("the refused scan changed the pages of document %d" % document)


def stop_feeder_scan(program, sane, store, shot):
    """A batch from the feeder (ten pages) stopped by Escape once the second page is stored.

    The stop reaches the scanner after its second page (the program notes the pages delivered when
    it takes the Escape), while the feeder is taking in the third: that page is still delivered and
    stored, and no further one. So the document holds exactly three pages, each equal to
    scanimage's; the batch ends by its stop hook (not cancelled), the scanner is idle again and
    nothing arrives later."""
    reference = sane.reference()
    state = program.state()
    batch, document = state["batch"], int(state["tree.selected"])
    before = len(stored_pages(store, batch, document)[0])
    if before:
        raise AssertionError("document %d holds pages before the feeder scan" % document)
    program.main_window()
    started = time.monotonic()
    program.keys("alt+b", "s")
    wait_for("the second page", lambda: int(program.state().get("scan.stored", "0")) >= 2, timeout=60)
    program.keys("Escape")
    print("two feeder pages stored %.2f s after the scan command; Escape sent" % (time.monotonic() - started))
    shot("scan-02-feeder-stopping")
    state = wait_idle(program)
    scan = {k: v for k, v in state.items() if k.startswith("scan.")}
    if scan["scan.stopped.at"] != "2":
        raise AssertionError("the stop came after %s pages, not after the second: %r" % (scan["scan.stopped.at"], scan))
    expected = {"scan.end": "ended", "scan.delivered": "3", "scan.stored": "3", "scan.failed": "0"}
    if any(scan[k] != v for k, v in expected.items()):
        raise AssertionError("the stopped feeder batch: %r, expected %r" % (scan, expected))
    time.sleep(3)  # longer than a page takes: nothing comes after the end
    if wait_idle(program)["scan.delivered"] != "3":
        raise AssertionError("pages arrived after the batch ended")
    shot("scan-03-feeder-stopped")
    check_thumbnails(program, 3)
    check_pages(store, batch, document, 3, reference)
    return reference


def quit_during_feeder_scan(program, store, reference):
    """A further feeder batch into the same document, and Exit while it runs: the program stops
    the batch, stores every page delivered and ends without fault. The store holds the earlier
    pages and, numbered on after them, the new ones: at least those delivered before the Exit and
    at most what the feeder had left (seven of its ten pages), each equal to scanimage's."""
    state = program.state()
    batch, document = state["batch"], int(state["tree.selected"])
    before = len(stored_pages(store, batch, document)[0])
    program.main_window()
    program.keys("alt+b", "s")
    wait_for("a page", lambda: int(program.state().get("scan.stored", "0")) >= 1, timeout=60)
    delivered = int(program.state()["scan.delivered"])
    program.quit()
    count = len(stored_pages(store, batch, document)[0])
    if not before + delivered <= count <= 10:
        raise AssertionError("after Exit during the batch the document holds %d pages (%d before, %d delivered "
                             "when Exit was asked for)" % (count, before, delivered))
    check_pages(store, batch, document, count, reference)

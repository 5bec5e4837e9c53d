"""The document browser of the real viewer as the end-to-end runs see it on screen: the area of its
page cells in the main window, the page shown there, its shape, and the grid of cells.
"""
import re
import subprocess

from orbel_session import crop, run, wait_for, window_picture


class Picture:
    """A screenshot's pixels, for scanning lines."""

    def __init__(self, path):
        data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
        parts = data.split(maxsplit=4)
        self.width, self.height = int(parts[1]), int(parts[2])
        self.pixels = parts[4]

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])


def runs(colours, inside, least=12):
    """How many runs of at least `least` pixels satisfy `inside` along a line of colours."""
    count, length = 0, 0
    for colour in colours + [None]:
        if colour is not None and inside(colour):
            length += 1
            continue
        count += length >= least
        length = 0
    return count


def white_box(picture_path, area):
    """The bounding box (x, y, width, height, relative to the area) of the near-white pixels in an
    area (x, y, width, height) of a picture: the page on screen."""
    x, y, w, h = area
    box = run("convert", picture_path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-fuzz", "6%", "-fill", "black",
              "+opaque", "white", "-bordercolor", "black", "-border", "1", "-format", "%@", "info:").strip()
    m = re.fullmatch(r"(\d+)x(\d+)\+(\d+)\+(\d+)", box)
    if not m:
        raise AssertionError("no page on screen (%r)" % box)
    bw, bh, bx, by = map(int, m.groups())
    return bx - 1, by - 1, bw, bh


class BrowserArea:
    """The page cells right of the view bar and below the command bar, in the main window's picture
    (`scratch` names the files it writes)."""

    def __init__(self, window, width, height, scratch):
        self.window, self.scratch = window, scratch
        self.area = (45, 106, width - 49, height - 110)

    def picture(self):
        return window_picture(self.window, self.scratch("whole.png"))

    def page_picture(self, name):
        x, y, w, h = self.area
        return crop(self.picture(), "%dx%d+%d+%d" % (w, h, x, y), self.scratch(name))

    def grid(self):
        """Rows and columns of page cells on screen."""
        p = Picture(self.picture())
        face = (212, 208, 200)
        across = runs([p.at(x, 140) for x in range(45, p.width)], lambda c: c != face, least=40)
        down = runs([p.at(60, y) for y in range(82, p.height)], lambda c: c != face, least=40)
        return down, across

    def page_shape(self):
        """The page's box on screen, relative to the area."""
        return white_box(self.picture(), self.area)

    def shape_is(self, what, test):
        last = []

        def probe():
            last[:] = self.page_shape()
            return test(*last)
        try:
            wait_for(what, probe, timeout=10)
        except AssertionError:
            raise AssertionError("the page is %s on screen, not %s" % (last, what))

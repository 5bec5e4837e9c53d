#!/usr/bin/env python3
"""Drives the demonstration capture program on an X display as a user would, with xdotool.

Usage: capture.py --program EXE --artifacts DIR --mail-provider LIB --smtp-sink SCRIPT --plugins LIB LIB
       (on a virtual X display of its own)

Under openbox, in a fresh application folder (its workgroup and store made by the first start):
bert logs on, his name typed in capitals, first with a wrong password, which is refused and typed
over; he is the user the workgroup keeps, and has no scan right, so the scan
command stays disabled once he has made a batch. anna logs on next, finds the batch, sees the scan
command enabled, makes a document (its default value appears) and keys index values into the grid:
a customer number against its mask is marked and not stored, a right one is stored; she scans three
pages from the flatbed into the first document and mails them to the address keyed as its Mail
value, picks and sets up a plug-in (capture_services.py), then works with the page views
(capture_views.py): pages imported, one dragged to another document, a region marked on a thumbnail
and shown in the preview, remarks keyed, a refused drop followed by a value keyed; last she saves, changes and restores the screen layout and
leaves it changed. A third start shows the layout, the plug-in, the store, the pages and the values
as they were left; a scan there, with the device set to a mode the scanner refuses, ends without
pages and a message box saying why; and the page goes back; a fourth scans from the feeder into the second document and stops the batch
after its second page (capture_scan.py). A last start finds no mail provider on the library path:
mailing says that no mail program is installed. Screenshots of each step are kept.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "platform", "ui", "tests", "e2e"))
from drive import Program, run, start_window_manager, wait_for, x_window  # noqa: E402
import capture_scan  # noqa: E402
from capture_services import Services  # noqa: E402
import capture_views  # noqa: E402

TITLE = "Capture demonstration"


class Capture(Program):
    """One start of the program, answering the driver from its logon on."""

    def __init__(self, exe, appdir, env=None, language=None):
        self.folder = tempfile.mkdtemp(prefix="capture-drive-")
        self.seq = 0
        self.logon_title = "Anmelden" if language == "de-de" else "Log on"
        self.proc = subprocess.Popen([exe, "--appdir", appdir, "--drive", self.folder] +
                                     (["--language", language] if language else []), env=env)

    def expect(self, key, value):
        last = {}

        def matches():
            last.update(self.state())
            return last.get(key) == value
        try:
            wait_for("%s=%s" % (key, value), matches)
        except AssertionError:
            raise AssertionError("expected %s=%s, is %r" % (key, value, last.get(key)))

    def expect_all(self, *pairs):
        for key, value in pairs:
            self.expect(key, value)

    def focus(self, what, test):
        # Keys go out only once the window that should take them has them: the desktop activates a
        # window before the program hears of it.
        seen = {}

        def focused():
            seen["window"] = self.state().get("focus.window", "")
            return test(seen["window"])
        try:
            wait_for("the keys to go to " + what, focused)
        except AssertionError:
            raise AssertionError("the keys go to %r, not %s" % (seen.get("window"), what))

    def keys(self, *names):
        run("xdotool", "key", "--delay", "80", *names)

    def type(self, text):
        run("xdotool", "type", "--delay", "60", text)

    def click(self, point):
        x, y = point.split(",")[:2]
        run("xdotool", "mousemove", "--sync", x, y, "click", "1")

    def logon(self, user, password):
        run("xdotool", "windowactivate", "--sync", x_window(self.logon_title))
        self.focus("the logon", lambda title: title == self.logon_title)
        self.expect("logon.user", "")
        self.type(user)
        self.keys("Tab")
        self.type(password)
        self.expect("logon.password", str(len(password)))
        self.keys("Return")

    def main_window(self):
        self.focus("the main window", lambda title: title.startswith(TITLE))

    def menu(self, key, value, picture=None):
        """Opens the Batch menu, checks a command's state there (a picture of it taken when
        asked) and closes it again."""
        self.keys("alt+b")
        self.expect(key, value)
        if picture:
            picture()
        self.keys("Escape")

    def key_value(self, field, text):
        self.click(self.state()["field.%s.cell" % field])
        self.keys("ctrl+a", "BackSpace")
        self.type(text)
        self.keys("Return")

    def quit(self):
        self.keys("alt+b", "x")
        try:
            self.proc.wait(20)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end after Exit")
        if self.proc.returncode != 0:
            raise AssertionError("the program ended with %d" % self.proc.returncode)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        shutil.rmtree(self.folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--mail-provider", required=True)
    parser.add_argument("--smtp-sink", required=True)
    parser.add_argument("--plugins", nargs=2, required=True)
    args = parser.parse_args()
    os.makedirs(args.artifacts, exist_ok=True)
    appdir = tempfile.mkdtemp(prefix="capture-app-")
    store = os.path.join(appdir, "Store")
    sane = capture_scan.Sane()
    sane.use(capture_scan.FLATBED)

    def shot(name):
        run("import", "-window", "root", os.path.join(args.artifacts, "capture-%s.png" % name))

    manager = start_window_manager("openbox")
    program = None
    services = None
    try:
        services = Services(appdir, args.artifacts, args.mail_provider, args.smtp_sink, args.plugins)
        # bert, typing his name in capitals: a wrong password is refused and stays selected, so
        # that the right one typed over it lets him in, as the user the workgroup keeps; no scan
        # right.
        program = Capture(args.program, appdir)
        program.logon("BERT", "nope")
        program.focus("the refusal", lambda title: title not in ("Log on", "none"))
        shot("01-refused")
        program.keys("Return")
        program.focus("the logon again", lambda title: title == "Log on")
        shot("01b-password-selected")
        program.type("bert1")
        program.expect("logon.password", "5")
        program.keys("Return")
        program.main_window()
        program.expect("user", "bert")
        program.keys("alt+b", "n")
        wait_for("a batch", lambda: program.state().get("batch"))
        program.menu("menu.scan", "disabled", lambda: shot("02-bert-no-scan"))
        program.quit()
        program.close()

        # anna: the scan right, a document with its default value, index values keyed.
        program = Capture(args.program, appdir)
        program.logon("anna", "anna1")
        program.main_window()
        program.expect("user", "anna")
        batch = program.state()["batch"]
        if not batch:
            raise AssertionError("bert's batch is not the active one")
        program.menu("menu.scan", "enabled")
        program.keys("alt+b", "d")
        program.expect_all(("tree.documents", "1"), ("field.Kind", "Invoice"), ("stored.Kind", "Invoice"))
        program.key_value("Customer", "12a45")
        program.expect_all(("field.Customer.mark", "1"), ("field.Customer", "12a45"))
        shot("03-refused-value")
        program.expect("stored.Customer", "")
        program.key_value("Customer", "12345")
        program.expect_all(("stored.Customer", "12345"), ("field.Customer.mark", "0"))
        program.key_value("Sender", "Miller and Sons")
        program.expect("stored.Sender", "Miller and Sons")
        shot("04-keyed")
        # A second document starts from the default values; the tree brings the first one back.
        program.keys("alt+b", "d")
        program.expect_all(("tree.documents", "2"), ("tree.selected", "2"), ("field.Customer", ""),
                           ("field.Kind", "Invoice"))
        program.click(program.state()["tree.00000001"])
        program.expect_all(("tree.selected", "1"), ("field.Customer", "12345"), ("field.Sender", "Miller and Sons"))
        capture_scan.scan_three_pages(program, sane, store, shot)
        services.send_mail(program, shot)
        services.choose_plugins(program, shot)
        capture_views.pages_and_regions(program, appdir, store, shot, args.artifacts)
        capture_views.refused_drop(program, store, shot)
        batch_width = services.layouts(program, shot)
        program.quit()
        program.close()

        # The next start: the store and the values as they were left; the device now set to a mode
        # the scanner refuses.
        sane.use(capture_scan.REFUSED)
        program = Capture(args.program, appdir)
        program.logon("anna", "anna1")
        program.main_window()
        program.expect_all(("batch", batch), ("tree.documents", "2"), ("tree.selected", "2"), ("field.Customer", ""))
        services.layout_kept(program, batch_width, shot)
        services.plugins_kept(program)
        program.click(program.state()["tree.00000001"])
        program.expect_all(("tree.selected", "1"), ("field.Customer", "12345"), ("field.Sender", "Miller and Sons"),
                           ("field.Kind", "Invoice"), ("field.Mail", "office@example.org"))
        shot("05-next-start")
        capture_scan.refused_scan(program, store, shot)
        capture_views.after_restart(program, store, shot)
        program.quit()
        program.close()

        # Feeder batches into the second document: one stopped after its second page, one ended by
        # leaving the program.
        sane.use(capture_scan.FEEDER)
        program = Capture(args.program, appdir)
        program.logon("anna", "anna1")
        program.main_window()
        reference = capture_scan.stop_feeder_scan(program, sane, store, shot)
        capture_scan.quit_during_feeder_scan(program, store, reference)

        # A start without the mail provider on the library path: the box says that no mail program
        # is installed, not a code of the provider.
        program = Capture(args.program, appdir, env=services.without_provider())
        program.logon("anna", "anna1")
        program.main_window()
        services.no_provider(program, shot)
        program.quit()
        program.close()
        print("all steps passed")
        return 0
    except AssertionError as e:
        print("FAIL: %s" % e)
        shot("failed")
        return 1
    finally:
        if program:
            program.close()
        if services:
            services.stop()
        manager.terminate()
        manager.wait(10)
        shutil.rmtree(appdir, ignore_errors=True)
        shutil.rmtree(sane.folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

"""The capture program's services, driven as a user would: steps that capture.py's run calls.

- Plug-ins: two test plug-ins are installed in the program's Plugins folder. The Tools menu's
  choice dialog takes the second; its set-up dialog opens with it, the first is chosen there with
  the mouse and set up (its own interface hands its configuration back), and OK keeps both for
  the next start.
- Mail: a local SMTP server (smtp_sink.py over Debian's aiosmtpd) is the mail program the mail
  provider's registry names. The document's "Mail" value is its recipient: a value naming two
  addresses is refused as a whole (an error box, nothing at the server); one address gets the
  mail, with the index values as its text and the document's images (the pages scanned into it
  before) attached, and nobody else.
- Layouts: the bars' layout is saved under a name; the batch bar made wider by its edge than the
  view leaves room for (the bars beside it give way, none goes past the frame's edge) and the
  index bar closed by its button; the layout chosen from the Layout menu puts both back. The
  layout left at quit is the one the next start shows.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "platform", "mapi", "tests"))
from capture_views import drag  # noqa: E402
from drive import wait_for  # noqa: E402
from mail_sink import Sink, register_mail_program  # noqa: E402

LAYOUT = "Wide"
MAIN = "Capture demonstration - "
RECIPIENT = "office@example.org"


def back_in_main_window(program):
    """The keys go to the main window again, not to a message box."""
    program.focus("the main window", lambda title: title.startswith(MAIN))


def centre(rect):
    left, top, right, bottom = map(int, rect.split(","))
    return "%d,%d" % ((left + right) // 2, (top + bottom) // 2)


class Services:
    """What the run installs for the services: the plug-ins, the mail program and its server."""

    def __init__(self, appdir, artifacts, provider, sink_script, plugins):
        self.artifacts = artifacts
        self.plugins = []
        for sub, built in zip("ab", plugins):
            folder = os.path.join(appdir, "Plugins", sub)
            os.makedirs(folder)
            self.plugins.append(shutil.copy(built, folder))
        self.sink = Sink(sink_script, os.path.join(appdir, "received"))
        registry = os.path.join(appdir, "registry")
        register_mail_program(registry, self.sink.port)
        # Every start of the program finds the registry and, by its name, the mail provider.
        os.environ["QV_REGISTRY_DIR"] = registry
        self.provider_folder = os.path.dirname(provider)
        os.environ["LD_LIBRARY_PATH"] = os.pathsep.join(
            [self.provider_folder] + [p for p in os.environ.get("LD_LIBRARY_PATH", "").split(os.pathsep) if p])

    def without_provider(self):
        """The environment of a start that finds no mail provider."""
        env = dict(os.environ)
        env["LD_LIBRARY_PATH"] = os.pathsep.join(
            p for p in env["LD_LIBRARY_PATH"].split(os.pathsep) if p and p != self.provider_folder)
        return env

    def mails(self):
        return self.sink.mails()

    def read(self, number, name):
        return self.sink.read(number, name)

    def stop(self):
        self.sink.stop()

    # ---- plug-ins ----------------------------------------------------------------------------

    @staticmethod
    def pick_plugin(program, command, title, opened_with, key, picked, look):
        """Opens a plug-in dialog from the Tools menu, checks the plug-in it opens with, picks
        another in its list with the mouse and a key, lets `look` see it and clicks OK."""
        program.keys("alt+t", command)
        program.focus("the dialog " + title, lambda shown: shown == title)
        program.expect("dialog.choice", opened_with)
        program.click(centre(program.state()["dialog.name.rect"]))
        program.keys(key, "Return")
        program.expect("dialog.choice", picked)
        look()
        program.click(centre(program.state()["dialog.ok.rect"]))
        back_in_main_window(program)

    def choose_plugins(self, program, shot):
        first, second = self.plugins
        program.expect("plugin.path", "")

        def described():
            description = program.state()["dialog.description"]
            if second not in description:
                raise AssertionError("the description does not name %s: %r" % (second, description))
            shot("services-01-plugin-chosen")
        self.pick_plugin(program, "p", "Select plug-in", "0", "Down", "1", described)
        program.expect_all(("plugin.path", second), ("plugin.config", ""))

        # The set-up dialog opens with the plug-in chosen; the other one is set up instead, and its
        # own interface hands its configuration back.
        self.pick_plugin(program, "s", "Set up plug-in", "1", "Up", "0", lambda: shot("services-02-plugin-setup"))
        program.expect_all(("plugin.path", first), ("plugin.config", "plugin-config"))

    def plugins_kept(self, program):
        program.expect_all(("plugin.path", self.plugins[0]), ("plugin.config", "plugin-config"))

    # ---- mail --------------------------------------------------------------------------------

    def send_mail(self, program, shot):
        # Two addresses in one value: not a list of recipients, and so no mail at all.
        program.key_value("Mail", "%s, boss@example.org" % RECIPIENT)
        program.expect("stored.Mail", "%s, boss@example.org" % RECIPIENT)
        program.keys("alt+t", "m")
        program.focus("the error box", lambda title: title == "Capture demonstration")
        result = program.state()["mail.result"]
        if not result.startswith("refused"):
            raise AssertionError("a value of two addresses was sent: %r" % result)
        shot("services-03-mail-refused")
        program.keys("Return")
        back_in_main_window(program)
        if self.mails():
            raise AssertionError("a mail reached the server: %r" % self.mails())

        program.key_value("Mail", RECIPIENT)
        program.expect("stored.Mail", RECIPIENT)
        program.keys("alt+t", "m")
        program.expect("mail.result", "sent")
        mail = wait_for("the mail at the server", self.mails)[0]
        envelope = self.read(mail, "envelope.txt").splitlines()
        if envelope != ["desk@example.org", RECIPIENT]:
            raise AssertionError("the envelope is %r" % envelope)
        headers = self.read(mail, "headers.txt").splitlines()
        for line in ("To\t\t" + RECIPIENT, "Subject\tLetter 00000001"):
            if line not in headers:
                raise AssertionError("%r not among the headers %r" % (line, headers))
        body = self.read(mail, "body.txt")
        for line in ("Customer: 12345", "Sender: Miller and Sons", "Kind: Invoice", "Mail: " + RECIPIENT):
            if line not in body.splitlines():
                raise AssertionError("%r not in the text %r" % (line, body))
        # Each of the document's images, as the store holds it.
        state = program.state()
        names = [name for name in state["mail.attachments"].split(",") if name]
        files = [path for path in state["mail.files"].split(",") if path]
        folder = os.path.join(self.sink.folder, mail, "attachments")
        if not names or sorted(os.listdir(folder)) != sorted(names) or len(files) != len(names):
            raise AssertionError("attached %r, the document has %r" % (os.listdir(folder), names))
        for name, path in zip(names, files):
            with open(os.path.join(folder, name), "rb") as received, open(path, "rb") as stored:
                if received.read() != stored.read():
                    raise AssertionError("the attachment %s is not the stored %s" % (name, path))
        shutil.copy(os.path.join(self.sink.folder, mail, "raw.eml"), os.path.join(self.artifacts, "mail-received.eml"))

    def no_provider(self, program, shot):
        program.click(program.state()["tree.00000001"])
        program.expect_all(("tree.selected", "1"), ("field.Mail", RECIPIENT))
        sent = len(self.mails())
        program.keys("alt+t", "m")
        program.focus("the error box", lambda title: title == "Capture demonstration")
        program.expect("mail.result", "no provider")
        shot("services-04-no-mail-provider")
        program.keys("Return")
        back_in_main_window(program)
        if len(self.mails()) != sent:
            raise AssertionError("a mail reached the server without a provider")

    # ---- layouts -----------------------------------------------------------------------------

    def drag_edge(self, program, bar, by):
        x, y = map(int, program.state()["bar.%s.edge" % bar].split(","))
        drag((x, y), (x + by, y), steps=5)

    def wider(self, program, bar, than):
        """The bar's width once it has grown by more than 40 pixels."""
        def grown():
            width = int(program.state()["bar.%s.width" % bar])
            return width if width > than + 40 else None
        return wait_for("the %s bar to grow" % bar, grown)

    def layouts(self, program, shot):
        """Saves the layout, changes it, restores it from the menu and leaves it changed: the
        batch bar wider and the index bar hidden. Answers the batch bar's width as left."""
        state = program.state()
        width = int(state["bar.Batch.width"])
        program.expect_all(("bar.Batch.visible", "1"), ("bar.Index.visible", "1"), ("layouts", ""))
        program.keys("alt+l", "s")
        program.focus("the layout name", lambda title: title == "Save screen layout")
        program.type(LAYOUT)
        program.keys("Return")
        back_in_main_window(program)
        program.expect("layouts", LAYOUT)

        # Wider than the room the view leaves: the bars beside it give way, and none is pushed
        # past the frame's edge, where its close button could not be reached.
        self.drag_edge(program, "Batch", 300)
        self.wider(program, "Batch", width)
        program.expect("bars.outside", "")
        shot("services-04a-batch-wider")
        program.click(program.state()["bar.Index.close"])
        program.expect("bar.Index.visible", "0")
        shot("services-04-layout-changed")

        # The saved layout is the last item of the Layout menu.
        program.keys("alt+l", "Up", "Return")
        program.expect_all(("bar.Index.visible", "1"), ("bar.Batch.width", str(width)))
        shot("services-05-layout-restored")

        self.drag_edge(program, "Batch", 80)
        left = self.wider(program, "Batch", width)
        program.keys("alt+l", "i")
        program.expect("bar.Index.visible", "0")
        return left

    def layout_kept(self, program, width, shot):
        program.expect_all(("bar.Index.visible", "0"), ("bar.Batch.width", str(width)), ("layouts", LAYOUT))
        shot("services-06-layout-at-start")
        program.keys("alt+l", "i")
        program.expect("bar.Index.visible", "1")

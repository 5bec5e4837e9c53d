#!/usr/bin/env python3
"""The capture program's refusals: what a neighbour in the shared Workgroup folder plants where the
program reads its users, groups, feature rights and job (a user's profile and the job's field files
among them) is refused with a message box that names the file and says why, and the program then
ends with the code 2, leaving the plant and whatever it points at as they were.

Usage: capture_refusals.py --program EXE --artifacts DIR   (on a virtual X display of its own)

A first start makes the workgroup (users, groups, feature rights and the job Letters) and the
window's layout file beside the program, and is left at once; each plant is then made in a fresh
copy of that application folder. The Users folder's files are read before the logon, the job and
the layouts after it; a Users folder flooded with more names than a workgroup's users folder holds
is refused by name, never taken for one without users, and so is the job's store flooded past what
a job root holds, never shown as a store without batches. A redirection (Users.redir, Jobs.redir)
is followed only when the user or root owns it and nobody else may write it or its folder; a neighbour who owns
the Workgroup folder is trusted no more than any other. The redirections point at a private folder
of the user's (with a job folder and the user's own users' files in it), which must stay untouched.
A screenshot of each message box is kept.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "platform", "ui", "tests", "e2e"))
from drive import run, start_window_manager, wait_for  # noqa: E402
from capture import TITLE, Capture  # noqa: E402

LINK = "is a symbolic link"
NOT_A_FILE = "is no plain file"
TOO_LARGE = "is larger than such a file can be"
FOREIGN = "belongs to another user"
WRITABLE = "users other than its owner may change it"
TOO_FULL = "holds more than 100000 names"
NEIGHBOUR = 4711


def fifo(path):
    os.unlink(path) if os.path.lexists(path) else None
    os.mkfifo(path)


def link_to_copy(path, outside):
    """The file replaced by a link to a copy of it outside the workgroup."""
    shutil.copy(path, outside)
    os.unlink(path)
    os.symlink(outside, path)


def sparse(path, size=1 << 30):
    os.unlink(path) if os.path.lexists(path) else None
    with open(path, "wb") as f:
        f.truncate(size)


def flood(folder, count=100001):
    """More names than a users folder or a job root holds, beside what is there."""
    for i in range(count):
        open(os.path.join(folder, "flood%06d" % i), "w").close()


def flood_store(app):
    """The job's store (kept by the first start in its own application folder) moved to this
    copy's and flooded."""
    info = os.path.join(app, "Workgroup", "Jobs", "Letters", "job.info")
    with open(info, "rb") as f:
        lines = f.read().split(b"\r\n")
    store = os.path.join(app, "Store")
    lines = [b"JobRootDir = " + store.encode() + b"/" if line.startswith(b"JobRootDir = ") else line for line in lines]
    with open(info, "wb") as f:
        f.write(b"\r\n".join(lines))
    flood(store)


def folder(path):
    os.unlink(path) if os.path.lexists(path) else None
    os.makedirs(path)
    with open(os.path.join(path, "inside"), "w") as f:
        f.write("a neighbour's\n")


def stored_layout(app, plant_at):
    """A stored layout "Home" in the layouts beside the program, whose file `plant_at` ("profile"
    or "dockstate") is a pipe."""
    home = os.path.join(app, "Layouts", "Home")
    os.makedirs(home, exist_ok=True)
    with open(os.path.join(home, "profile"), "w") as f:
        f.write("[Screen Layout]\nSCL.DisplayName = Home\n")
    with open(os.path.join(home, "dockstate"), "wb") as f:
        f.write(b"dock")
    fifo(os.path.join(home, plant_at))


def redirection(path, target, mode=0o644, owner=None):
    if os.path.lexists(path):
        os.unlink(path)
    with open(path, "w") as f:
        f.write("[REDIR]\r\nPath = %s/\r\n" % target)
    os.chmod(path, mode)
    if owner is not None:
        os.chown(path, owner, owner)


def private_users(users, victim):
    """The user's own feature rights and groups in the private folder, readable by the user alone."""
    for name in ("features.info", "groups.dps"):
        shutil.copy(os.path.join(users, name), victim)
        os.chmod(os.path.join(victim, name), 0o600)


def plants(app, victim, outside):
    """(name, stage, plant, the file the message names, why); stage "start" before the logon,
    "logon" after it."""
    users = os.path.join(app, "Workgroup", "Users")
    jobs = os.path.join(app, "Workgroup", "Jobs")
    wg = os.path.join(app, "Workgroup")
    features = os.path.join(users, "features.info")
    groups = os.path.join(users, "groups.dps")
    letters = os.path.join(jobs, "Letters")
    anna = os.path.join(users, "anna", "user.info")
    bert = os.path.join(users, "bert", "user.info")
    batch_fields = os.path.join(letters, "batch.indexfields")
    letter_fields = os.path.join(letters, "doc.Letter.indexfields")
    layout = os.path.join(app, "capture.dockstate")
    home = os.path.join(app, "Layouts", "Home")
    table = [
        ("features-pipe", "start", lambda: fifo(features), features, NOT_A_FILE),
        ("features-link", "start", lambda: link_to_copy(features, os.path.join(outside, "features.info")), features, LINK),
        ("users-redir-pipe", "start", lambda: fifo(os.path.join(wg, "Users.redir")), os.path.join(wg, "Users.redir"),
         NOT_A_FILE),
        ("users-redir-link", "start",
         lambda: (redirection(os.path.join(outside, "Users.redir"), users),
                  os.symlink(os.path.join(outside, "Users.redir"), os.path.join(wg, "Users.redir"))),
         os.path.join(wg, "Users.redir"), LINK),
        ("groups-pipe", "start", lambda: fifo(groups), groups, NOT_A_FILE),
        ("groups-link", "start", lambda: link_to_copy(groups, os.path.join(outside, "groups.dps")), groups, LINK),
        ("groups-sparse", "start", lambda: sparse(groups), groups, TOO_LARGE),
        ("users-flooded", "start", lambda: flood(users), users, TOO_FULL),
        ("jobs-redir-group-writable", "logon", lambda: redirection(os.path.join(wg, "Jobs.redir"), victim, 0o664),
         os.path.join(wg, "Jobs.redir"), WRITABLE),
        ("job-info-pipe", "logon", lambda: fifo(os.path.join(letters, "job.info")), os.path.join(letters, "job.info"),
         NOT_A_FILE),
        ("store-flooded", "logon", lambda: flood_store(app), os.path.join(app, "Store"), TOO_FULL),
        # A user's profile refused is said, never the user left out of the logon; with every profile
        # refused, no first users are made anew over them.
        ("user-info-pipe", "start", lambda: fifo(anna), anna, NOT_A_FILE),
        ("user-info-link", "start", lambda: link_to_copy(anna, os.path.join(outside, "user.info")), anna, LINK),
        ("user-info-sparse", "start", lambda: sparse(anna), anna, TOO_LARGE),
        ("user-info-folder", "start", lambda: folder(anna), anna, NOT_A_FILE),
        ("every-user-info-pipe", "start", lambda: (fifo(anna), fifo(bert)), anna, NOT_A_FILE),
        # A field file refused is said, never taken as a job without fields.
        ("batch-fields-pipe", "logon", lambda: fifo(batch_fields), batch_fields, NOT_A_FILE),
        ("batch-fields-link", "logon", lambda: link_to_copy(batch_fields, os.path.join(outside, "batch.indexfields")),
         batch_fields, LINK),
        ("batch-fields-sparse", "logon", lambda: sparse(batch_fields), batch_fields, TOO_LARGE),
        ("batch-fields-folder", "logon", lambda: folder(batch_fields), batch_fields, NOT_A_FILE),
        ("letter-fields-pipe", "logon", lambda: fifo(letter_fields), letter_fields, NOT_A_FILE),
        # The window's layout kept beside the program, read once the main window shows.
        ("layout-pipe", "logon", lambda: fifo(layout), layout, NOT_A_FILE),
        ("layout-link", "logon", lambda: link_to_copy(layout, os.path.join(outside, "capture.dockstate")), layout, LINK),
        ("layout-sparse", "logon", lambda: sparse(layout), layout, TOO_LARGE),
        ("layout-folder", "logon", lambda: folder(layout), layout, NOT_A_FILE),
        # A stored layout of the Layout menu: its profile or its dock state.
        ("stored-profile-pipe", "logon", lambda: stored_layout(app, "profile"), os.path.join(home, "profile"),
         NOT_A_FILE),
        ("stored-dockstate-pipe", "logon", lambda: stored_layout(app, "dockstate"), os.path.join(home, "dockstate"),
         NOT_A_FILE),
        ("job-folder-link", "logon",
         lambda: (shutil.rmtree(letters), os.symlink(os.path.join(victim, "Letters"), letters)), letters, LINK),
    ]
    if os.geteuid() == 0:
        table.append(("jobs-redir-neighbour", "logon",
                      lambda: redirection(os.path.join(wg, "Jobs.redir"), victim, 0o644, NEIGHBOUR),
                      os.path.join(wg, "Jobs.redir"), FOREIGN))
        # The neighbour owns the Workgroup folder itself; its redirections there lead into the
        # user's private folder, where the user's own users' files must stay as they are.
        for name, stage in (("Users", "start"), ("Jobs", "logon")):
            table.append(("%s-redir-workgroup-owner" % name.lower(), stage,
                          lambda name=name: (private_users(users, victim),
                                             redirection(os.path.join(wg, name + ".redir"), victim, 0o644, NEIGHBOUR),
                                             os.chown(wg, NEIGHBOUR, NEIGHBOUR)),
                          os.path.join(wg, name + ".redir"), FOREIGN))
    else:
        print("not root: a neighbour's redirection cannot be made (chown); left out")
    return table


def snapshot(folder):
    """Every name below the folder with its mode, size and content (of a file up to 1 MB), links as themselves."""
    seen = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            st = os.lstat(path)
            content = None
            if os.path.islink(path):
                content = os.readlink(path)
            elif os.path.isfile(path) and st.st_size <= 1 << 20:
                with open(path, "rb") as f:
                    content = f.read()
            seen[os.path.relpath(path, folder)] = (st.st_mode, st.st_size, content)
    return seen


def first_start(exe, appdir):
    program = Capture(exe, appdir)
    try:
        program.logon("anna", "anna1")
        program.main_window()
        program.quit()
    finally:
        program.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    os.makedirs(args.artifacts, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="capture-refusals-")
    template = os.path.join(scratch, "template")
    os.makedirs(template)
    manager = start_window_manager("openbox")
    program = None
    failures = []
    try:
        first_start(args.program, template)
        for case in range(len(plants(template, "", ""))):
            app = os.path.join(scratch, "app%d" % case)
            shutil.copytree(template, app, symlinks=True)
            # The user's private folder, with a job folder of the user's own that must stay as it is.
            victim = os.path.join(scratch, "victim%d" % case)
            outside = os.path.join(scratch, "outside%d" % case)
            os.makedirs(os.path.join(victim, "Letters"), mode=0o700)
            os.makedirs(outside)
            with open(os.path.join(victim, "Letters", "mydoc.txt"), "w") as f:
                f.write("mine\n")
            name, stage, plant, named, why = plants(app, victim, outside)[case]
            plant()
            before = snapshot(os.path.join(app, "Workgroup"))
            planted = os.lstat(named)
            victim_before = snapshot(victim)
            try:
                program = Capture(args.program, app)
                if stage == "logon":
                    program.logon("anna", "anna1")
                state = {}

                def refused():
                    state.update(program.state())
                    return state.get("refusal") and state.get("focus.window") == TITLE
                wait_for("the refusal of " + name, refused, timeout=30)
                run("import", "-window", "root", os.path.join(args.artifacts, "refused-%s.png" % name))
                message = state["refusal"]
                if named not in message or why not in message:
                    raise AssertionError("the message does not name %s and say %r: %r" % (named, why, message))
                program.keys("Return")
                try:
                    program.proc.wait(20)
                except subprocess.TimeoutExpired:
                    raise AssertionError("the program went on after the message")
                if program.proc.returncode != 2:
                    raise AssertionError("the program ended with %d after refusing, not 2" % program.proc.returncode)
                if snapshot(os.path.join(app, "Workgroup")) != before:
                    raise AssertionError("the workgroup changed (a plant replaced or a job made anew)")
                now = os.lstat(named)
                if (now.st_ino, now.st_mode, now.st_size) != (planted.st_ino, planted.st_mode, planted.st_size):
                    raise AssertionError("the refused file was replaced")
                if snapshot(victim) != victim_before:
                    raise AssertionError("the user's private folder changed")
                print("%s: refused: %s" % (name, message))
            except AssertionError as e:
                failures.append("%s: %s" % (name, e))
                print("FAIL %s: %s" % (name, e))
                run("import", "-window", "root", os.path.join(args.artifacts, "failed-%s.png" % name))
            finally:
                if program:
                    program.close()
                    program = None
        if failures:
            return 1
        print("all refusals passed")
        return 0
    except AssertionError as e:
        print("FAIL: %s" % e)
        return 1
    finally:
        if program:
            program.close()
        manager.terminate()
        manager.wait(10)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

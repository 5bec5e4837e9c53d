"""The end-to-end runs' side of the local SMTP server (smtp_sink.py): starts it in a folder of its
own, reads what arrived, and names it as the mail program of a registry folder (QV_REGISTRY_DIR)
that the mail provider delivers through.
"""
import os
import select
import subprocess

MAIL_PROGRAM = "Desk Mail"


class Sink:
    """The local SMTP server, in a folder of its own."""

    def __init__(self, script, folder):
        self.folder = folder
        os.makedirs(folder)
        self.proc = subprocess.Popen(["/usr/bin/python3", script, folder], stdout=subprocess.PIPE, text=True)
        if not select.select([self.proc.stdout], [], [], 30)[0]:
            raise AssertionError("the mail server did not start")
        self.port = int(self.proc.stdout.readline())

    def mails(self):
        return sorted((name for name in os.listdir(self.folder) if name.isdigit()), key=int)

    def read(self, number, name):
        with open(os.path.join(self.folder, number, name), encoding="utf-8", newline="") as f:
            return f.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)


def register_mail_program(registry, port):
    os.makedirs(registry)
    with open(os.path.join(registry, "HKEY_LOCAL_MACHINE.reg"), "w", encoding="utf-8") as f:
        f.write('[Software\\Clients\\Mail]\n@="%s"\n' % MAIL_PROGRAM)
        f.write('[Software\\Clients\\Mail\\%s]\n"DLLPath"="MAPI32.DLL"\n"Transport"="smtp"\n' % MAIL_PROGRAM)
        f.write('"Server"="smtp://127.0.0.1:%d"\n"From"="Scan Desk <desk@example.org>"\n' % port)

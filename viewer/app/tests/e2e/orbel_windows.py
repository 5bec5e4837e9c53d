#!/usr/bin/env python3
"""The viewer's windows as a user meets them on a desktop with a window manager (openbox).

Usage: orbel_windows.py --program EXE --profile FILE --artifacts DIR   (on a virtual X display of its own)

After a search the results window stays above the main window whatever the user clicks on the main
window (its menu bar, a tool-bar button, a language switch), as the window manager's stacking list
says; a dialog opened meanwhile comes above both. The results window's menus follow the language.
Without a mail program the e-mail dialog says so as it opens, in a note over the results window,
and its Cancel button then still takes a mouse click. In German the PDF save's file dialog and the
question after it are German, and a file name typed alone lands in the documents folder.
A hit-list print with clicks into the results window meanwhile leaves no window of the program
behind another that covers it. The results window keeps its place and size when hidden and shown
and from one start to the next. Screenshots of the results window, the settings' folder picker,
the magnifier dialog and the about box are kept in both languages for people to look at.
"""
import argparse
import glob
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from orbel_session import Session, crop, differing_pixels, geometry, run, wait_for, window_picture  # noqa: E402
from drive import frame_rect as frame_rect_of  # noqa: E402

RESULTS = {"en": "Search results", "de": "Suchergebnisse"}
# Menu keys by language: (menu, item) for the settings, the magnifier ratio and the about box.
KEYS = {
    "en": {"settings": ("alt+f", "t"), "magnifier": ("alt+t", "t"), "about": ("alt+h", "a"), "view": "alt+v"},
    "de": {"settings": ("alt+d", "i"), "magnifier": ("alt+w", "f"), "about": ("alt+h", "b"), "view": "alt+a"},
}
TITLES = {
    "en": {"settings": "Settings", "magnifier": "Magnification ratio", "about": "About Seek and Show"},
    "de": {"settings": "Einstellungen", "magnifier": "Lupenfaktor", "about": "Über Seek and Show"},
}


MAIL_TEMPLATES = os.path.join(os.path.dirname(__file__), "..", "..", "..", "mail", "res", "mail.dlg")


def item_centre(templates, dialog, item):
    """Where an item's centre lies in a dialog's client area, in pixels, as its template places it
    (dialog units of a quarter and an eighth of the base units, 6 x 13)."""
    with open(templates, encoding="utf-8") as f:
        lines = f.read().splitlines()
    inside = False
    for line in lines:
        words = line.split()
        if words[:2] == ["dialog", dialog]:
            inside = True
        elif inside and words[:1] == ["end"]:
            break
        elif inside and words[:3] == ["item", "Button", item]:
            numbers = [int(w) for w in line.rsplit('"', 1)[1].split()[:4]]
            x, y, cx, cy = numbers
            return round((x + cx / 2) * 6 / 4), round((y + cy / 2) * 13 / 8)
    raise AssertionError("no item %s in the template %s" % (item, dialog))


def stacking():
    """The window manager's stacking list, bottom first, as decimal window ids."""
    line = run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
    return [str(int(w, 16)) for w in line.split("#", 1)[1].replace(",", " ").split()] if "#" in line else []


def above(upper, lower):
    order = stacking()
    if upper not in order or lower not in order:
        raise AssertionError("not in the stacking list: %s" % ", ".join(w for w in (upper, lower) if w not in order))
    return order.index(upper) > order.index(lower)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--profile", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    session = Session(args.program, args.artifacts, prefix="windows")
    shot, step, folder = session.shot, session.step, session.folder
    # Printing to a file goes into the documents folder of the run's own home.
    home = os.path.join(folder, "home")
    documents = os.path.join(home, "Documents")
    os.makedirs(documents)
    session.env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    language = ["en"]
    try:
        viewer = session.start(["-M:" + args.profile])
        main_window = viewer.window

        window, gone = viewer.wait_window, viewer.wait_gone

        def results():
            return window(RESULTS[language[0]])

        def picture(window_id, name):
            """The window with the frame the window manager draws, its title included."""
            x, y, w, h = frame_rect_of(window_id)
            whole = os.path.join(folder, "screen.png")
            run("import", "-window", "root", whole)
            return crop(whole, "%dx%d+%d+%d" % (w, h, x, y), os.path.join(args.artifacts, "windows-%s.png" % name))

        def results_above_main(what):
            wait_for("the results window above the main window %s" % what,
                     lambda: above(results(), main_window), timeout=5)

        def search():
            run("xdotool", "windowactivate", "--sync", window("New search"))
            run("xdotool", "key", "Return")
            found = results()
            time.sleep(0.5)
            results_above_main("after the search")
            return found

        first_results = [None]

        def after_search():
            first_results[0] = frame_rect_of(search())
            shot("01-results")
        step("the results window comes above the main window", after_search)

        # A click on the main window's menu bar (its menu then closed), and on a button of the view
        # bar down its left edge (the next document: nothing without a document open, but the click
        # reaches the main window).
        for where, dx, dy, name in (("menu bar", 20, 10, "02-main-menu-open"), ("tool-bar button", 18, 110, "03-tool-bar-clicked")):
            def click_main(dx=dx, dy=dy, name=name, where=where):
                x, y, _, _ = geometry(main_window)
                run("xdotool", "mousemove", "--sync", str(x + dx), str(y + dy), "click", "1")
                time.sleep(0.7)
                shot(name)
                run("xdotool", "key", "Escape", "Escape")
                time.sleep(0.3)
                results_above_main("after a click on its " + where)
            step("a click on the main window's %s leaves the results above it" % where, click_main)

        def dialog_above_results(kind):
            keys = KEYS[language[0]][kind]
            run("xdotool", "windowactivate", "--sync", main_window)
            run("xdotool", "key", "--delay", "200", *keys)
            dialog = window(TITLES[language[0]][kind])
            time.sleep(0.7)
            order = stacking()
            if order.index(dialog) < order.index(results()) or order.index(dialog) < order.index(main_window):
                raise AssertionError("the dialog \"%s\" is not above the results and the main window" % TITLES[language[0]][kind])
            # A click on the results window must not bring it over the dialog.
            x, y, _, _ = geometry(results())
            run("xdotool", "mousemove", "--sync", str(x + 200), str(y + 120), "click", "1")
            time.sleep(0.7)
            if not above(dialog, results()):
                raise AssertionError("a click on the results window brought it over the dialog")
            return dialog

        def close(dialog, name):
            run("xdotool", "windowactivate", "--sync", dialog)
            run("xdotool", "key", "Escape")
            gone(name)

        def magnifier_and_about():
            for kind in ("magnifier", "about"):
                dialog = dialog_above_results(kind)
                picture(dialog, "%s-%s" % (kind, language[0]))
                close(dialog, TITLES[language[0]][kind])
            results_above_main("after the dialogs")

        def folder_picker():
            dialog = dialog_above_results("settings")
            picture(dialog, "settings-%s" % language[0])
            # The path choice shows the browse button; it opens the folder picker.
            run("xdotool", "windowactivate", "--sync", dialog)
            folder_choice, browse = ("alt+f", "alt+b") if language[0] == "en" else ("alt+o", "alt+d")
            run("xdotool", "key", "--delay", "300", folder_choice, browse)
            picker = window("Set Folder....", timeout=10)
            time.sleep(0.7)
            picture(picker, "folder-picker-%s" % language[0])
            if not above(picker, dialog):
                raise AssertionError("the folder picker is not above the settings dialog")
            close(picker, "Set Folder....")
            close(dialog, TITLES[language[0]]["settings"])
        def output_menu(*keys):
            """The first hit selected and these keys typed into the results window's output menu."""
            dialog = results()
            run("xdotool", "windowactivate", "--sync", dialog)
            x, y, _, _ = geometry(dialog)
            run("xdotool", "mousemove", "--sync", str(x + 60), str(y + 50), "click", "1")
            run("xdotool", "mousemove", "--sync", str(x + 30), str(y + 8), "click", "1")
            time.sleep(0.3)
            run("xdotool", "key", "--delay", "150", *keys)
            return dialog

        # The e-mail options of a hit, and the folder picker of their log.
        def email_log_picker():
            title, keep_log, browse = ("E-mail", "alt+k", "alt+b") if language[0] == "en" else ("E-Mail", "alt+p", "alt+d")
            dialog = output_menu("e")

            def options():
                found = viewer.window_named(title)
                active = run("xdotool", "getactivewindow").strip()
                # Without a registered mail program a note comes first.
                if not found and active not in (dialog, main_window) and active in stacking():
                    run("xdotool", "key", "Return")
                return found
            email = wait_for("the e-mail options", options, timeout=20)
            time.sleep(0.5)
            run("xdotool", "windowactivate", "--sync", email)
            # Every label and button of the options whole, in both languages.
            picture(email, "mail-options-%s" % language[0])
            run("xdotool", "key", "--delay", "300", keep_log, browse)
            picker = window("Set Folder....", timeout=10)
            time.sleep(0.7)
            picture(picker, "mail-log-picker-%s" % language[0])
            if not above(picker, email) or not above(email, dialog):
                raise AssertionError("the e-mail options and their picker are not above the results")
            close(picker, "Set Folder....")
            close(email, title)

        # Without a mail program the e-mail dialog says so as it opens; its buttons still take clicks.
        def email_cancel_by_mouse():
            title = "E-mail" if language[0] == "en" else "E-Mail"
            dialog = output_menu("e")
            note = [None]

            def the_note():
                active = run("xdotool", "getactivewindow").strip()
                if active not in (dialog, main_window) and active in stacking() and not viewer.window_named(title):
                    note[0] = active
                return note[0]
            wait_for("the note that there is no mail program", the_note, timeout=20)
            time.sleep(0.5)
            shot("07-no-mail-program")
            # It stands over the window the e-mail dialog belongs to, not in a corner of the screen.
            x, y, w, h = geometry(note[0])
            ox, oy, ow, oh = geometry(dialog)
            if not (ox <= x + w // 2 <= ox + ow and oy <= y + h // 2 <= oy + oh):
                raise AssertionError("the note at %d,%d %dx%d is not over the results window at %d,%d %dx%d"
                                     % (x, y, w, h, ox, oy, ow, oh))
            # Its OK button, the only one, at the right of its foot.
            run("xdotool", "mousemove", "--sync", str(x + w - 50), str(y + h - 24), "click", "1")
            email = window(title)
            time.sleep(0.7)
            shot("08-email-after-note")
            cx, cy = item_centre(MAIL_TEMPLATES, "IDD_NEWEMAIL_DLG", "IDCANCEL")
            x, y, _, _ = geometry(email)
            run("xdotool", "mousemove", "--sync", str(x + cx), str(y + cy), "click", "1")
            try:
                gone(title)
            except AssertionError:
                raise AssertionError("the e-mail dialog's Cancel did not answer the click")
        step("the e-mail dialog's Cancel answers the mouse after the no-mail-program note", email_cancel_by_mouse)
        step("the magnifier dialog and the about box come above the results window (English)", magnifier_and_about)
        step("the e-mail log's folder picker (English)", email_log_picker)
        step("the settings dialog and its folder picker come above the results window (English)", folder_picker)

        # The results window's own menu: its bar and the pop-up of a row.
        def results_menus(tag):
            dialog = results()
            run("xdotool", "windowactivate", "--sync", dialog)
            picture(dialog, "results-%s" % tag)
            inside = window_picture(dialog, os.path.join(folder, "results-inside-%s.png" % tag))
            bar = crop(inside, "200x20+0+0", os.path.join(folder, "results-bar-%s.png" % tag))
            x, y, _, _ = geometry(dialog)
            run("xdotool", "mousemove", "--sync", str(x + 30), str(y + 8), "click", "1")
            time.sleep(0.5)
            shot("results-menu-%s" % tag)
            run("xdotool", "key", "Escape", "Escape")
            time.sleep(0.3)
            return bar

        english_bar = [None]

        def english_menus():
            english_bar[0] = results_menus("en")
        step("the results window's menus in English", english_menus)

        def to_german():
            run("xdotool", "windowactivate", "--sync", main_window)
            run("xdotool", "key", "--delay", "150", "alt+v", "Up", "Right", "Down", "Return")
            language[0] = "de"
            results()
            time.sleep(0.7)
            shot("04-german")
            results_above_main("after the language switch")
        step("a language switch leaves the results above the main window", to_german)

        def german_menus():
            bar = results_menus("de")
            if differing_pixels(bar, english_bar[0]) < 50:
                raise AssertionError("the results window's menu bar is still in English")
            # The pop-up of a row: "Ausgabe" has no English twin, so compare with the English run's
            # pop-up only as a picture kept for people.
            dialog = results()
            x, y, _, _ = geometry(dialog)
            run("xdotool", "mousemove", "--sync", str(x + 60), str(y + 50), "click", "1")
            run("xdotool", "click", "3")
            time.sleep(0.5)
            shot("results-popup-de")
            run("xdotool", "key", "Escape")
        step("the results window's menus follow the switch to German", german_menus)

        # The platform's own dialogs and boxes speak German too: the file dialog of a PDF save opens
        # in the documents folder (a name typed alone lands there), and the question whether to open
        # the file has the buttons "Ja" and "Nein" (screenshots for people to look at).
        def german_file_dialog_and_box():
            before = set(glob.glob(os.path.join(documents, "*.pdf")))
            output_menu("p")
            save = window("Als PDF speichern")
            time.sleep(0.7)
            picture(save, "save-as-pdf-de")
            run("xdotool", "windowactivate", "--sync", save)
            run("xdotool", "type", "--delay", "40", "treffer")
            run("xdotool", "key", "Return")
            question = window("Frage", timeout=60)
            time.sleep(0.7)
            picture(question, "open-pdf-question-de")
            run("xdotool", "windowactivate", "--sync", question)
            run("xdotool", "key", "alt+n")
            gone("Frage")
            made = set(glob.glob(os.path.join(documents, "*.pdf"))) - before
            if made != {os.path.join(documents, "treffer.pdf")}:
                raise AssertionError("the PDF went to %s, not to the documents folder" % (made or "nowhere"))
        step("the PDF save's file dialog and question in German, the file in the documents folder",
             german_file_dialog_and_box)
        step("the magnifier dialog and the about box come above the results window (German)", magnifier_and_about)
        step("the e-mail log's folder picker (German)", email_log_picker)
        step("the settings dialog and its folder picker come above the results window (German)", folder_picker)

        def back_to_english():
            run("xdotool", "windowactivate", "--sync", main_window)
            run("xdotool", "key", "--delay", "150", "alt+a", "Up", "Right", "Return")
            language[0] = "en"
            results()
            time.sleep(0.5)
        step("and back to English", back_to_english)

        def hit_list_print():
            before = set(glob.glob(os.path.join(documents, "*.pdf")))
            dialog = output_menu("p", "h")
            x, y, _, _ = geometry(dialog)
            printer = window("Print")
            shot("05-print-dialog")
            if not above(printer, dialog):
                raise AssertionError("the print dialog is not above the results window")
            run("xdotool", "key", "Return")
            # Clicks meant for the results window while the hit list prints.
            for _ in range(4):
                run("xdotool", "mousemove", "--sync", str(x + 200), str(y + 120), "click", "1")
                time.sleep(0.2)
            wait_for("the hit list printed to a file",
                     lambda: set(glob.glob(os.path.join(documents, "*.pdf"))) - before, timeout=30)
            time.sleep(1)
            shot("06-after-print")
            results_above_main("after the print")
            if viewer.window_named("Print"):
                raise AssertionError("a print dialog is still open after the print")
        step("a hit-list print with clicks into the results meanwhile", hit_list_print)

        def hide_and_show_three_times():
            for n in range(3):
                run("xdotool", "windowactivate", "--sync", results())
                run("xdotool", "key", "F5")
                gone(RESULTS["en"])
                run("xdotool", "windowactivate", "--sync", main_window)
                run("xdotool", "key", "F5")
                now = frame_rect_of(results())
                if now != first_results[0]:
                    raise AssertionError("shown again (%d) at %s, first at %s" % (n + 1, now, first_results[0]))
                results_above_main("shown again")
        step("hidden and shown three times the results keep place and size", hide_and_show_three_times)
        step("quit", viewer.quit)

        # Two starts more: the window made anew each time opens where and as large as it was.
        for n in (2, 3):
            def start_again(n=n):
                again = session.start(["-M:" + args.profile])
                try:
                    run("xdotool", "windowactivate", "--sync", again.wait_window("New search"))
                    run("xdotool", "key", "Return")
                    found = again.wait_window(RESULTS["en"])
                    time.sleep(0.7)
                    now = frame_rect_of(found)
                    if now != first_results[0]:
                        raise AssertionError("made for the %d. time at %s, first at %s" % (n, now, first_results[0]))
                    if not above(found, again.window):
                        raise AssertionError("the results window is below the main window")
                finally:
                    again.quit()
            step("the results window opens as it was saved at start %d" % n, start_again)
    except AssertionError as e:
        session.fail(e)
    finally:
        code = session.close()
    return code


if __name__ == "__main__":
    sys.exit(main())

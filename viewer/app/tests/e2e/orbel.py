#!/usr/bin/env python3
"""Drives the real viewer on an X display as a user would: keys, clicks and drags with xdotool.

Usage: orbel.py --program EXE --profile FILE --artifacts DIR   (on a virtual X display of its own)

The program is copied into a fresh application folder (libraries and language files linked
beside it), so that its settings start from nothing and stay apart from every other run. Under
openbox it starts with "-M:" on the sample profile, goes through the document and zoom keys,
runs the pending search once, opens a hit from the results, goes to the next document and zooms,
asks for the help where none is installed (an error box names the file looked for), also
with the search results as the active window, where Ctrl+F asks for a new search as well,
switches the language to German and back, moves its view bar to the right side, and quits;
the settings and the bars' docking must be on disk then and the next start must look the same.
A second start must bring the first window forward and end. Screenshots of each step are kept.
"""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from orbel_session import Session, crop, differing_pixels, geometry, run, settings, wait_for, window_picture  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--profile", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    session = Session(args.program, args.artifacts)
    shot, step, folder, env, exe = session.shot, session.step, session.folder, session.env, session.exe
    try:
        first = session.start(["-M:" + args.profile])
        shot("01-started")
        title = first.title

        step("the pending search runs once and a result opens", lambda: first.open_first_hit(shot))

        # The document and zoom keys of the hot-key table.
        def next_and_zoom():
            shown = title()
            before_zoom = os.path.join(folder, "before-zoom.png")
            run("xdotool", "key", "ctrl+Next")
            wait_for("the next document in the title", lambda: title() != shown, timeout=10)
            time.sleep(1)
            window_picture(first.window, before_zoom)
            run("xdotool", "key", "--delay", "300", "ctrl+KP_Add", "ctrl+KP_Add")
            time.sleep(1)
            zoomed = window_picture(first.window, os.path.join(folder, "zoomed.png"))
            if differing_pixels(before_zoom, zoomed) < 1000:
                raise AssertionError("zooming in changed nothing on screen")
            shot("02-next-and-zoom")
            run("xdotool", "key", "--delay", "300", "ctrl+KP_Subtract", "ctrl+KP_Subtract")
        step("next document and zoom", next_and_zoom)

        # No help is installed in a fresh application folder: F1 says so in an error box (which
        # names the file looked for; see the picture), and the box goes with Return.
        def help_box(name):
            """F1 in the active window: the error box, its picture and the screen kept as `name`."""
            run("xdotool", "key", "F1")
            box = first.wait_window("Error", timeout=10)
            time.sleep(0.5)
            window_picture(box, os.path.join(args.artifacts, "orbel-%s.png" % name))
            shot(name + "-screen")
            run("xdotool", "windowactivate", "--sync", box)
            run("xdotool", "key", "Return")
            first.wait_gone("Error", timeout=10)

        def help_without_its_file():
            run("xdotool", "windowactivate", "--sync", first.window)
            help_box("02b-help-missing")
        step("help without its file says which file is missing", help_without_its_file)

        # The main window's keys work with the search results as the active window too: F1 gives
        # the same error box over it and Ctrl+F asks for a new search (which lists everything
        # again), while the list keeps its own keys: Down moves its selection and opens nothing,
        # and F5 there hides the results, which leaves the window as the steps before found it.
        def main_keys_over_the_results():
            found = run("xdotool", "search", "--all", "--pid", str(first.proc.pid), "--name", "^Search results$").split()
            if not found:
                raise AssertionError("the search results window is gone")
            results = found[0]  # minimised when the hit opened

            def activate_results():
                run("xdotool", "windowactivate", "--sync", results)
                time.sleep(0.7)
                if run("xdotool", "getactivewindow").strip() != results:
                    raise AssertionError("the search results window did not become the active one")
            activate_results()
            help_box("02c-help-missing-over-results")

            activate_results()
            shown = title()
            before = window_picture(results, os.path.join(folder, "results-before-down.png"))
            run("xdotool", "key", "Down")
            time.sleep(1)
            after = window_picture(results, os.path.join(folder, "results-after-down.png"))
            if not differing_pixels(before, after):
                raise AssertionError("Down in the results list did not move its selection")
            if title() != shown:
                raise AssertionError("Down in the results list changed the document: %r" % title())

            run("xdotool", "key", "ctrl+f")
            search = first.wait_window("New search", timeout=10)
            shot("02d-search-asked-over-results")
            run("xdotool", "windowactivate", "--sync", search)
            run("xdotool", "key", "Return")
            first.wait_gone("New search", timeout=10)
            first.wait_window("Search results", timeout=20)

            activate_results()
            run("xdotool", "key", "F5")
            first.wait_gone("Search results", timeout=10)
            run("xdotool", "windowactivate", "--sync", first.window)
        step("F1 and Ctrl+F with the search results active do what they do in the main window",
             main_keys_over_the_results)

        # The language pop-up is the last item of the View menu: German, then English again.
        whole = os.path.join(folder, "whole.png")

        def menu_bar():
            window_picture(first.window, whole)
            return crop(whole, "400x20+0+0", os.path.join(folder, "menu-%f.png" % time.monotonic()))

        english = menu_bar()

        def choose_language(view_menu_key, downs):
            run("xdotool", "key", "--delay", "150", view_menu_key, "Up", "Right", *(["Down"] * downs), "Return")

        def german():
            choose_language("alt+v", 1)
            wait_for("German menus", lambda: differing_pixels(menu_bar(), english) > 50, timeout=10)
            shot("03-german")

        def back_to_english():
            choose_language("alt+a", 0)  # the View menu is "&Ansicht" now
            wait_for("English menus", lambda: differing_pixels(menu_bar(), english) == 0, timeout=10)
        step("the language to German", german)
        step("and back to English", back_to_english)

        # The view bar's gripper (top of the left bar) dragged to the right side of the window.
        def dock_right():
            left_before = crop(window_picture(first.window, whole), "40x400+0+80", os.path.join(folder, "left-before.png"))
            x, y = 18, 77
            run("xdotool", "mousemove", "--sync", str(x), str(y), "mousedown", "1")
            for px in (60, 300, 700, 1100, 1250, 1272):
                run("xdotool", "mousemove", "--sync", str(px), "600")
                time.sleep(0.05)
            run("xdotool", "mouseup", "1")
            time.sleep(0.5)
            left_after = crop(window_picture(first.window, whole), "40x400+0+80", os.path.join(folder, "left-after.png"))
            if differing_pixels(left_before, left_after) < 1000:
                raise AssertionError("the view bar is still at the left")
        step("the view bar docked at the right", dock_right)
        window_picture(first.window, os.path.join(args.artifacts, "orbel-04-before-quit.png"))

        def quit_writes_settings():
            first.quit()
            values = settings(folder)
            for key, value in (("LanguageID", "en-us"), ("IsMaximized", "1")):
                if values.get(key) != value:
                    raise AssertionError("%s = %r in the settings" % (key, values.get(key)))
            if not os.path.getsize(os.path.join(folder, "Workstation", "Sys", "SXS.dockstate")):
                raise AssertionError("no docking layout written")
        step("quitting writes settings and docking layout", quit_writes_settings)

        again = session.start()

        # The bars where they were left: the command bar along the top and the view bar at the
        # right, the left edge plain view (no document is open yet, so the buttons' states differ
        # from before; their places must not).
        def colours(picture, geometry, tag):
            strip = crop(picture, geometry, os.path.join(folder, "strip-%s.png" % tag))
            return int(run("convert", strip, "-format", "%k", "info:").strip() or 0)

        def looks_the_same():
            after = os.path.join(args.artifacts, "orbel-05-next-start.png")

            def same():
                window_picture(again.window, after)
                return (colours(after, "40x600+0+120", "left") <= 4 and colours(after, "40x600+1240+300", "right") > 8
                        and colours(after, "400x40+0+36", "top") > 8)
            wait_for("the bars where they were left", same, timeout=10)
        step("the next start restores the layout", looks_the_same)

        def second_start_brings_first_forward():
            shown = geometry(again.window)
            run("xdotool", "windowminimize", "--sync", again.window)
            third = subprocess.run([exe], env=env, capture_output=True, timeout=30)
            if third.returncode != 0:
                raise AssertionError("the second start ended with %d" % third.returncode)
            wait_for("the first window shown again where it was",
                     lambda: again.visible_window() and geometry(again.window) == shown, timeout=10)
            if run("xdotool", "getactivewindow").strip() != again.window:
                raise AssertionError("the first window is not the active one")
            shot("06-brought-forward")
            if again.proc.poll() is not None:
                raise AssertionError("the first instance ended")
        step("a second start brings the first forward and ends", second_start_brings_first_forward)
        step("quit", again.quit)
    except AssertionError as e:
        session.fail(e)
    finally:
        code = session.close()
    return code


if __name__ == "__main__":
    sys.exit(main())

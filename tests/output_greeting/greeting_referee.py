#!/usr/bin/env python3
"""The built GREETING judged from outside, on an X server (Xvfb, 1024 x 768).

greeting_referee.py GREETING WRITE_PACKAGE_PY WORK_DIR

A one-picture greeting made by the outside package writer opens a window of the picture's size
that shows the picture; a click sets off a firework around 50 pixels above it while pixels far
away stay the picture's; "f" covers the screen and again restores the window; "q" ends it with
status 0; a truncated copy ends with status 1 and no window. Without a sound device it is silent.
Under a window manager (openbox), "f" puts the window in the full-screen state
(_NET_WM_STATE_FULLSCREEN, no title bar: the window covers the screen) and "f" again takes it
out, back to the picture's size.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from player_referee import (ENV, check, check_cut_short_package, check_links_only_the_system,  # noqa: E402
                            finish, finished, fresh_folder, poll, run, start, wait_for_window)

PLAYER, WRITER, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
fresh_folder(WORK)
check_links_only_the_system(PLAYER)


def geometry(window):
    facts = run("xwininfo", "-id", window)
    size = {}
    for line in facts.splitlines():
        line = line.strip()
        for key in ("Width:", "Height:"):
            if line.startswith(key):
                size[key] = int(line.split()[1])
    return size.get("Width:"), size.get("Height:")


def settled_geometry(window, wanted):
    return poll(lambda: geometry(window), lambda size: size == wanted)


def differing_pixels(a, b, region):
    """Pixels of `region` (w x h + x + y) that differ between the PNG files a and b."""
    crops = []
    for n, image in enumerate((a, b)):
        crops.append(os.path.join(WORK, "crop%d.png" % n))
        run("convert", image, "-crop", region, "+repage", crops[-1])
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "4%", crops[0], crops[1],
                             "null:"], capture_output=True, text=True)
    return int(float(result.stderr.split()[0]))


# A 400 x 300 picture with a ramp, so a blank or shifted window shows.
picture = os.path.join(WORK, "picture.jpg")
run("convert", "-size", "300x400", "gradient:#203060-#e0c080", "-rotate", "90", "-quality", "95",
    picture)
expected = os.path.join(WORK, "picture.png")
run("convert", picture, expected)
card = os.path.join(WORK, "card")
run("python3", WRITER, card, PLAYER, "Single=" + picture)
os.chmod(card, 0o755)

process = start(card)
window = wait_for_window("card", process)
check(window is not None, "the greeting opens a window titled with its file's name")
if window:
    size = settled_geometry(window, (400, 300))
    check(size == (400, 300), "the window has the picture's size: %s" % (size,))
    shot = os.path.join(WORK, "before.png")
    run("import", "-window", window, shot)
    check(differing_pixels(shot, expected, "400x300+0+0") < 40, "the window shows the picture")

    run("xdotool", "mousemove", "--window", window, "200", "200", "click", "1")
    burst, far = 0, 0
    for attempt in range(20):  # up to 2 s
        time.sleep(0.1)
        after = os.path.join(WORK, "after.png")
        run("import", "-window", window, after)
        burst = differing_pixels(after, expected, "120x100+140+100")  # around (200, 150)
        far = differing_pixels(after, expected, "40x40+0+0")
        if burst > 20:
            break
    check(burst > 20, "a click sets off a firework above it (%d pixels changed)" % burst)
    check(far == 0, "pixels far from the firework stay the picture's (%d changed)" % far)

    run("xdotool", "windowfocus", "--sync", window, "key", "f")
    size = settled_geometry(window, (1024, 768))
    check(size == (1024, 768), "f makes the window cover the screen: %s" % (size,))
    run("import", "-window", "root", os.path.join(WORK, "full_screen.png"))
    run("xdotool", "windowfocus", "--sync", window, "key", "f")
    size = settled_geometry(window, (400, 300))
    check(size == (400, 300), "f again restores it: %s" % (size,))
    run("xdotool", "windowfocus", "--sync", window, "key", "q")
check(finished(process) == 0, "q ends the greeting with status 0")
errors = process.stderr.read()
check("ALSA" not in errors, "no sound device: silent (%s)" % errors.strip())



def window_state(window, full_screen):
    """The window's _NET_WM_STATE once it is full screen or not as asked."""
    return poll(lambda: run("xprop", "-id", window, "_NET_WM_STATE"),
                lambda state: ("_NET_WM_STATE_FULLSCREEN" in state) == full_screen)


def full_screen_under_a_window_manager():
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=ENV)
    try:
        # openbox names itself on the root window once it manages the screen.
        poll(lambda: run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"), lambda s: "window id" in s)
        process = start(card)
        window = wait_for_window("card", process)
        check(window is not None, "under openbox the greeting opens its window")
        if not window:
            return
        # A key pressed before openbox manages the window would ask an unmanaged window.
        poll(lambda: run("xprop", "-id", window, "_NET_FRAME_EXTENTS"), lambda s: "=" in s)
        run("xdotool", "windowfocus", "--sync", window, "key", "f")
        state = window_state(window, True)
        check("_NET_WM_STATE_FULLSCREEN" in state, "f asks for full screen: " + state.strip())
        check("_NET_WM_STATE_MAXIMIZED" not in state, "f does not maximise: " + state.strip())
        size = settled_geometry(window, (1024, 768))
        check(size == (1024, 768), "full screen covers the screen, title bar and all: %s" % (size,))
        run("import", "-window", "root", os.path.join(WORK, "full_screen_openbox.png"))
        run("xdotool", "windowfocus", "--sync", window, "key", "f")
        state = window_state(window, False)
        check("_NET_WM_STATE_FULLSCREEN" not in state, "f again leaves full screen: " + state.strip())
        size = settled_geometry(window, (400, 300))
        check(size == (400, 300), "and restores the picture's size: %s" % (size,))
        run("xdotool", "windowfocus", "--sync", window, "key", "q")
        check(finished(process) == 0, "q ends the greeting under openbox")
    finally:
        manager.terminate()
        manager.wait()


check_cut_short_package(card, "greeting")
full_screen_under_a_window_manager()
finish()

"""What the players' outside referees share: checks that are counted, X11 windows found by name
through xdotool, pixels read through ImageMagick, and the players' own libraries judged.
"""
import os
import shutil
import subprocess
import sys
import time

FAILURES = []
ENV = dict(os.environ)
STARTED = time.monotonic()


def check(condition, what):
    # The time since the start shows, on a loaded machine, which step took it.
    print("%-5s%6.1f s  %s" % ("ok" if condition else "FAIL", time.monotonic() - STARTED, what),
          flush=True)
    if not condition:
        FAILURES.append(what)


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs).stdout


# How long a step may take before it counts as failed. A loaded machine is slow to start a
# program and to map, resize and repaint windows; every wait ends as soon as what it waits for
# happens, so this much is spent only on a failure.
PATIENCE = 60


def windows_named(name, process=None):
    """The visible windows titled `name`; with `process`, only those that process shows."""
    owner = ["--all", "--pid", str(process.pid)] if process else []
    return subprocess.run(["xdotool", "search", "--onlyvisible", *owner, "--name", "^%s$" % name],
                          capture_output=True, text=True).stdout.split()


def poll(read, done, seconds=PATIENCE):
    """Reads until done(value) holds or `seconds` have passed, and gives the last value read."""
    end = time.time() + seconds
    while True:
        value = read()
        if done(value) or time.time() >= end:
            return value
        time.sleep(0.1)


def wait_for_window(name, process):
    """The window `process` shows titled `name`, once it is there; None when the process ends
    without one."""
    found = poll(lambda: windows_named(name, process),
                 lambda windows: windows or process.poll() is not None)
    return found[0] if found else None


def pixel(png, x, y):
    text = run("convert", png, "-format", "%%[fx:int(255*p{%d,%d}.r)],%%[fx:int(255*p{%d,%d}.g)],"
               "%%[fx:int(255*p{%d,%d}.b)]" % (x, y, x, y, x, y), "info:")
    return tuple(int(v) for v in text.split(","))


def near(a, b, tolerance=12):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def start(path, *arguments):
    return subprocess.Popen([path, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, env=ENV)


def finished(process, seconds=PATIENCE):
    try:
        process.wait(timeout=seconds)
        return process.returncode
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None


def fresh_folder(work):
    """An empty work folder, also the players' runtime folder for their lock files."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work, mode=0o700)
    ENV["XDG_RUNTIME_DIR"] = work


def check_links_only_the_system(player):
    name = os.path.basename(player)
    dynamic = run("readelf", "-d", player)
    check("RPATH" not in dynamic and "RUNPATH" not in dynamic, name + " has no RPATH or RUNPATH")
    build_tree = os.path.dirname(os.path.dirname(os.path.abspath(player)))
    for line in run("ldd", player).splitlines():
        if "=>" in line:
            target = line.split("=>")[1].split("(")[0].strip()
            check(target.startswith(("/lib", "/usr/lib")) and not target.startswith(build_tree),
                  "library from the system: " + line.strip())
    check("velmora" not in dynamic.lower() and "pictavo" not in dynamic.lower(),
          name + " needs none of the project's libraries")


def check_cut_short_package(package, what):
    """A copy of `package` without its last 20 bytes: no window, one line, status 1."""
    cut = os.path.join(os.path.dirname(package), "Cut")
    with open(package, "rb") as source, open(cut, "wb") as target:
        target.write(source.read()[:-20])
    os.chmod(cut, 0o755)
    process = start(cut)
    check(finished(process) == 1, "a truncated copy ends with status 1")
    errors = process.stderr.read()
    check("Cut: no %s is attached, or the file is incomplete\n" % what in errors,
          "a truncated copy says so on standard error: " + errors.strip())
    check(not windows_named("Cut"), "a truncated copy shows no window")


def finish():
    sys.exit(1 if FAILURES else 0)

#!/usr/bin/env python3
"""Plays the browser build in headless Chromium and checks what it shows.

Serves build-web/site with scripts/serve-web.sh, opens the page in Debian's
chromium (driven over the DevTools protocol on a pipe, so nothing but the
standard library is needed), and checks:
  1. the title screen appears (its pixels, sampled from screenshots);
  2. the canvas draws at the design size; a click on Play leads to the next
     screen, the story before level 1 (its pixels), and sound is running;
     Skip leads to level 1, where a gem dragged from the tray lands on the
     board (its pixels);
  3. the save game written by the game is in IndexedDB, and after a reload
     of the page the game has read it back (the visit counter counts on and
     the title greets a returning player).
Prints the start-up time to the title and the frame rate on it. Exit status 0
when every check holds.

usage: tests/web/browser_test.py [--site DIR] [--port N] [--shots DIR]
"""
import argparse
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DESIGN_W, DESIGN_H = 1280, 960
PLAY_BUTTON = (440, 470)
SKIP_BUTTON = (540, 820)   # on the story screen
TRAY_GEM = (1080, 290)     # the first of the level's three tray pieces
BOARD_CELL = (690, 510)    # an empty cell of level 1's board
SAVE_KEY = "/save/Vantorel/Tarrowind/savegame.lua"


# ---- PNG decoding (8-bit RGB/RGBA, not interlaced: what Chromium writes) ----

def decode_png(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unsupported PNG layout"
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


class Picture:
    def __init__(self, png):
        self.width, self.height, self.channels, self.rows = decode_png(png)

    def at(self, x, y):
        """Colour (r, g, b) at a point of the design space."""
        px = int(x * self.width / DESIGN_W)
        py = int(y * self.height / DESIGN_H)
        row = self.rows[py]
        return tuple(row[px * self.channels:px * self.channels + 3])


def near(colour, expected, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


# ---- DevTools protocol over a pipe -------------------------------------------------

class Browser:
    def __init__(self, chromium, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # The pipe protocol reads commands on fd 3 and writes on fd 4.
        def fds():
            # Through fresh copies: a pipe end may already sit on fd 3 or 4.
            reading, writing = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(reading, 3)
            os.dup2(writing, 4)
        args = [chromium, "--headless=new", "--remote-debugging-pipe", "--no-sandbox",
                "--user-data-dir=" + profile, "--window-size=%d,%d" % (DESIGN_W, DESIGN_H),
                "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
                "--autoplay-policy=no-user-gesture-required", "--no-first-run", "--mute-audio",
                "about:blank"]
        # fds 3 and 4 are made in the child after fork, so no fd closing may
        # run after them (the pipe's other ends are close-on-exec).
        self.process = subprocess.Popen(args, preexec_fn=fds, close_fds=False,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.session = None
        self.console = []

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()

    def _read_message(self, timeout):
        deadline = time.time() + timeout
        while b"\0" not in self.buffer:
            import select
            left = deadline - time.time()
            if left <= 0:
                raise TimeoutError("no answer from the browser")
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if ready:
                chunk = os.read(self.from_browser, 1 << 20)
                if not chunk:
                    raise RuntimeError("the browser closed the pipe")
                self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, timeout=60, session=True):
        self.next_id += 1
        command = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            command["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(command).encode() + b"\0")
        while True:
            try:
                message = self._read_message(timeout)
            except TimeoutError:
                raise TimeoutError("no answer from the browser to %s within %d s" % (method, timeout))
            if message.get("method") == "Runtime.consoleAPICalled":
                args = message["params"].get("args", [])
                self.console.append(" ".join(str(a.get("value", "")) for a in args))
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})

    def open(self, url):
        target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]
        self.call("Page.enable")
        self.call("Runtime.enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": DESIGN_W, "height": DESIGN_H, "deviceScaleFactor": 1, "mobile": False})
        self.call("Page.navigate", {"url": url})

    def evaluate(self, expression, timeout=30):
        result = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True}, timeout=timeout)
        if "exceptionDetails" in result:
            raise RuntimeError("page script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def screenshot(self):
        data = self.call("Page.captureScreenshot", {"format": "png"}, timeout=120)["data"]
        return base64.b64decode(data)

    def drag(self, x0, y0, x1, y1, steps=10):
        """Presses at one design point, moves in steps and releases at another."""
        self.call("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x0, "y": y0})
        self.call("Input.dispatchMouseEvent", {"type": "mousePressed", "x": x0, "y": y0, "button": "left",
                                               "buttons": 1, "clickCount": 1})
        for i in range(1, steps + 1):
            x, y = x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps
            self.call("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y, "button": "left",
                                                   "buttons": 1})
            time.sleep(0.1)
        self.call("Input.dispatchMouseEvent", {"type": "mouseReleased", "x": x1, "y": y1, "button": "left",
                                               "buttons": 0, "clickCount": 1})

    def click(self, x, y):
        # Design coordinates: the page letterboxes the canvas into the
        # viewport, which here has the design's own size.
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            params = {"type": kind, "x": x, "y": y}
            if kind != "mouseMoved":
                params.update(button="left", clickCount=1)
            self.call("Input.dispatchMouseEvent", params)
            time.sleep(0.3)


# ---- what the screens look like ------------------------------------------------

def read_save(browser):
    """The save game's text as stored in IndexedDB, or None."""
    return browser.evaluate("""new Promise(function (done) {
        var open = indexedDB.open('/save');
        open.onerror = function () { done(null); };
        open.onsuccess = function () {
            var db = open.result;
            if (!db.objectStoreNames.contains('FILE_DATA')) { done(null); return; }
            var get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('%s');
            get.onsuccess = function () {
                var entry = get.result;
                done(entry && entry.contents ? new TextDecoder().decode(entry.contents) : null);
            };
            get.onerror = function () { done(null); };
        };
    })""" % SAVE_KEY)


def wait_for(what, check, timeout, interval=1.0):
    deadline = time.time() + timeout
    last = None
    while time.time() < deadline:
        last = check()
        if last:
            return last
        time.sleep(interval)
    raise AssertionError("timed out waiting for " + what)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", default=os.path.join(ROOT, "build-web", "site"))
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--shots", default=None, help="folder for the screenshots")
    parser.add_argument("--timeout", type=float, default=240, help="seconds allowed to reach the title")
    options = parser.parse_args()

    chromium = shutil.which("chromium")
    if not chromium:
        print("browser_test: chromium is not installed (apt-get install chromium)", file=sys.stderr)
        return 2
    port = options.port
    if not port:
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
    shots = options.shots or tempfile.mkdtemp(prefix="tw-web-shots-")
    os.makedirs(shots, exist_ok=True)
    profile = tempfile.mkdtemp(prefix="tw-web-profile-")
    server = subprocess.Popen([os.path.join(ROOT, "scripts", "serve-web.sh"), str(port), options.site],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    failures = []
    browser = None
    try:
        wait_for("the server", lambda: _port_open(port), 20, 0.2)
        browser = Browser(chromium, profile)
        url = "http://127.0.0.1:%d/" % port

        def title_shown(picture):
            # The title's blue sky (the splash pictures stand on white), and
            # the sky lighter between the buttons than at the top.
            sky, middle = picture.at(100, 100), picture.at(640, 470)
            return sky[2] > 170 and sky[2] - sky[0] > 60 and sum(middle) > sum(sky)

        def shot(name):
            png = browser.screenshot()
            with open(os.path.join(shots, name + ".png"), "wb") as f:
                f.write(png)
            return Picture(png)

        def reach_title(name):
            started = time.time()
            if name == "title":
                browser.open(url)
            else:
                # A screenshot asked for while the old page is being replaced
                # is never answered: wait for the new document first.
                before = browser.evaluate("performance.timeOrigin")
                browser.call("Page.reload", timeout=180)
                wait_for("the reloaded page", lambda: browser.evaluate("performance.timeOrigin") != before, 60, 0.5)

            first_frame = []

            def ready():
                isolated = browser.evaluate("self.crossOriginIsolated === true")
                if not isolated:
                    raise AssertionError("the page is not cross-origin isolated (headers)")
                if not first_frame and browser.evaluate("(typeof Module !== 'undefined' && Module.frames) || 0"):
                    # The page's own clock, from the start of its navigation.
                    first_frame.append((browser.evaluate("Module.firstFrameAt || 0") or 0) / 1000.0)
                picture = shot(name)
                return picture if title_shown(picture) else None
            wait_for("the title screen", ready, options.timeout, 0.5)
            shown = time.time() - started
            time.sleep(1.5)  # the buttons' fade-in
            print("browser_test: %s: first frame %.2f s after the page's navigation began; title seen %.1f s "
                  "after the page was %s (splash pictures included)"
                  % (name, first_frame[0] if first_frame else -1, shown, "opened" if name == "title" else "reloaded"))
            return shot(name)

        title = reach_title("title")
        if not title_shown(title):
            failures.append("title screen pixels")
        first_save = wait_for("the first save game", lambda: read_save(browser), 30)
        if "starts = 1" not in first_save:
            failures.append("first visit's save game: %r" % first_save)

        frames = browser.evaluate("Module.frames || 0")
        time.sleep(5)
        rate = ((browser.evaluate("Module.frames || 0") or 0) - (frames or 0)) / 5.0
        print("browser_test: %.1f frames/s on the title screen" % rate)
        if rate <= 0:
            failures.append("the game drew no frame in 5 s on the title screen")

        size = browser.evaluate("canvas.width + 'x' + canvas.height")
        if size != "%dx%d" % (DESIGN_W, DESIGN_H):
            failures.append("the canvas draws %s pixels, not the design size" % size)

        background = title.at(100, 100)
        browser.click(*PLAY_BUTTON)
        # The click is the player's first touch of the page, which lets sound start.
        audio = browser.evaluate("Module.SDL2 && Module.SDL2.audioContext ? "
                                 "Module.SDL2.audioContext.state + ' at ' + Module.SDL2.audioContext.sampleRate + ' Hz'"
                                 " : 'none'")
        print("browser_test: sound output: %s" % audio)
        if not audio.startswith("running"):
            failures.append("no running sound output after the click: %s" % audio)

        def story_shown():
            # The story screen dims the title's sky and puts its dark text
            # panel where the title shows sky between its buttons.
            picture = shot("story")
            return picture if not near(picture.at(100, 100), background, 4) and \
                not near(picture.at(640, 470), title.at(640, 470), 4) else None
        try:
            wait_for("the story screen", story_shown, 90, 2.0)
            # Skip the story, then play: drag the tray's first gem onto a
            # board cell.
            time.sleep(2)  # the story's buttons slide in
            browser.click(*SKIP_BUTTON)

            def is_red(colour):
                return colour[0] > 150 and colour[0] > 2 * colour[1] and colour[0] > 2 * colour[2]
            wait_for("the level board", lambda: is_red(shot("level").at(*TRAY_GEM)), 90, 2.0)
            time.sleep(2)  # the board's entrance
            browser.drag(TRAY_GEM[0], TRAY_GEM[1], BOARD_CELL[0], BOARD_CELL[1])
            def gem_on_board():
                # One screenshot: the tray slot emptied and the cell took the gem.
                picture = shot("played")
                return not is_red(picture.at(*TRAY_GEM)) and picture.at(*BOARD_CELL)[1] < 150
            wait_for("the gem on the board", gem_on_board, 60, 2.0)
        except AssertionError as error:
            failures.append(str(error))

        again = reach_title("title-reloaded")
        if not title_shown(again):
            failures.append("title screen pixels after the reload")
        # The game counts its starts in the save game: the second start can
        # only write 2 when it read the first start's 1 back from IndexedDB.
        wait_for("the save game after the reload", lambda: "starts = 2" in (read_save(browser) or ""), 60)
        # The status line greets a returning player differently.
        if all(title.at(x, 880) == again.at(x, 880) for x in range(400, 880, 8)):
            failures.append("the title's status line did not change after the reload")
    except (AssertionError, TimeoutError, RuntimeError) as error:
        failures.append(str(error))
    finally:
        if browser:
            for line in browser.console[-20:]:
                print("browser_test: console: " + line)
            browser.close()
        server.terminate()
        server.wait()
        shutil.rmtree(profile, ignore_errors=True)

    print("browser_test: screenshots in " + shots)
    for failure in failures:
        print("browser_test: FAILED: " + failure)
    print("browser_test: %s" % ("passed" if not failures else "failed"))
    return 0 if not failures else 1


def _port_open(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return True
    except OSError:
        return False


if __name__ == "__main__":
    sys.exit(main())

"""Headless Chromium driven over the DevTools protocol, with no package beyond
Python's own: the protocol runs over a pair of pipes (--remote-debugging-pipe),
and the site is served by http.server on 127.0.0.1.

Chromium is TREIZE_CHROMIUM when set, otherwise the first of chromium,
chromium-browser and google-chrome on PATH. Its own messages go to the file
TREIZE_CHROMIUM_LOG when set, and nowhere otherwise.
"""

import base64
import fcntl
import functools
import http.server
import io
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time


def find_chromium():
    named = os.environ.get('TREIZE_CHROMIUM')
    if named:
        return named
    for name in ('chromium', 'chromium-browser', 'google-chrome'):
        path = shutil.which(name)
        if path:
            return path
    raise RuntimeError('no Chromium found: install the Debian package chromium or set TREIZE_CHROMIUM')


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass

    def end_headers(self):
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()


class Site:
    """The folder `root` served on 127.0.0.1 at a free port, for the lifetime of the object."""

    def __init__(self, root):
        handler = functools.partial(QuietHandler, directory=root)
        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.url = f'http://127.0.0.1:{self.server.server_address[1]}/'
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class ProtocolError(RuntimeError):
    pass


class Chromium:
    """One headless browser with one page, at `width` x `height` CSS pixels, scale 1."""

    def __init__(self, width=1600, height=1200, extra_arguments=()):
        self.profile = tempfile.mkdtemp(prefix='treize-chromium-')
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        arguments = [
            find_chromium(), '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--no-default-browser-check', '--disable-background-networking', '--disable-component-update',
            '--disable-sync', '--disable-extensions', '--mute-audio', '--hide-scrollbars',
            '--force-color-profile=srgb', '--force-device-scale-factor=1',
            f'--window-size={width},{height}', f'--user-data-dir={self.profile}',
            '--remote-debugging-pipe', *extra_arguments, 'about:blank',
        ]
        # Chromium refuses to run as root inside its sandbox.
        if os.geteuid() == 0:
            arguments.insert(1, '--no-sandbox')

        def give_pipes():
            # By way of free numbers above 4, so that neither pipe is overwritten
            # by the other, and dup2 clears close-on-exec even where a pipe is
            # already 3 or 4.
            high = [fcntl.fcntl(fd, fcntl.F_DUPFD, 10) for fd in (to_browser_read, from_browser_write)]
            os.dup2(high[0], 3)
            os.dup2(high[1], 4)

        self.process = subprocess.Popen(arguments, preexec_fn=give_pipes, close_fds=False,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=open(os.environ.get('TREIZE_CHROMIUM_LOG', os.devnull), 'ab'))
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.next_id = 0
        self.replies = {}
        self.events = queue.Queue()
        self.lock = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

        page = next(t for t in self.call('Target.getTargets')['targetInfos'] if t['type'] == 'page')
        self.session = self.call('Target.attachToTarget', targetId=page['targetId'], flatten=True)['sessionId']
        self.send('Page.enable')
        self.send('Runtime.enable')
        self.send('Emulation.setDeviceMetricsOverride', width=width, height=height, deviceScaleFactor=1,
                  mobile=False)

    def _read(self):
        buffer = b''
        while True:
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                break
            buffer += chunk
            while b'\0' in buffer:
                text, buffer = buffer.split(b'\0', 1)
                message = json.loads(text)
                if 'id' in message:
                    with self.lock:
                        self.replies[message['id']] = message
                        self.lock.notify_all()
                else:
                    self.events.put(message)
        with self.lock:
            self.replies[None] = {'error': {'message': 'Chromium closed the protocol pipe'}}
            self.lock.notify_all()

    def call(self, method, session=None, timeout=30, **params):
        with self.lock:
            self.next_id += 1
            number = self.next_id
        message = {'id': number, 'method': method, 'params': params}
        if session:
            message['sessionId'] = session
        os.write(self.to_browser, json.dumps(message).encode() + b'\0')
        deadline = time.monotonic() + timeout
        with self.lock:
            while number not in self.replies and None not in self.replies:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise ProtocolError(f'{method}: no reply in {timeout} s')
                self.lock.wait(left)
            reply = self.replies.pop(number, None) or self.replies[None]
        if 'error' in reply:
            raise ProtocolError(f"{method}: {reply['error'].get('message')}")
        return reply['result']

    def send(self, method, **params):
        return self.call(method, session=self.session, **params)

    def navigate(self, url):
        self.send('Page.navigate', url=url)

    def evaluate(self, expression):
        """The value of `expression`; when it is a promise, the value it settles with."""
        result = self.send('Runtime.evaluate', expression=expression, returnByValue=True, awaitPromise=True)
        if 'exceptionDetails' in result:
            raise ProtocolError(f'{expression}: {result["exceptionDetails"].get("text")}')
        return result['result'].get('value')

    def wait_for(self, expression, timeout=30):
        """Polls `expression` until it is true; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = self.evaluate(expression)
            except ProtocolError:  # the page is between documents
                value = None
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError(f'{expression} still false after {timeout} s')
            time.sleep(0.05)

    def screenshot(self):
        """The page as a PIL image (RGB)."""
        from PIL import Image
        data = base64.b64decode(self.send('Page.captureScreenshot', format='png')['data'])
        return Image.open(io.BytesIO(data)).convert('RGB')

    # Keys as a keyboard sends them: (key, code, Windows key code, text).
    KEYS = {
        ' ': ('Space', 32, ' '), 'Tab': ('Tab', 9, ''), 'Enter': ('Enter', 13, '\r'),
        'Escape': ('Escape', 27, ''), 'Home': ('Home', 36, ''), 'End': ('End', 35, ''),
        'ArrowLeft': ('ArrowLeft', 37, ''), 'ArrowRight': ('ArrowRight', 39, ''),
        'ArrowUp': ('ArrowUp', 38, ''), 'ArrowDown': ('ArrowDown', 40, ''),
        ',': ('Comma', 188, ','), '.': ('Period', 190, '.'), '?': ('Slash', 191, '?'),
    }

    def press(self, key, shift=False):
        """One key pressed and released, as real input (Input.dispatchKeyEvent)."""
        if key in self.KEYS:
            code, number, text = self.KEYS[key]
        elif len(key) == 1 and key.isalnum():
            code = f'Digit{key}' if key.isdigit() else f'Key{key.upper()}'
            number, text = ord(key.upper()), key
        else:
            raise ValueError(f'no such key {key!r}')
        modifiers = 8 if shift or key == '?' else 0
        common = dict(key=key, code=code, windowsVirtualKeyCode=number, nativeVirtualKeyCode=number,
                      modifiers=modifiers)
        self.send('Input.dispatchKeyEvent', type='keyDown' if text else 'rawKeyDown', text=text,
                  unmodifiedText=text, **common)
        self.send('Input.dispatchKeyEvent', type='keyUp', **common)

    def click(self, x, y):
        """A mouse click at (x, y) CSS pixels, with the move that comes before it."""
        self.send('Input.dispatchMouseEvent', type='mouseMoved', x=x, y=y)
        for kind in ('mousePressed', 'mouseReleased'):
            self.send('Input.dispatchMouseEvent', type=kind, x=x, y=y, button='left', buttons=1, clickCount=1)

    def tap(self, x, y):
        """A one-finger tap at (x, y) CSS pixels."""
        self.send('Input.dispatchTouchEvent', type='touchStart', touchPoints=[{'x': x, 'y': y}])
        self.send('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])

    def box(self, selector):
        """The element's box in CSS pixels (x, y, width, height), or None."""
        return self.evaluate(f"(() => {{ const e = document.querySelector({json.dumps(selector)}); if (!e) return null;"
                             " const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")

    def choose_files(self, selector, paths):
        document = self.send('DOM.getDocument')['root']['nodeId']
        node = self.send('DOM.querySelector', nodeId=document, selector=selector)['nodeId']
        self.send('DOM.setFileInputFiles', nodeId=node, files=[str(p) for p in paths])

    def drop(self, paths, x=100, y=100):
        """Drags files or folders from the desktop and drops them on the page at (x, y)."""
        data = {'items': [], 'files': [str(p) for p in paths], 'dragOperationsMask': 1}
        for kind in ('dragEnter', 'dragOver', 'drop'):
            self.send('Input.dispatchDragEvent', type=kind, x=x, y=y, data=data)

    def processes(self):
        """Chromium's process and all of its descendants, by pid."""
        children = {}
        for entry in os.listdir('/proc'):
            if entry.isdigit():
                try:
                    with open(f'/proc/{entry}/stat') as f:
                        parent = int(f.read().rsplit(')', 1)[1].split()[1])
                except OSError:
                    continue
                children.setdefault(parent, []).append(int(entry))
        found, todo = [], [self.process.pid]
        while todo:
            pid = todo.pop()
            found.append(pid)
            todo.extend(children.get(pid, []))
        return found

    def close(self):
        try:
            self.call('Browser.close', timeout=5)
        except (ProtocolError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

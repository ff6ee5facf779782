#!/usr/bin/python3
"""The playground, tried for real in a headless browser.

    web_test.py SITE LISP EXAMPLES

Serves SITE, the built playground (tools/web.sh build), from a local static
server that sends no special headers, as `python3 -m http.server` does, and
drives the page in headless Chromium through chromedriver, typing at its
console as a person would.  The page must show what a terminal shows: the
output of LISP, the native program, for the same input, with each typed
line after the prompt that read it.  EXAMPLES is the folder of example load
files and their expected transcripts.
"""

import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

SITE = os.path.abspath(sys.argv[1])
LISP = os.path.abspath(sys.argv[2])
EXAMPLES = os.path.abspath(sys.argv[3])
TIMEOUT = 30.0  # seconds to wait for the page to get anywhere
PROMPT = "lisp> "
PIECE = 999  # the longest piece of a line that one read takes

# A computation of some 2^40 applications that allocates nothing and nests
# no deeper than 40: it runs until it is stopped.
ENDLESS = [
    "(setq d 40)",
    "(setq f (lambda () (cond ((> d 0) (cond ((setq d (- d 1)) (+ (cond"
    " ((setq d (+ d 1)) 0)) (+ (f) (f)))))) (t 1))))",
]

# Nesting without end, of every kind: each must stop with "Stack overflow"
# before the browser's own stack runs out, and the session goes on.  An
# expression that nests too deep to be read leaves the rest of its line to
# be read after the error, deep again; a load command that fails ends that.
OVERFLOW = "** ERROR : Stack overflow\n\n" + PROMPT
ENDLESS_NESTING = {
    "a call": (["(setq f (lambda () (f)))", "(f)"], OVERFLOW),
    "a call in cond": (["(setq f (lambda () (cond (t (f)))))", "(f)"], OVERFLOW),
    "a call through eval":
        (["(setq g (lambda () (eval (quote (g)))))", "(g)"], OVERFLOW),
    "a macro": (["(setq m (macro () (quote (m))))", "(m)"], OVERFLOW),
    "an argument of a built-in":
        (["(setq p (lambda () (+ 1 (p))))", "(p)"], OVERFLOW),
    "an element of a list": (["(setq p (lambda () (list 1 (p))))", "(p)"], OVERFLOW),
    "reading": (["'" + "(" * 900] * 40 + ["\\f none"],
                "** ERROR : File not found  'none.lisp'\n\n" + PROMPT),
}


def pieces(text):
    """How many reads the typed line takes: pieces of 999 bytes."""
    return (len(text.encode()) + 1 + PIECE - 1) // PIECE


def native(lines):
    """What LISP writes for the typed lines, run in a folder holding the
    example files."""
    work = tempfile.mkdtemp()
    try:
        for name in os.listdir(EXAMPLES):
            if name.endswith(".lisp"):
                shutil.copy(os.path.join(EXAMPLES, name), work)
        p = subprocess.run([LISP], input="".join(l + "\n" for l in lines).encode(),
                           cwd=work, stdout=subprocess.PIPE, timeout=TIMEOUT)
        return p.stdout.decode("utf-8", "replace"), p.returncode
    finally:
        shutil.rmtree(work)


def as_typed(output, lines, end_of_input):
    """The program's output as a terminal shows it: each typed line after
    the prompt that read it (the output must not itself hold a prompt), and
    a line break after the last prompt at the end of input."""
    shown = ""
    rest = output
    for text in lines:
        for piece in range(pieces(text)):
            if PROMPT not in rest:  # the session ended before this line
                return shown + rest
            at = rest.index(PROMPT) + len(PROMPT)
            shown += rest[:at] + (text + "\n" if piece == 0 else "")
            rest = rest[at:]
    if end_of_input and rest.endswith(PROMPT):
        rest += "\n"
    return shown + rest


class Server:
    """SITE from a local static server, on a port of its own."""

    def __init__(self, handler_class):
        handler = functools.partial(handler_class, directory=SITE)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join()


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Unaware(Quiet):
    """A server that does not know WebAssembly files: bytes of no type."""
    extensions_map = {**Quiet.extensions_map, ".wasm": "application/octet-stream"}


class Page:
    """The playground in the browser."""

    def __init__(self, driver, url):
        self.d = driver
        self.url = url

    def open(self):
        self.d.get(self.url)
        self.wait_until_reading(0)
        self.line = self.d.find_element(By.ID, "line")

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def transcript(self):
        return self.js("return document.getElementById('transcript').textContent")

    def state(self):
        return self.js("const c = document.getElementById('console');"
                       "return [c.dataset.state, Number(c.dataset.read)];")

    def status(self):
        return self.d.find_element(By.ID, "status").text

    def wait_for(self, what, test):
        deadline = time.time() + TIMEOUT
        while not test():
            if time.time() > deadline:
                raise AssertionError("waited for %s; state %r, transcript ends %r"
                                     % (what, self.state(), self.transcript()[-300:]))
            time.sleep(0.02)

    def wait_until_reading(self, lines_read):
        self.wait_for("the prompt", lambda: self.state() == ["reading", lines_read])

    def wait_until(self, state):
        self.wait_for(state, lambda: self.state()[0] == state)

    def type(self, text):
        """Types text and Enter; a long text is put in the input at once."""
        if len(text) > 80:
            self.js("arguments[0].value = arguments[1]", self.line, text)
            self.line.send_keys(Keys.ENTER)
        else:
            self.line.send_keys(text + Keys.ENTER)

    def session(self, lines):
        """Types the lines, each after the prompt that is to read it, until
        the session ends."""
        for text in lines:
            state, read = self.state()
            if state == "ended":
                return
            self.type(text)
            self.wait_for("the line to be read", lambda: self.state()[1] == read + 1)
            self.wait_for("the evaluation", lambda: self.state()[0] != "running")

    def press(self, key):
        self.line.send_keys(key)

    def click(self, element_id):
        self.d.find_element(By.ID, element_id).click()


def expect_equal(what, shown, expected):
    if shown != expected:
        at = next((i for i, (a, b) in enumerate(zip(shown, expected)) if a != b),
                  min(len(shown), len(expected)))
        raise AssertionError("%s differs at %d: shown %r, expected %r"
                             % (what, at, shown[max(0, at - 80):at + 80],
                                expected[max(0, at - 80):at + 80]))


def expect_ended(page, status):
    page.wait_until("ended")
    assert "exit status %d" % status in page.status(), page.status()
    assert not page.line.is_enabled(), "the input still takes lines"


# The checks.  Each one starts from a freshly opened page.

def typed_session(page):
    lines = [
        "(+ 1 2)",
        "(car '(a b c)) (cdr '(a b c))",      # only a line's first expression
        "; a comment line",
        "(setq sq (lambda (x)",                 # one expression, three lines
        "",
        "  (* x x)))",
        "(sq 12)",
        "(sq)",                                 # error lines
        "undefined-name",
        ")",
        "1073741824",
        "(cons 'a 'b) ; the rest of the line",
        "'(é ü ∑)",                             # bytes of UTF-8 pass as they are
        "\\f closures",                         # a load command
        "(list " + "1 " * 600 + ")",            # a line of two pieces
        " " * 1000 + "(+ 2 3)",
        "'" + "(" * 500,                        # deep, over several lines
        "(" * 500 + ")" * 999,
        ")" * 2,
        "(* 6 7)",
    ]
    page.session(lines)
    page.press(Keys.CONTROL + "d")              # the end of input
    expect_ended(page, 1)
    output, status = native(lines)
    assert status == 1
    expect_equal("transcript", page.transcript(), as_typed(output, lines, True))


def examples(page):
    buttons = page.d.find_elements(By.CSS_SELECTOR, "#examples button")
    names = [b.get_attribute("data-example") for b in buttons]
    files = sorted(n[:-len(".lisp")] for n in os.listdir(EXAMPLES) if n.endswith(".lisp"))
    assert names == files, "examples listed: %r, files: %r" % (names, files)
    for name in names:
        page.open()
        page.d.find_element(By.CSS_SELECTOR, "#examples button[data-example='%s']"
                            % name).click()
        with open(os.path.join(EXAMPLES, name + ".out"), encoding="utf-8") as f:
            expected = as_typed(f.read(), ["\\f " + name], False)
        if expected.endswith(PROMPT):       # the load ended, the session goes on
            page.wait_until_reading(1)
        else:                               # the load ended the session
            expect_ended(page, 1)
        expect_equal("transcript of " + name, page.transcript(), expected)


def recall(page):
    page.session(["(+ 1 2)", "(* 6 7)"])
    page.line.send_keys("(- 9")                 # kept while earlier lines show
    page.press(Keys.UP)
    assert page.line.get_attribute("value") == "(* 6 7)"
    page.press(Keys.UP + Keys.UP)              # no further back than the first
    assert page.line.get_attribute("value") == "(+ 1 2)"
    page.press(Keys.DOWN + Keys.DOWN)
    assert page.line.get_attribute("value") == "(- 9"
    page.press(Keys.UP + Keys.UP + Keys.ENTER)
    page.wait_until_reading(3)
    assert page.transcript().endswith(PROMPT + "(+ 1 2)\n3\n" + PROMPT)


def ctrl_c_at_the_prompt(page):
    """Ctrl-C while a line is typed abandons the whole expression being read;
    the line stays in the transcript as typed."""
    page.session(["(list 1"])
    page.line.send_keys("2")
    page.press(Keys.CONTROL + "c")
    page.session(["(+ 1 1)"])
    assert page.transcript() == (PROMPT + "(list 1\n" + PROMPT + "2\n" + PROMPT
                                 + "(+ 1 1)\n2\n" + PROMPT), page.transcript()


def stop(page, how):
    page.session(ENDLESS)
    page.type("(f)")
    page.wait_until("running")
    time.sleep(0.5)
    # The page goes on answering while the interpreter works.
    asked = time.time()
    assert page.js("return 6 * 7") == 42
    assert time.time() - asked < 1, "the page kept the browser waiting"
    assert page.state()[0] == "running"
    how(page)
    page.wait_until_reading(3)
    assert page.transcript().endswith("(f)\n** ERROR : Interrupted\n\n" + PROMPT)
    page.session(["(+ 2 2)", "(> 40 d)"])      # goes on; nothing rolled back
    assert page.transcript().endswith("4\n" + PROMPT + "(> 40 d)\nt\n" + PROMPT)


def stop_button(page):
    stop(page, lambda p: p.click("stop"))


def ctrl_c_stops_an_evaluation(page):
    stop(page, lambda p: p.press(Keys.CONTROL + "c"))


def stop_deep_inside(page):
    """Stop reaches an evaluation nested deep, and all the stack is there
    again after it: a recursion goes as deep as before."""
    def deepest():
        page.session(["(setq n 0)", "(deep)", "n"])
        return int(page.transcript().split("\n")[-2])
    page.session(["(setq deep (lambda () (cond ((setq n (+ n 1)) (deep)))))"])
    before = deepest()
    page.session(ENDLESS + [
        "(setq down (lambda (n) (cond ((= n 0) (f)) (t (+ 0 (down (- n 1)))))))"])
    page.type("(down 400)")
    page.wait_until("running")
    time.sleep(0.5)
    page.click("stop")
    page.wait_until_reading(8)
    assert page.transcript().endswith("(down 400)\n** ERROR : Interrupted\n\n" + PROMPT)
    after = deepest()
    assert before == after, "nesting %d deep before, %d after" % (before, after)


def stack_overflow(page):
    for kind, (lines, ending) in ENDLESS_NESTING.items():
        before = len(page.transcript())
        page.session(lines)
        shown = page.transcript()[before:]
        assert OVERFLOW in shown and shown.endswith(ending), \
            "%s: %r" % (kind, shown[-200:])
    page.session(["(+ 1 2)"])                  # the session goes on
    assert page.transcript().endswith("(+ 1 2)\n3\n" + PROMPT)


FATAL_STOPS = {
    "No memory": ["(setq grow (lambda (l) (grow (cons 'x l))))", "(grow nil)"],
    "Symbol overflow": ["'(" + " ".join("s%d-%d" % (i, j) for j in range(120)) + ")"
                        for i in range(9)],
}


def fatal_stop_and_reset(page):
    for message, lines in FATAL_STOPS.items():
        page.open()
        page.session(["(setq x 5)"] + lines)
        expect_ended(page, 1)
        output, status = native(["(setq x 5)"] + lines)
        assert status == 1 and output.endswith(message + "\n"), output[-100:]
        expect_equal("transcript", page.transcript(),
                     as_typed(output, ["(setq x 5)"] + lines, False))
        page.click("reset")                   # a fresh session
        page.wait_until_reading(0)
        assert page.transcript() == PROMPT
        page.session(["x"])
        assert page.transcript().endswith("** ERROR : Undefined symbol 'x'\n\n"
                                          + PROMPT)


def reset_at_any_time(page):
    page.session(ENDLESS)
    page.type("(f)")
    page.wait_until("running")
    page.click("reset")                       # the running session is dropped
    page.wait_until_reading(0)
    time.sleep(0.3)
    assert page.transcript() == PROMPT        # and writes nothing more
    page.session(["d"])
    assert page.transcript().endswith("** ERROR : Undefined symbol 'd'\n\n" + PROMPT)


def nothing_but_its_own_files(page):
    """The page loads its own files only, and a new session loads none."""
    def loaded():
        return page.js("return performance.getEntriesByType('resource')"
                       ".map((e) => e.name)")
    first = loaded()
    assert first and all(u.startswith(page.url) for u in first), first
    page.click("reset")
    page.wait_until_reading(0)
    page.session(["(+ 1 2)"])
    assert loaded() == first, loaded()


def any_static_server(page):
    """A server that sends the module as bytes of no type will do too."""
    server = Server(Unaware)
    try:
        other = Page(page.d, server.url)
        other.open()
        other.session(["(+ 1 2)"])
        assert other.transcript() == PROMPT + "(+ 1 2)\n3\n" + PROMPT
    finally:
        server.stop()


CHECKS = [typed_session, examples, recall, ctrl_c_at_the_prompt, stop_button,
          ctrl_c_stops_an_evaluation, stop_deep_inside, stack_overflow,
          fatal_stop_and_reset, reset_at_any_time, nothing_but_its_own_files,
          any_static_server]


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage"]:
        options.add_argument(arg)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def main():
    server = Server(Quiet)
    driver = browser()
    passed = failed = 0
    try:
        page = Page(driver, server.url)
        page.open()
        first_prompt = page.js("return performance.getEntriesByName('first-prompt')"
                               "[0].startTime")
        print("first prompt %.0f ms after the page was opened" % first_prompt)
        for check in CHECKS:
            try:
                page.open()
                check(page)
                passed += 1
            except Exception as e:  # report every check, whatever went wrong
                failed += 1
                print("FAIL %s: %s %s" % (check.__name__, type(e).__name__, e))
    finally:
        driver.quit()
        server.stop()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

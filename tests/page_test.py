#!/usr/bin/python3
"""The collection's page in a real browser: Debian's Chromium, headless, driven through its
chromedriver by Selenium. The scan makes pages of the suite's fixtures, of hostile names and
texts, and of a generated collection; the tests sort, filter, open a file's details, follow the
URL's fragment, and read the DOM and a screenshot, while the page is watched for any request,
alert or breach of its Content-Security-Policy.

    page_test.py [--cross] MODPEEK_SCAN WRITE_FIXTURE_SEEDS

With MODPEEK_PAGE_SCREENSHOT naming a file, the page of the fixtures is saved there as a PNG
(the README's picture)."""

import json
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

CROSS = "--cross" in sys.argv[1:]
ARGUMENTS = [a for a in sys.argv[1:] if a != "--cross"]
if CROSS:
    print("the page is tested natively only: a build for another machine has no browser of its own")
    sys.exit(77)
SCAN, WRITE_FIXTURES = (os.path.abspath(program) for program in ARGUMENTS[:2])
sys.argv[1:] = ARGUMENTS[2:]

from selenium import webdriver  # noqa: E402 (after the cross stage's skip)
from selenium.common.exceptions import NoAlertPresentException  # noqa: E402
from selenium.webdriver.chrome.options import Options  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

# Texts that would be markup or script, were a page to take them as such.
HOSTILE_TITLE = "<svg/onload=alert(1)>"
HOSTILE_SAMPLES = ["<img src=x onerror=f()>", "</script><b>bold</b>"]
HOSTILE_MESSAGE = "</script><img src=x onerror=alert(1)>\r<script>alert(2)</script>\r&lt; \u00e9 <!--"
# File names that would steer a terminal or a page.
HOSTILE_NAMES = [
    "<img src=x onerror=alert(4)>.it",
    "\x1b[2J\x1b]0;title\a.mid",
    "\u202e3pm.\u2066\u200f.mid",
    "a\u2028b\u2029c.mid",
    "quote\" and ' and &amp;.mid",
]


def impulse_module(title, samples, message):
    """An Impulse Tracker module with the title, sample names and message given, and no
    patterns: its texts are what the test looks for."""
    orders = [255, 255]
    sample_at = 0xC0 + len(orders) + 4 * len(samples)
    sample_headers = b""
    for name in samples:
        header = bytearray(0x50)
        header[0:4] = b"IMPS"
        header[0x11] = 64
        header[0x13] = 64
        header[0x14:0x14 + 26] = name.encode("cp437")[:26].ljust(26, b"\0")
        sample_headers += bytes(header)
    text = message.encode("cp437") + b"\0"
    message_at = sample_at + len(sample_headers)
    head = bytearray(0xC0)
    head[0:4] = b"IMPM"
    head[4:30] = title.encode("cp437")[:26].ljust(26, b"\0")
    struct.pack_into("<HHHHHHHH", head, 0x20, len(orders), 0, len(samples), 0, 0x0214, 0x0200, 9, 1)
    head[0x30:0x36] = bytes([128, 48, 6, 125, 128, 0])
    struct.pack_into("<HI", head, 0x36, len(text), message_at)
    for channel in range(64):
        head[0x40 + channel] = 32
        head[0x80 + channel] = 64
    offsets = b"".join(struct.pack("<I", sample_at + 0x50 * i) for i in range(len(samples)))
    return bytes(head) + bytes(orders) + offsets + sample_headers + text


def run_scan(arguments, folder):
    done = subprocess.run([SCAN, *arguments], cwd=folder, capture_output=True, timeout=300)
    if done.returncode not in (0, 1):
        raise AssertionError(f"modpeek-scan {arguments}: status {done.returncode}: {done.stderr!r}")
    return done.stdout


def clock_seconds(text):
    """"3:42.4" or "1:02:05" in seconds; None for an empty cell."""
    if not text:
        return None
    total = 0.0
    for part in text.split(":"):
        total = total * 60 + float(part)
    return total


class Browser:
    """Headless Chromium with a profile inside the test's folder, watched for alerts, breaches
    of the page's policy and requests."""

    WATCH = """
        window.__alerts = [];
        for (const name of ["alert", "confirm", "prompt", "print", "open"]) {
            window[name] = (...words) => { window.__alerts.push([name, ...words.map(String)]); };
        }
        window.__breaches = [];
        document.addEventListener("securitypolicyviolation",
            (event) => window.__breaches.push(event.violatedDirective + " " + event.blockedURI));
    """

    def __init__(self, folder):
        options = Options()
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                         "--window-size=1280,800", "--no-first-run", "--no-default-browser-check",
                         f"--user-data-dir={folder}/profile", "--disable-features=Translate,MediaRouter"):
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        # The browser's profile, its caches and its temporary files all in the test's folder,
        # which goes with it.
        os.makedirs(f"{folder}/tmp", exist_ok=True)
        environment = dict(os.environ, HOME=str(folder), XDG_CONFIG_HOME=f"{folder}/config",
                           XDG_CACHE_HOME=f"{folder}/cache", TMPDIR=f"{folder}/tmp")
        service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver", env=environment)
        self.driver = webdriver.Chrome(service=service, options=options)
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": self.WATCH})

    def open(self, url):
        self.driver.get(url)
        self.wait(lambda: self.js("return document.querySelector('#rows tr[data-place]') !== null"))

    def js(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def wait(self, ready, seconds=20):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if ready():
                return
            time.sleep(0.05)
        raise AssertionError("the page did not get there")

    def requests(self):
        """Each document and the URL it asked for, from the browser's own log."""
        asked = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message.get("method") == "Network.requestWillBeSent":
                params = message["params"]
                asked.append((params.get("documentURL", ""), params["request"]["url"]))
        return asked

    def shown_rows(self):
        """The cells of the rows drawn, by their columns' keys."""
        return self.js("""
            const keys = [...document.querySelectorAll('#heads th')].map((th) => th.dataset.key);
            return [...document.querySelectorAll('#rows tr[data-place]')].map((tr) =>
                Object.fromEntries([...tr.cells].map((td, i) => [keys[i], td.textContent])));""")

    def quit(self):
        self.driver.quit()


class CollectionPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = pathlib.Path(tempfile.mkdtemp(prefix="modpeek page "))
        # Gone however the class ends, even where this set-up fails.
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        collection = cls.folder / "collection"
        (collection / "hostile").mkdir(parents=True)
        subprocess.run([WRITE_FIXTURES, "--files", str(collection)], check=True)
        module = impulse_module(HOSTILE_TITLE, HOSTILE_SAMPLES, HOSTILE_MESSAGE)
        (collection / "hostile" / "texts.it").write_bytes(module)
        for name in HOSTILE_NAMES:
            (collection / "hostile" / name).write_bytes(module if name.endswith(".it") else b"MThd")
        os.makedirs(collection / "hostile" / "latin", exist_ok=True)
        with open(os.path.join(bytes(collection / "hostile" / "latin"), b"caf\xe9.mid"), "wb") as latin:
            latin.write(b"MThd")
        # An archive, and two copies of one song with their twin.
        with zipfile.ZipFile(collection / "pair.zip", "w") as pair:
            pair.writestr("inside/texts.it", module)
            pair.writestr("inside/tune.mid", b"MThd")
        (collection / "twins").mkdir()
        for twin in ("one.it", "two.it"):
            (collection / "twins" / twin).write_bytes(module)
        cls.catalogue = run_scan(["--hash", "-z", "collection"], cls.folder)
        (cls.folder / "catalogue.jsonl").write_bytes(cls.catalogue)
        cls.page = run_scan(["--hash", "-z", "--format=html", "collection"], cls.folder)
        cls.page_file = cls.folder / "collection page.html"
        cls.page_file.write_bytes(cls.page)
        cls.records = [json.loads(line) for line in cls.catalogue.decode().split("\n") if line]
        cls.browser = Browser(cls.folder)
        cls.addClassCleanup(cls.browser.quit)

    def setUp(self):
        self.browser.driver.get("about:blank")
        self.browser.open(self.page_file.as_uri())

    def tearDown(self):
        # Whatever the test did, nothing ran that the page did not mean, and nothing was fetched.
        page = self.page_file.as_uri()
        self.assertEqual(self.browser.js("return window.__alerts"), [])
        self.assertEqual(self.browser.js("return window.__breaches"), [])
        try:
            self.fail(f"an alert: {self.browser.driver.switch_to.alert.text}")
        except NoAlertPresentException:
            pass
        for document, url in self.browser.requests():
            if document.split("#")[0] == page:
                self.assertEqual(url.split("#")[0], page)

    def test_every_record_is_a_row_and_every_text_stays_text(self):
        self.assertEqual(self.browser.js("return document.getElementById('count').textContent"),
                         f"{len(self.records):,} of {len(self.records):,} records")
        # Our two scripts alone, and no element that a file's text could have made.
        self.assertEqual(self.browser.js("return document.scripts.length"), 2)
        self.assertEqual(self.browser.js("return document.querySelectorAll('img, svg, iframe, object, embed, b').length"), 0)
        self.browser.js("document.getElementById('filter').value = 'hostile'; "
                        "document.getElementById('filter').dispatchEvent(new Event('input'))")
        shown = self.browser.shown_rows()
        paths = {row["path"] for row in shown}
        for name in HOSTILE_NAMES:
            self.assertIn(f"collection/hostile/{name}", paths)
        self.assertIn(HOSTILE_TITLE, {row["title"] for row in shown})
        self.assertIn("collection/hostile/latin/caf\ufffd.mid", paths)
        # The page's data holds no markup: each < > & of a text is a JSON escape.
        data = self.page.decode().split('id="records">', 1)[1].split("</script>", 1)[0]
        for markup in ("<", ">", "&", "\u2028", "\u2029"):
            self.assertFalse(markup in data, f"{markup!r} in the page's data")

    def test_a_column_sorts_as_numbers_with_the_rows_that_lack_it_last(self):
        heads = {th.get_attribute("data-key"): th for th in self.browser.driver.find_elements(By.CSS_SELECTOR, "#heads th")}
        heads["duration_seconds"].click()
        lengths = [clock_seconds(row["duration_seconds"]) for row in self.browser.shown_rows()]
        known = [length for length in lengths if length is not None]
        self.assertGreater(len(known), 3)
        self.assertEqual(known, sorted(known))
        self.assertEqual(lengths[:len(known)], known, "a row without a length before one with it")
        self.browser.driver.find_element(By.CSS_SELECTOR, "#heads th[data-key=duration_seconds]").click()
        down = [clock_seconds(row["duration_seconds"]) for row in self.browser.shown_rows()]
        longest = max(r["duration_seconds"] for r in self.records if isinstance(r.get("duration_seconds"), (int, float)))
        self.assertAlmostEqual(down[0], longest, delta=0.5)  # whole seconds past ten minutes
        self.assertEqual(down[:5], sorted(down[:5], reverse=True))
        self.assertEqual(self.browser.js("return document.querySelector('th[aria-sort]').dataset.key"), "duration_seconds")

    def test_the_filter_matches_names_and_messages_and_lives_in_the_fragment(self):
        # A word of the hostile module's message, which no path holds.
        self.browser.driver.find_element(By.TAG_NAME, "body").send_keys("/")
        self.assertEqual(self.browser.js("return document.activeElement.id"), "filter")
        self.browser.driver.find_element(By.ID, "filter").send_keys("bold")
        shown = self.browser.shown_rows()
        with_sample = [r for r in self.records if "</script><b>bold</b>" in (r.get("sample_names") or [])]
        self.assertEqual(len(shown), len(with_sample))
        self.browser.driver.find_element(By.CSS_SELECTOR, "#heads th[data-key=path]").click()
        fragment = self.browser.js("return location.hash")
        self.assertIn("q=bold", fragment)
        self.assertIn("sort=path", fragment)
        # The same view from the fragment alone, as a bookmark opens it.
        order = [row["path"] for row in self.browser.shown_rows()]
        self.browser.driver.get("about:blank")
        self.browser.open(self.page_file.as_uri() + fragment)
        self.assertEqual([row["path"] for row in self.browser.shown_rows()], order)
        self.assertEqual(self.browser.js("return document.getElementById('filter').value"), "bold")
        # A kind and a length range narrow it too.
        self.browser.open(self.page_file.as_uri() + "#kind=impulse-tracker-module")
        kinds = {row["kind"] for row in self.browser.shown_rows()}
        self.assertEqual(kinds, {"impulse-tracker-module"})
        self.browser.open(self.page_file.as_uri() + "#shortest=0:01&longest=10:00")
        lengths = [clock_seconds(row["duration_seconds"]) for row in self.browser.shown_rows()]
        self.assertTrue(lengths and all(length is not None and 1 <= length <= 600 for length in lengths), lengths)

    def test_the_keyboard_opens_a_files_details_with_its_texts_in_glyphs(self):
        self.browser.open(self.page_file.as_uri() + "#q=texts.it&sort=path")
        scroller = self.browser.driver.find_element(By.ID, "scroller")
        scroller.send_keys(Keys.ARROW_DOWN)
        self.assertEqual(self.browser.js("return document.querySelectorAll('tr[aria-selected=true]').length"), 1)
        scroller.send_keys(Keys.ENTER)
        details = self.browser.driver.find_element(By.ID, "details")
        self.assertTrue(details.is_displayed())
        blocks = [pre.text for pre in details.find_elements(By.CSS_SELECTOR, "pre.glyphs")]
        self.assertTrue(any(HOSTILE_SAMPLES[1] in block for block in blocks), blocks)
        self.assertTrue(any("<script>alert(2)</script>" in block for block in blocks), blocks)
        self.assertIn("file=", self.browser.js("return location.hash"))
        self.assertEqual(self.browser.js("return getComputedStyle(document.querySelector('pre.glyphs')).whiteSpace"), "pre")
        self.browser.driver.find_element(By.TAG_NAME, "body").send_keys(Keys.ESCAPE)
        self.assertFalse(details.is_displayed())

    def test_an_archive_lists_its_members_and_a_member_names_its_archive(self):
        self.browser.open(self.page_file.as_uri() + "#q=pair.zip&sort=path")
        self.browser.driver.find_element(By.CSS_SELECTOR, "#rows tr[data-place='0']").click()
        details = self.browser.driver.find_element(By.ID, "details")
        members = [button.text for button in details.find_elements(By.CSS_SELECTOR, "li button")]
        self.assertEqual(members, ["inside/texts.it", "inside/tune.mid"])
        details.find_element(By.CSS_SELECTOR, "li button").click()
        self.assertIn("pair.zip \u203a inside/texts.it", details.find_element(By.TAG_NAME, "h2").text)
        self.assertIn("In the archive", details.text)

    def test_the_collection_at_a_glance_with_its_alike_files(self):
        self.browser.driver.find_element(By.ID, "glance-button").click()
        glance = self.browser.driver.find_element(By.ID, "glance")
        self.assertTrue(glance.is_displayed())
        text = glance.text
        for heading in ("Kinds", "Trackers", "Lengths", "Identical files", "The same song"):
            self.assertIn(heading, text)
        # The module and its twins in one group; the groups largest first.
        groups = [ul.text.split("\n") for ul in glance.find_elements(By.CSS_SELECTOR, "ul")]
        self.assertTrue(any({"collection/twins/one.it", "collection/twins/two.it"} <= set(g) for g in groups), groups)
        self.assertEqual([len(g) for g in groups[:3]], sorted((len(g) for g in groups[:3]), reverse=True))
        files = sum(1 for r in self.records if "member" not in r)
        self.assertIn(f"{files:,} files", self.browser.js("return document.getElementById('totals').textContent"))

    def test_the_scheme_and_print_and_a_screenshot(self):
        driver = self.browser.driver
        background = "return getComputedStyle(document.body).backgroundColor"
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
        dark = self.browser.js(background)
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": "light"}]})
        light = self.browser.js(background)
        self.assertNotEqual(dark, light)
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        self.assertEqual(self.browser.js("return getComputedStyle(document.querySelector('header')).display"), "none")
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
        png = driver.get_screenshot_as_png()
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        width, height = struct.unpack(">II", png[16:24])
        self.assertEqual((width, height), tuple(self.browser.js("return [window.innerWidth, window.innerHeight]")))
        if os.environ.get("MODPEEK_PAGE_SCREENSHOT"):
            pathlib.Path(os.environ["MODPEEK_PAGE_SCREENSHOT"]).write_bytes(png)

    def test_an_update_makes_the_same_page_without_examining_a_file(self):
        updated = run_scan(["--hash", "-z", "--format=html", "--update", "catalogue.jsonl", "collection"], self.folder)
        self.assertEqual(updated, self.page)
        summary = run_scan(["--hash", "-z", "--update", "catalogue.jsonl", "--summary", "collection"], self.folder)
        self.assertRegex(summary.decode(), r"Examined +0\n")


class LargeCollectionTest(unittest.TestCase):
    """A generated collection of 3,000 files: the page draws the rows in sight alone."""

    def test_only_the_rows_in_sight_are_drawn(self):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="modpeek page "))
        browser = None
        try:
            fixtures = folder / "fixtures"
            fixtures.mkdir()
            subprocess.run([WRITE_FIXTURES, "--files", str(fixtures)], check=True)
            files = sorted(fixtures.iterdir())
            collection = folder / "generated"
            for i in range(3000):
                shelf = collection / f"shelf{i // 300:02}"
                shelf.mkdir(parents=True, exist_ok=True)
                shutil.copyfile(files[i % len(files)], shelf / f"{i:05}-{files[i % len(files)].name}")
            page = folder / "generated.html"
            page.write_bytes(run_scan(["--format=html", "generated"], folder))
            browser = Browser(folder)
            browser.open(page.as_uri() + "#sort=path")
            drawn = browser.js("return document.querySelectorAll('#rows tr[data-place]').length")
            self.assertLess(drawn, 120)
            self.assertEqual(browser.js("return document.getElementById('count').textContent"), "3,000 of 3,000 records")
            browser.js("const s = document.getElementById('scroller'); s.scrollTop = s.scrollHeight;")
            browser.wait(lambda: browser.js("return document.querySelector('#rows tr[data-place=\"2999\"]') !== null"))
            last = browser.shown_rows()[-1]["path"]
            self.assertTrue(last.startswith("generated/shelf09/02999-"), last)
            self.assertEqual(browser.js("return window.__breaches"), [])
        finally:
            if browser is not None:
                browser.quit()
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)

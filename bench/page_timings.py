#!/usr/bin/python3
"""Times the collection's page in headless Chromium, RUNS times each, and prints the medians:
from navigation to the first rows shown (the page's own mark, two frames after it drew them),
a sort of every row by duration, a keystroke of the filter (each letter of a word typed in
turn, the slowest, once the page has made its rows' texts ready, which it does as soon as the
rows are shown), and the JavaScript heap once all of it is done.

    page_timings.py PAGE RUNS"""

import os
import pathlib
import shutil
import statistics
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

page, runs = pathlib.Path(sys.argv[1]).resolve(), int(sys.argv[2])
profile = tempfile.mkdtemp(prefix="modpeek page bench ")
options = Options()
for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--window-size=1280,800", f"--user-data-dir={profile}", "--enable-precise-memory-info"):
    options.add_argument(argument)
environment = dict(os.environ, HOME=profile, TMPDIR=profile)
driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver", env=environment),
                          options=options)
shown, sorts, keystrokes, heaps = [], [], [], []
try:
    for _ in range(runs):
        driver.get("about:blank")
        driver.get(page.as_uri())
        shown.append(driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const look = () => {
                const mark = performance.getEntriesByName("modpeek-rows-shown")[0];
                if (mark) done(mark.startTime); else setTimeout(look, 10);
            };
            look();"""))
        sorts.append(driver.execute_script("""
            const head = document.querySelector('#heads th[data-key="duration_seconds"]');
            const begun = performance.now();
            head.click();
            return performance.now() - begun;"""))
        # A reader types once the page has made its rows' texts ready, as it does while it waits.
        driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const look = () => performance.getEntriesByName("modpeek-filter-ready").length ? done() : setTimeout(look, 10);
            look();""")
        keystrokes.append(driver.execute_script("""
            const filter = document.getElementById("filter");
            let slowest = 0;
            for (const text of ["d", "de", "dem", "demo", "demo ", "demo s"]) {
                const begun = performance.now();
                filter.value = text;
                filter.dispatchEvent(new Event("input"));
                slowest = Math.max(slowest, performance.now() - begun);
            }
            return slowest;"""))
        heaps.append(driver.execute_script("return performance.memory.usedJSHeapSize") / 2**20)
finally:
    driver.quit()
    shutil.rmtree(profile, ignore_errors=True)
print(f"first rows shown {statistics.median(shown):.0f} ms after navigation (aim: 1,500)")
print(f"a sort of every row by duration {statistics.median(sorts):.0f} ms (aim: 150)")
print(f"a keystroke of the filter {statistics.median(keystrokes):.0f} ms at the slowest (aim: 50)")
print(f"the page's JavaScript heap {statistics.median(heaps):.0f} MiB (aim: under 300 MB)")

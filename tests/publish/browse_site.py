#!/usr/bin/env python3
"""Opens a published site in headless Chromium (Debian's chromium and chromedriver, driven by
Selenium) as a student would and prints what the browser shows as JSON:
  browse_site.py SITE SEARCH PAGE...
the index searched for SEARCH (the links left visible), and for each PAGE (a file name of the
site) on a wide screen the lessons' subjects of every grid cell by day and pair, and on a phone's
screen where each day's column stands; the owner's name as text, the scripts and the elements
that carry event handlers (a name that became markup would add some)."""
import json
import os
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--user-data-dir=" + profile):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


PAGE_FACTS = """
const cells = {};
document.querySelectorAll('table.grid td').forEach(td => {
  const subjects = [...td.querySelectorAll('.lesson .subject')].map(s => s.textContent);
  if (subjects.length) cells[td.dataset.day + '/' + td.dataset.pair] = subjects;
});
let handlers = 0;
document.querySelectorAll('*').forEach(e => {
  for (const a of e.attributes) if (a.name.startsWith('on')) handlers++;
});
const days = [...document.querySelectorAll('section.day')].map(s => {
  const r = s.getBoundingClientRect();
  return {day: s.dataset.day, x: r.x, y: r.y, width: r.width, visible: r.width > 0 && r.height > 0};
});
const grid = document.querySelector('table.grid');
return {title: document.title, name: (document.getElementById('owner-name') || {}).textContent,
        cells: cells, scripts: document.scripts.length, handlers: handlers, days: days,
        gridShown: !!grid && getComputedStyle(grid).display !== 'none',
        viewport: window.innerWidth,
        injected: document.querySelectorAll('img, iframe, object').length};
"""


def main():
    site, search, pages = sys.argv[1], sys.argv[2], sys.argv[3:]
    result = {"pages": {}}
    with tempfile.TemporaryDirectory() as profile:
        driver = browser(profile)
        try:
            driver.set_window_size(1280, 900)
            driver.get("file://" + os.path.join(site, "index.html"))
            box = driver.find_element(By.ID, "search")
            box.send_keys(search)
            time.sleep(0.2)
            result["found"] = [a.text for a in driver.find_elements(By.CSS_SELECTOR, "section.kind li a:first-child")
                               if a.is_displayed()]
            result["indexScripts"] = driver.execute_script("return document.scripts.length")
            for page in pages:
                driver.set_window_size(1280, 900)
                driver.get("file://" + os.path.join(site, page))
                wide = driver.execute_script(PAGE_FACTS)
                driver.set_window_size(390, 844)
                time.sleep(0.2)
                narrow = driver.execute_script(PAGE_FACTS)
                result["pages"][page] = {"wide": wide, "narrow": narrow}
        finally:
            driver.quit()
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()

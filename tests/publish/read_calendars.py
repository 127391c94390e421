#!/usr/bin/env python3
"""Reads every .ics file of a published site with Python's icalendar (an independent reader) and
prints what it found as JSON: per file the calendar's name, its time zones and its events, each
with its UID, texts and every occurrence (the recurrence expanded by dateutil) as local ISO times
with their zone."""
import glob
import json
import os
import sys

from dateutil import rrule
from icalendar import Calendar


def occurrences(event):
    start = event.decoded("dtstart")
    rule = event.get("rrule")
    if rule is None:
        return [start]
    text = rule.to_ical().decode()
    return list(rrule.rrulestr(text, dtstart=start))


def main():
    site = sys.argv[1]
    out = {}
    for path in sorted(glob.glob(os.path.join(site, "*.ics"))):
        with open(path, "rb") as f:
            cal = Calendar.from_ical(f.read())
        zones = [str(tz["TZID"]) for tz in cal.walk("VTIMEZONE")]
        events = []
        for ev in cal.walk("VEVENT"):
            start = ev.decoded("dtstart")
            end = ev.decoded("dtend")
            events.append({
                "uid": str(ev["UID"]),
                "summary": str(ev.get("SUMMARY", "")),
                "location": str(ev.get("LOCATION", "")),
                "description": str(ev.get("DESCRIPTION", "")),
                "tzid": str(ev["DTSTART"].params.get("TZID", "")),
                "minutes": int((end - start).total_seconds() // 60),
                "dates": [o.strftime("%Y-%m-%dT%H:%M") for o in occurrences(ev)],
                "utcoffset": start.utcoffset().total_seconds() / 3600 if start.utcoffset() else None,
            })
        out[os.path.basename(path)] = {
            "name": str(cal.get("X-WR-CALNAME", "")),
            "version": str(cal.get("VERSION", "")),
            "zones": zones,
            "events": events,
        }
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()

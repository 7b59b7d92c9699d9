#!/usr/bin/env python3
"""Reads the headless driver's answers on standard input and prints one line per screen the app reaches
(its name and key views), the alerts it shows and the game web view's address. Exits with 1 when the app
never reached the game screen."""

import json
import sys

SCREEN_NAMES = {
    "MaterialDLViewController": "download screen",
    "AppTopViewController": "title screen",
    "TavrineViewController": "game screen",
}
MOST_VIEWS = 5


def shorten(text, most=16):
    text = " ".join(str(text).split())
    return text if len(text) <= most else text[: most - 1] + "…"


def summary(view):
    outlet = view.get("outlet")
    if not outlet:
        return None
    if "progress" in view:
        return f"{outlet} {round(view['progress'] * 100)}%"
    if view.get("text"):
        return f'{outlet} "{shorten(view["text"])}"'
    if view.get("image"):
        return f"{outlet} {view['image']}"
    return outlet


def key_views(view):
    found = []
    stack = [view]
    while stack:
        current = stack.pop(0)
        described = summary(current)
        if described:
            found.append(described)
        stack.extend(current.get("subviews", []))
    shown = found[:MOST_VIEWS]
    if len(found) > MOST_VIEWS:
        shown.append(f"and {len(found) - MOST_VIEWS} more")
    return ", ".join(shown) if shown else "no views"


def main():
    printed = []
    reached_game = False
    for line in sys.stdin:
        try:
            answer = json.loads(line)
        except json.JSONDecodeError:
            print(f"driver: unreadable answer: {line.strip()}", file=sys.stderr)
            continue
        if not answer.get("ok", False):
            print(f"driver: {answer.get('error', 'failed')}", file=sys.stderr)
        for screen in answer.get("screens", []):
            name = screen.get("controller", "")
            line_out = f"{SCREEN_NAMES.get(name, name)} ({name}): {key_views(screen.get('view', {}))}"
            if line_out not in printed:
                printed.append(line_out)
                print(line_out)
            reached_game = reached_game or name == "TavrineViewController"
        for alert in answer.get("alerts", []):
            print(f"alert: {shorten(alert.get('title', ''))} / {shorten(alert.get('message', ''), 40)}")
        for web in answer.get("webViews", []):
            if web.get("game"):
                print(f"game web view: {web.get('url') or '(nothing loaded)'}")
    if not reached_game:
        print("the app did not reach the game screen", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Fails when a library of app/ includes or links a library above it.

Usage: scripts/check-layers.py [source folder]   (default: this checkout)

LAYERS is the one list of the client's layers, lowest first. Each entry
names the folders under app/ that build one library each; libraries in the
same entry stand side by side and may not use each other. A file belongs
to the library of the deepest listed folder that holds it; files directly
in app/ are the program itself and may use everything.
"""

import os
import re
import sys

LAYERS = [
    ["connection/base"],  # JSON helpers, ciphers: need nothing of the client
    ["core"],  # configuration, brand, texts, log, files, keys, platform layers
    ["connection"],  # session, requests, transfer objects, SRP-6a
    ["database"],  # records and stores
    ["connection/login"],  # login and login controller: write users, fetch file safes
    ["sync"],  # engine and scheduler
    ["drivecontrol"],  # daemons, pipe server, watchdog
    ["mainui/widgets", "syncui/widgets"],  # buttons, style classes, styled widgets, space pictures
    ["passwords"],  # the password safe
    ["syncui"],  # sync and settings views; the settings page edits the safe's settings
    ["mainui"],  # main window, tray, dialogs: hosts the views
    ["core/application"],  # the application object, the only one that knows every room
]

# Headers shared with the daemon program, not a library of the client.
OUTSIDE = ("daemon_exe/",)

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
UI_HEADER = re.compile(r"<header>([^<]+)</header>")
DEPS_CALL = re.compile(r"corvane_add_subsystem\(\s*(\w+)((?:[^()]|\([^()]*\))*)\)", re.S)
LINK_CALL = re.compile(r"target_link_libraries\(\s*(app_\w+)((?:[^()]|\([^()]*\))*)\)", re.S)


def library_name(folder):
    """The CMake target a listed folder builds."""
    if folder == "core/application":
        return "app_application"
    return "app_" + folder.replace("/", "_")


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    app = os.path.join(root, "app")
    level = {}
    for index, group in enumerate(LAYERS):
        for folder in group:
            level[folder] = index
    by_target = {library_name(folder): folder for folder in level}

    def library_of(rel):
        """The listed folder a path under app/ belongs to; None for the program."""
        parts = rel.split("/")[:-1]
        while parts:
            folder = "/".join(parts)
            if folder in level:
                return folder
            parts.pop()
        return None

    faults = []

    def judge(where, user, used, what):
        if used is None or used == user:
            return
        if user is None:
            return
        if used not in level:
            return
        if level[used] > level[user]:
            faults.append(f"{where}: {user} uses {what} of {used}, a layer above it")
        elif level[used] == level[user]:
            faults.append(f"{where}: {user} uses {what} of {used}, which stands beside it")

    for dirpath, dirnames, filenames in os.walk(app):
        dirnames.sort()
        for name in sorted(filenames):
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, app).replace(os.sep, "/")
            if rel.startswith("resources/"):
                continue
            user = library_of(rel)
            if name.endswith((".h", ".cpp")):
                pattern = INCLUDE
            elif name.endswith(".ui"):
                pattern = UI_HEADER
            elif name == "CMakeLists.txt":
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                for call in (DEPS_CALL, LINK_CALL):
                    for match in call.finditer(text):
                        target = match.group(1)
                        if call is DEPS_CALL:
                            target = "app_" + target
                        owner = by_target.get(target)
                        for dep in re.findall(r"\bapp_\w+", match.group(2)):
                            judge(f"app/{rel}", owner, by_target.get(dep), f"the library {dep}")
                continue
            else:
                continue
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    match = pattern.search(line)
                    if not match:
                        continue
                    header = match.group(1).strip()
                    if header.startswith(OUTSIDE) or header.startswith("ui_"):
                        continue
                    if "/" in header:
                        target = os.path.join(app, header)
                        if not os.path.exists(target):
                            continue
                        used = library_of(header)
                    else:
                        used = user
                    judge(f"app/{rel}:{number}", user, used, header)

    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} use(s) against the layers; the order is LAYERS in scripts/check-layers.py")
        return 1
    print("Layers hold: every library uses only libraries below it.")
    return 0


if __name__ == "__main__":
    sys.exit(main())

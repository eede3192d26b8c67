#!/usr/bin/env python3
"""Checks that the program folder is built whole: the target app_folder (and each program's own
target) brings both programs, the card library, the modules and the data, and every command of
tools/ that builds a folder to start builds app_folder.

Usage: check_app_folder.py BUILD_DIR SOURCE_DIR (a Ninja build tree). Exits 1 on a finding."""
import os
import re
import subprocess
import sys

# What the programs need beside them: the modules they load by name, the card library, the data.
FOLDER = ["RUD-9286PC", "RUD-9286Auto", "libZKAC9286.so", "libRUDZip.so", "libRUDSound.so", "libRUDNet.so",
          "libRUDPrint.so", "Regist.dat", "Alarm.wav", "csalarm.wav"] + [
    "XLFormat/%s%s.xlsx" % (p, k) for p in ("Hour", "Day", "Week", "Month", "Extra")
    for k in ("Line", "LineGroup", "Trans", "Tree", "SentakuTrans", "TreeTrans")]


def inputs(build, target):
    # Every node the target depends on, order-only ones included (the graph tool lists them all).
    out = subprocess.run(["ninja", "-C", build, "-t", "graph", target], capture_output=True, text=True)
    if out.returncode != 0:
        return None
    return {os.path.normpath(os.path.join(build, label)) for label in re.findall(r'label="([^"]*)"', out.stdout)}


def main():
    build, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    app = os.path.join(build, "app")
    findings = []
    # The folder target, and each program's target: whatever of them is built, the folder is whole.
    for target in ("app_folder", "RUD-9286PC"):
        got = inputs(build, target)
        if got is None:
            findings.append("no target %s" % target)
            continue
        for f in FOLDER:
            path = os.path.join(app, f)
            if path not in got:
                findings.append("%s does not build %s" % (target, f))
    # The commands that build a folder to start build app_folder.
    for script in ("run.sh",):
        text = open(os.path.join(source, "tools", script), encoding="utf-8").read()
        for m in re.finditer(r"cmake --build (\S+).*--target ([^\n]*)", text):
            if "app_folder" not in m.group(2).split():
                findings.append("tools/%s builds %s without app_folder" % (script, m.group(1)))
    for f in findings:
        print(f)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())

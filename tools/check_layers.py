#!/usr/bin/env python3
"""Lists every include from a lower folder of src/ into a higher one; exits 1 when there is one.

The layers, from the bottom: platform (and cardlib, which stands apart), common, model,
registration, link, print, screens (the screen base and the screen switch), then devices, editors
and tally side by side, then shell and collector. A screen reaches the frame window only through
screens/; an include of the shell from devices, editors or tally fails the check like any other.
"""
import os
import re
import sys

LEVEL = {'platform': 0, 'cardlib': 0, 'common': 1, 'model': 2, 'registration': 3, 'link': 4, 'print': 5,
         'screens': 6, 'devices': 7, 'editors': 7, 'tally': 7, 'shell': 8, 'collector': 8}
INCLUDE = re.compile(r'\s*#\s*include\s*"([^"]+)"')


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'src')
    # A new folder gets its place in the order before anything may include it.
    unplaced = [name for name in sorted(os.listdir(src)) if os.path.isdir(os.path.join(src, name)) and name not in LEVEL]
    upward = []
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(folder, name)
            own = os.path.relpath(path, src).split(os.sep)[0]
            with open(path, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1).split('/')[0]
                    if own in LEVEL and target in LEVEL and LEVEL[target] > LEVEL[own]:
                        upward.append(f'{os.path.relpath(path, src)}:{number}: {own} -> {m.group(1)}')
    for name in unplaced:
        print(f'{name}: a folder without a place in the layer order')
    for entry in upward:
        print(entry)
    print(f'{len(upward)} includes into a higher folder')
    return 1 if upward or unplaced else 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Lists every include from a lower folder of src/ into a higher one; exits 1 when there is one.

The layers, from the bottom: platform (and cardlib, which stands apart), common, model,
registration, link, print, then devices, editors and tally side by side, then shell and collector.
The screens of devices, editors and tally still derive from shell::Screen and switch screens
through the shell's frame; those includes are listed apart and do not fail the check.
"""
import os
import re
import sys

LEVEL = {'platform': 0, 'cardlib': 0, 'common': 1, 'model': 2, 'registration': 3, 'link': 4, 'print': 5,
         'devices': 6, 'editors': 6, 'tally': 6, 'shell': 7, 'collector': 7}
SCREEN_HOST = {'shell/Screen.h', 'shell/ShellServices.h', 'shell/frmMDIParent.h', 'shell/frmEditMenu.h',
               'shell/Artwork.h', 'shell/ShellGlobals.h', 'shell/mdlMain.h', 'shell/mdlAuto.h'}
INCLUDE = re.compile(r'\s*#\s*include\s*"([^"]+)"')


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'src')
    upward, host = [], []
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
                        entry = f'{os.path.relpath(path, src)}:{number}: {own} -> {m.group(1)}'
                        is_host = LEVEL[own] == 6 and m.group(1) in SCREEN_HOST
                        (host if is_host else upward).append(entry)
    for entry in upward:
        print(entry)
    print(f'{len(upward)} includes into a higher folder; {len(host)} screen includes of the shell\'s screen switch')
    return 1 if upward else 0


if __name__ == '__main__':
    sys.exit(main())

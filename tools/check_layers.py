#!/usr/bin/env python3
"""Checks the layers of src/ and the widget rule of its libraries; exits 1 when either is broken.

Usage: check_layers.py [SRC [BUILD]]   (defaults: the src/ and build/ folders beside tools/)

1. Layer order. From the bottom: platform (and cardlib, which stands apart), common, model,
   registration, link, print, screens (the screen base and the screen switch), then devices, editors
   and tally side by side, then shell and collector. A file includes only its own folder and the
   folders below it. Every include, "quoted" or <angled>, is resolved the way the compiler finds it
   (beside the including file for a quoted one, then on the include path: src/), so
   "../shell/frmMain.h" and <shell/frmMain.h> count as includes of the shell. A screen reaches the
   frame window only through screens/; an include of the shell from devices, editors or tally fails.
   Folders side by side (one level) use nothing of each other but what ACROSS names: tally includes
   headers of the widget-free library devices (the device list: numbers, names, the LAN and card
   rules) and collector those of the widget-free library shell (the start-up checks), nothing else
   of those folders; a header belongs to the library that compiles the source beside it.

2. Widget rule. Only screen libraries (named <area>_ui, and the modules the build lets link Qt
   Widgets) may use widgets. The sources of every other library of src/, and the headers of the
   tree they include, include neither a header of Qt Widgets (or of a Qt module built on it, such as
   Print Support), nor a header of a _ui library: a header whose source beside it is compiled only
   into _ui libraries, a header of a folder whose sources all are, or a generated form (ui_*.h).
   The build tree tells which library compiles which file (the object path
   CMakeFiles/<target>.dir/... in compile_commands.json) and which targets are libraries and may
   use widgets (rud_targets.txt, written by rud_check_widget_rule in cmake/Project.cmake).

3. Links. A target of src/ links only libraries of its own folder and the folders below it, in the
   order of 1, and of a folder side by side only the library ACROSS names (tally links devices,
   collector links shell). The links are listed in rud_links.txt beside rud_targets.txt: each
   target, its folder and every target it links, those named in a generator expression
   ($<LINK_ONLY:x>, $<$<BOOL:...>:x>) included.

The build tree must have been configured from this source tree: a compile database that names no
file of SRC fails the check.
"""
import json
import os
import re
import shlex
import sys

LEVEL = {'platform': 0, 'cardlib': 0, 'common': 1, 'model': 2, 'registration': 3, 'link': 4, 'print': 5,
         'screens': 6, 'devices': 7, 'editors': 7, 'tally': 7, 'shell': 8, 'collector': 8}
# The uses between folders side by side (of one level): (folder, folder it uses) -> the one library
# of the second whose headers it may include and which it may link. The tally names devices from the
# device list (the widget-free devices); the collector runs the start-up checks of the widget-free
# shell. Nothing else: platform and cardlib, and devices, editors and tally otherwise, use nothing
# of each other.
ACROSS = {('tally', 'devices'): 'devices', ('collector', 'shell'): 'shell'}
INCLUDE = re.compile(r'\s*#\s*include\s*([<"])([^>"]+)[>"]')
TARGET_OF_OBJECT = re.compile(r'CMakeFiles/([^/]+)\.dir/')
# Qt modules whose headers are widgets: Qt Widgets and the modules that stand on it.
WIDGET_MODULES = ('QtWidgets', 'QtPrintSupport', 'QtMultimediaWidgets', 'QtOpenGLWidgets')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.cxx')


def read_includes(path, cache={}):
    """[(line number, kind, name)] of a file; kind is '"' or '<'."""
    if path not in cache:
        found = []
        with open(path, encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if m:
                    found.append((number, m.group(1), m.group(2).strip()))
        cache[path] = found
    return cache[path]


def resolve(path, kind, name, include_dirs):
    """The file an include names, as the compiler finds it among include_dirs, or None."""
    dirs = ([os.path.dirname(path)] if kind == '"' else []) + include_dirs
    for folder in dirs:
        candidate = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(candidate):
            return candidate
    return None


def inside(path, folder):
    return os.path.commonpath([path, folder]) == folder


def library_of(header, compiled):
    """The libraries compiling the source beside a header of the tree (empty when none does)."""
    stem = os.path.splitext(header)[0]
    found = set()
    for suffix in ('.cpp', '.cc', '.cxx'):
        found |= compiled.get(stem + suffix, set())
    return found


def check_order(src, compiled):
    """Includes into a higher folder, between folders side by side (but what ACROSS allows), and
    folders without a place in the order. compiled: file -> the targets compiling it."""
    # A new folder gets its place in the order before anything may include it.
    problems = [f'{name}: a folder without a place in the layer order'
                for name in sorted(os.listdir(src)) if os.path.isdir(os.path.join(src, name)) and name not in LEVEL]
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            own = os.path.relpath(path, src).split(os.sep)[0]
            for number, kind, included in read_includes(path):
                found = resolve(path, kind, included, [src])
                if found and inside(found, src):
                    target = os.path.relpath(found, src).split(os.sep)[0]
                elif found:
                    continue
                else:
                    # Not in the tree (yet): the path as written names the folder.
                    target = included.split('/')[0]
                if own not in LEVEL or target not in LEVEL:
                    continue
                where = f'{os.path.relpath(path, src)}:{number}'
                if LEVEL[target] > LEVEL[own]:
                    problems.append(f'{where}: {own} -> {included}')
                elif LEVEL[target] == LEVEL[own] and target != own:
                    allowed = ACROSS.get((own, target))
                    libraries = library_of(found, compiled) if found else set()
                    if allowed is None:
                        problems.append(f'{where}: {own} -> {included} (side by side: {own} uses nothing of {target})')
                    elif libraries != {allowed}:
                        problems.append(f'{where}: {own} -> {included} (side by side: {own} uses only headers '
                                        f'of the library {allowed})')
    return problems


def check_links(build):
    """Targets of src/ that link a library of a higher folder."""
    links_path = os.path.join(build, 'rud_links.txt')
    if not os.path.isfile(links_path):
        sys.exit(f'{links_path} is missing: reconfigure the build tree {build}')
    folder_of, linked_by = {}, {}
    with open(links_path, encoding='utf-8') as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2:
                folder_of[parts[0]] = parts[1]
                linked_by[parts[0]] = parts[2:]
    problems = []
    for target, folder in folder_of.items():
        own = folder.split('/')[0]
        for lib in linked_by[target]:
            area = folder_of.get(lib, '').split('/')[0]
            if own not in LEVEL or area not in LEVEL:
                continue
            if LEVEL[area] > LEVEL[own]:
                problems.append(f'{folder}/CMakeLists.txt: {own} -> {area} (the target {target} links {lib})')
            elif LEVEL[area] == LEVEL[own] and area != own and ACROSS.get((own, area)) != lib:
                problems.append(f'{folder}/CMakeLists.txt: {own} -> {area} (the target {target} links {lib}; '
                                f'side by side)')
    return problems


def load_build(src, build):
    """(file -> set of targets compiling it, target -> (type, may use widgets), widget header names)."""
    commands_path = os.path.join(build, 'compile_commands.json')
    targets_path = os.path.join(build, 'rud_targets.txt')
    for needed in (commands_path, targets_path):
        if not os.path.isfile(needed):
            sys.exit(f'{needed} is missing: configure the build tree {build} first (CMAKE_EXPORT_COMPILE_COMMANDS)')
    compiled = {}
    system_dirs = set()
    with open(commands_path, encoding='utf-8') as f:
        for entry in json.load(f):
            args = entry['arguments'] if 'arguments' in entry else shlex.split(entry['command'])
            output = entry.get('output') or next((args[i + 1] for i, a in enumerate(args[:-1]) if a == '-o'), '')
            m = TARGET_OF_OBJECT.search(output)
            if not m:
                continue
            path = os.path.normpath(os.path.join(entry['directory'], entry['file']))
            compiled.setdefault(path, set()).add(m.group(1))
            for i, a in enumerate(args):
                if a in ('-isystem', '-I') and i + 1 < len(args):
                    system_dirs.add(args[i + 1])
                elif a.startswith(('-isystem', '-I')) and len(a) > 2:
                    system_dirs.add(a[8:] if a.startswith('-isystem') else a[2:])
    kinds = {}
    with open(targets_path, encoding='utf-8') as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3:
                kinds[parts[0]] = (parts[1], parts[2] == 'widgets')
    # Every header a widget module installs, by the name an angled include gives it, except the few
    # that only stand in for a header of Qt Gui.
    widget_names, other_names = set(), set()
    for folder in system_dirs:
        module = os.path.basename(os.path.normpath(folder))
        if not module.startswith('Qt') or not os.path.isdir(folder):
            continue
        names = set(os.listdir(folder))
        (widget_names if module in WIDGET_MODULES else other_names).update(names)
    widget_names -= other_names
    widget_names.update(WIDGET_MODULES)
    return compiled, kinds, widget_names


def check_widgets(src, build):
    """Includes of widget headers and of _ui headers in the sources of libraries that are not _ui."""
    compiled, kinds, widget_names = load_build(src, build)
    in_tree = {path: targets for path, targets in compiled.items() if inside(path, src)}
    if not in_tree:
        sys.exit(f'{os.path.join(build, "compile_commands.json")} names no file of {src}: the build tree {build} '
                 f'was configured from another source tree; configure one from this tree and check with it')
    problems = [f'{t}: compiles files of src/ but is not in rud_targets.txt: reconfigure the build tree'
                for t in sorted({t for ts in in_tree.values() for t in ts} - kinds.keys())]

    def widgets_allowed(target):
        return kinds.get(target, ('', True))[1]

    # A header of the tree is a _ui header when the source beside it, or failing that every source of
    # its folder, is compiled into _ui libraries only.
    folder_targets = {}
    for path, targets in in_tree.items():
        folder_targets.setdefault(os.path.dirname(path), set()).update(targets)

    def ui_header(path):
        if os.path.basename(path).startswith('ui_') and path.endswith('.h'):
            return True
        stem = os.path.splitext(path)[0]
        beside = set()
        for suffix in ('.cpp', '.cc', '.cxx'):
            beside |= in_tree.get(stem + suffix, set())
        owners = beside or folder_targets.get(os.path.dirname(path), set())
        owners = {t for t in owners if kinds.get(t, ('',))[0].endswith('_LIBRARY')}
        return bool(owners) and all(widgets_allowed(t) for t in owners)

    def widget_header(name):
        first = name.split('/')[0]
        return first in WIDGET_MODULES or ('/' not in name and name in widget_names)

    seen = set()
    for source in sorted(in_tree):
        for target in sorted(in_tree[source]):
            kind, allowed = kinds.get(target, ('', True))
            if allowed or not kind.endswith('_LIBRARY'):
                continue
            # Every file of the tree the source includes, directly or through other headers.
            todo, visited = [source], {source}
            while todo:
                path = todo.pop()
                for number, quote, name in read_includes(path):
                    found = resolve(path, quote, name, [src])
                    where = f'{os.path.relpath(path, src)}:{number}'
                    via = '' if path == source else f' (through {os.path.relpath(source, src)})'
                    problem = None
                    if widget_header(name):
                        problem = f'{where}: {target} is not a _ui library but includes the widget header {name}{via}'
                    elif (found and inside(found, src) and ui_header(found)) or (not found and ui_header(name)):
                        problem = f'{where}: {target} is not a _ui library but includes the _ui header {name}{via}'
                    elif found and inside(found, src) and found not in visited:
                        visited.add(found)
                        todo.append(found)
                    if problem and (where, target, name) not in seen:
                        seen.add((where, target, name))
                        problems.append(problem)
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'src'))
    build = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, '..', 'build'))
    order = check_order(src, load_build(src, build)[0])
    widgets = check_widgets(src, build)
    links = check_links(build)
    for entry in order + widgets + links:
        print(entry)
    print(f'{len(order)} includes into a higher folder, {len(widgets)} widget or _ui includes outside a _ui library, '
          f'{len(links)} links into a higher folder')
    return 1 if order or widgets or links else 0


if __name__ == '__main__':
    sys.exit(main())

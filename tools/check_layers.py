#!/usr/bin/env python3
"""Checks the layers of src/ and the widget rule of its libraries; exits 1 when either is broken.

Usage: check_layers.py [SRC [BUILD]]   (defaults: the src/ and build/ folders beside tools/)

1. Layer order. From the bottom: platform (and cardlib, which stands apart), common, model,
   registration, link, print, screens (the screen base and the screen switch), then devices, editors
   and tally side by side, then shell and collector. A file includes only its own folder and the
   folders below it. Every file of src/ is read (any suffix: .inc, .ipp; not the build files and
   notes), its includes as the compiler reads them: comments removed, continued lines joined, a
   macro followed to each header its definitions in src/ or on a command line give (an include
   through a macro that cannot be followed is a finding). Each is resolved the way the compiler finds
   it (beside the including file for a quoted one, then on the include path the file is compiled
   with, from compile_commands.json; a header gets that of each source including it), so
   "../shell/frmMain.h", <shell/frmMain.h> and "frmMain.h" through an added include folder count as
   includes of the shell. A screen reaches the
   frame window only through screens/; an include of the shell from devices, editors or tally fails.
   Folders side by side (one level) use nothing of each other but what ACROSS names: tally includes
   headers of the widget-free library devices (the device list: numbers, names, the LAN and card
   rules) and collector those of the widget-free library shell (the start-up checks), nothing else
   of those folders; a header belongs to the library that compiles the source beside it. Only
   platform includes SQLite's headers (sqlite3.h, sqlite3ext.h, sqlcipher/...).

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
   target of the project, its folder from the source root and every target it links, those named in
   a generator expression ($<LINK_ONLY:x>, $<$<BOOL:...>:x>), by an archive's path or by -l
   included. A link to a target outside src/ (a wrapper) counts as links to what it links.

The build tree must have been configured from this source tree: a compile database that names no
file of SRC fails the check, and so does a missing rud_links.txt or one of an earlier form.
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
TARGET_OF_OBJECT = re.compile(r'CMakeFiles/([^/]+)\.dir/')
# Qt modules whose headers are widgets: Qt Widgets and the modules that stand on it.
WIDGET_MODULES = ('QtWidgets', 'QtPrintSupport', 'QtMultimediaWidgets', 'QtOpenGLWidgets')
# Files of src/ that are not C++: every other file is read for its includes, whatever its suffix
# (.inc, .ipp, a header without one).
NOT_SOURCE = ('CMakeLists.txt', '.cmake', '.md', '.txt')
# The folder that alone speaks to SQLite (SQLCipher), and the headers that are SQLite's.
SQLITE_FOLDER = 'platform'
SQLITE_HEADERS = ('sqlite3.h', 'sqlite3ext.h')
DIRECTIVE = re.compile(r'\s*#\s*(include|include_next|import|define)\b\s*(.*)')
INCLUDE_NAME = re.compile(r'([<"])([^>"]+)[>"]')
DEFINE = re.compile(r'(\w+)\s+(.*)')


def without_comments(text):
    """text with its comments blanked (newlines kept, so that line numbers hold) and string and
    character literals left as they are."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:end]))
            i = end
        elif text.startswith('//', i):
            end = text.find('\n', i)
            end = n if end < 0 else end
            # A backslash at the end of a line comment carries it on to the next line.
            while end < n and text[end - 1] == '\\':
                nxt = text.find('\n', end + 1)
                end = n if nxt < 0 else nxt
            out.append(re.sub(r'[^\n]', ' ', text[i:end]))
            i = end
        elif c == '"' or (c == "'" and not (i and (text[i - 1].isalnum() or text[i - 1] == '_'))):
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def directives(path, cache={}):
    """[(line number, directive, operand)] of the preprocessor lines of a file, comments removed and
    continued lines joined: '#include /* x */ "a.h"' gives (n, 'include', '"a.h"')."""
    if path not in cache:
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
        found = []
        if '\0' not in text:
            lines = without_comments(text).split('\n')
            number = 0
            while number < len(lines):
                first, line = number + 1, lines[number]
                while line.endswith('\\') and number + 1 < len(lines):
                    number += 1
                    line = line[:-1] + lines[number]
                number += 1
                m = DIRECTIVE.match(line)
                if m:
                    found.append((first, m.group(1), m.group(2).strip()))
        cache[path] = found
    return cache[path]


def source_files(src):
    """Every file of src/ that may hold C++ (all but the build files and notes), in a fixed order."""
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(NOT_SOURCE):
                yield os.path.join(folder, name)


def read_macros(src, defined):
    """name -> the operands it is defined as, in the files of src/ and on the compilers' command
    lines (defined: {name: set of values} from -D)."""
    macros = {name: set(values) for name, values in defined.items()}
    for path in source_files(src):
        for _, directive, operand in directives(path):
            m = DEFINE.match(operand) if directive == 'define' else None
            if m:
                macros.setdefault(m.group(1), set()).add(m.group(2).strip())
    return macros


def read_includes(path, macros):
    """[(line number, kind, name)] of a file; kind is '"' or '<', or '?' for an include through a
    macro that names no header (the name is then the operand). An include through a macro gives
    each header the macro is defined as."""
    found = []
    for number, directive, operand in directives(path):
        if directive == 'define':
            continue
        todo, seen = [operand], set()
        while todo:
            text = todo.pop()
            m = INCLUDE_NAME.match(text)
            if m:
                found.append((number, m.group(1), m.group(2).strip()))
            elif re.fullmatch(r'\w+', text) and text in macros and text not in seen:
                seen.add(text)
                todo.extend(macros[text])
            else:
                found.append((number, '?', operand))
    return found


def resolve(path, kind, name, include_dirs):
    """The file an include names, as the compiler finds it among include_dirs, or None."""
    if kind == '?':
        return None
    dirs = ([os.path.dirname(path)] if kind == '"' else []) + list(include_dirs)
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


def reached(src, build):
    """Each file of src/ with the include paths it is compiled under: a compiled file with its own,
    a file it includes (directly or not) with the includer's; a file nothing reaches with src/ alone.
    [(file, include path)] in a fixed order."""
    seen = {}
    for path, paths in sorted(build.dirs.items()):
        if not inside(path, src):
            continue
        for dirs in sorted(paths):
            todo = [path]
            while todo:
                f = todo.pop()
                if dirs in seen.setdefault(f, set()):
                    continue
                seen[f].add(dirs)
                for _, kind, name in read_includes(f, build.macros):
                    found = resolve(f, kind, name, dirs)
                    if found and inside(found, src):
                        todo.append(found)
    out = []
    for path in source_files(src):
        for dirs in sorted(seen.get(path) or {(src,)}):
            out.append((path, dirs))
    return out


def folder_of_file(path, src, build_dir):
    """The folder of src/ (its first level) a file belongs to: a file of the build tree belongs to
    the folder of src/ it is generated for (BUILD/src/shell/... to shell); None outside both."""
    for root in (src, os.path.join(build_dir, 'src')):
        if inside(path, root) and path != root:
            return os.path.relpath(path, root).split(os.sep)[0]
    return None


def check_order(src, build):
    """Includes into a higher folder, between folders side by side (but what ACROSS allows), of
    SQLite's headers outside platform, through a macro the check cannot follow, and folders without a
    place in the order."""
    # A new folder gets its place in the order before anything may include it.
    problems = [f'{name}: a folder without a place in the layer order'
                for name in sorted(os.listdir(src)) if os.path.isdir(os.path.join(src, name)) and name not in LEVEL]
    sqlite, seen = [], set()
    for path, dirs in reached(src, build):
        own = os.path.relpath(path, src).split(os.sep)[0]
        for number, kind, included in read_includes(path, build.macros):
            where = f'{os.path.relpath(path, src)}:{number}'
            if kind == '?':
                problem = f'{where}: an include the check cannot read ({included}): name the header itself'
            elif own != SQLITE_FOLDER and (os.path.basename(included) in SQLITE_HEADERS
                                           or 'sqlcipher' in included.split('/')):
                if (where, included) not in seen:
                    seen.add((where, included))
                    sqlite.append(f'{where}: {own} -> {included} (only {SQLITE_FOLDER} speaks to SQLite)')
                continue
            else:
                problem = order_problem(src, build, path, own, kind, included, dirs, where)
            if problem and problem not in seen:
                seen.add(problem)
                problems.append(problem)
    return problems, sqlite


def order_problem(src, build, path, own, kind, included, dirs, where):
    found = resolve(path, kind, included, dirs)
    if found:
        target = folder_of_file(found, src, build.folder)
        if target is None:
            return None
    else:
        # Not in the tree (yet): the path as written names the folder.
        target = included.split('/')[0]
    if own not in LEVEL or target not in LEVEL:
        return None
    if LEVEL[target] > LEVEL[own]:
        return f'{where}: {own} -> {included}'
    if LEVEL[target] == LEVEL[own] and target != own:
        allowed = ACROSS.get((own, target))
        libraries = library_of(found, build.compiled) if found else set()
        if allowed is None:
            return f'{where}: {own} -> {included} (side by side: {own} uses nothing of {target})'
        if libraries != {allowed}:
            return f'{where}: {own} -> {included} (side by side: {own} uses only headers of the library {allowed})'
    return None


def check_links(build_dir):
    """Targets of src/ that link a library of a higher folder or of a folder side by side (but what
    ACROSS allows), directly or through targets outside src/ (a wrapper, the test support)."""
    links_path = os.path.join(build_dir, 'rud_links.txt')
    if not os.path.isfile(links_path):
        sys.exit(f'{links_path} is missing: reconfigure the build tree {build_dir}')
    folder_of, linked_by = {}, {}
    with open(links_path, encoding='utf-8') as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2:
                folder_of[parts[0]] = parts[1]
                linked_by[parts[0]] = parts[2:]

    def area(target):
        folder = folder_of.get(target, '')
        return folder.split('/')[1] if folder.startswith('src/') and folder.count('/') >= 1 else None

    if not any(area(t) for t in folder_of):
        sys.exit(f'{links_path} lists no target of src/ (folders from the source root, src/...): '
                 f'reconfigure the build tree {build_dir}')
    problems = []
    for target in folder_of:
        own = area(target)
        if own not in LEVEL:
            continue
        # Every library of src/ the target reaches: directly, or through targets outside src/.
        todo, visited = [(lib, '') for lib in linked_by[target]], set()
        while todo:
            lib, via = todo.pop(0)
            if lib in visited:
                continue
            visited.add(lib)
            other = area(lib)
            if other is None:
                todo += [(further, f'{via}{lib}, which links ') for further in linked_by.get(lib, [])]
                continue
            if other not in LEVEL:
                continue
            folder = folder_of[target][len('src/'):]
            how = f'the target {target} links {via}{lib}'
            if LEVEL[other] > LEVEL[own]:
                problems.append(f'{folder}/CMakeLists.txt: {own} -> {other} ({how})')
            elif LEVEL[other] == LEVEL[own] and other != own and ACROSS.get((own, other)) != lib:
                problems.append(f'{folder}/CMakeLists.txt: {own} -> {other} ({how}; side by side)')
    return problems


class Build:
    """What the build tree tells: compiled (file -> the targets compiling it), dirs (file -> the
    include paths it is compiled with), kinds (target -> (type, may use widgets)), the names of the
    widget headers, and the macros of the sources and the command lines."""


def load_build(src, build_dir):
    commands_path = os.path.join(build_dir, 'compile_commands.json')
    targets_path = os.path.join(build_dir, 'rud_targets.txt')
    for needed in (commands_path, targets_path):
        if not os.path.isfile(needed):
            sys.exit(f'{needed} is missing: configure the build tree {build_dir} first (CMAKE_EXPORT_COMPILE_COMMANDS)')
    build = Build()
    build.folder = build_dir
    build.compiled, build.dirs, defined = {}, {}, {}
    system_dirs = set()
    with open(commands_path, encoding='utf-8') as f:
        for entry in json.load(f):
            args = entry['arguments'] if 'arguments' in entry else shlex.split(entry['command'])
            output = entry.get('output') or next((args[i + 1] for i, a in enumerate(args[:-1]) if a == '-o'), '')
            m = TARGET_OF_OBJECT.search(output)
            if not m:
                continue
            path = os.path.normpath(os.path.join(entry['directory'], entry['file']))
            build.compiled.setdefault(path, set()).add(m.group(1))
            # The folders searched for a quoted and an angled name before the system's (-iquote, -I).
            quoted, dirs = [], []
            for i, a in enumerate(args):
                flag, value = next(((p, a[len(p):] or (args[i + 1] if i + 1 < len(args) else ''))
                                    for p in ('-isystem', '-iquote', '-I', '-D') if a.startswith(p)), (None, None))
                if flag is None:
                    continue
                if flag == '-D':
                    name, _, text = value.partition('=')
                    defined.setdefault(name, set()).add(text)
                    continue
                value = os.path.normpath(os.path.join(entry['directory'], value))
                if flag == '-isystem':
                    system_dirs.add(value)
                elif flag == '-iquote':
                    quoted.append(value)
                else:
                    system_dirs.add(value)
                    dirs.append(value)
            build.dirs.setdefault(path, set()).add(tuple(quoted + dirs))
    build.kinds = {}
    with open(targets_path, encoding='utf-8') as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3:
                build.kinds[parts[0]] = (parts[1], parts[2] == 'widgets')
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
    build.widget_names = widget_names
    build.macros = read_macros(src, defined)
    return build


def check_widgets(src, build):
    """Includes of widget headers and of _ui headers in the sources of libraries that are not _ui."""
    compiled, kinds, widget_names = build.compiled, build.kinds, build.widget_names
    in_tree = {path: targets for path, targets in compiled.items() if inside(path, src)}
    if not in_tree:
        sys.exit(f'{os.path.join(build.folder, "compile_commands.json")} names no file of {src}: the build tree '
                 f'{build.folder} was configured from another source tree; configure one from this tree and check '
                 f'with it')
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
            for dirs in sorted(build.dirs[source]):
                # Every file of the tree the source includes, directly or through other headers.
                todo, visited = [source], {source}
                while todo:
                    path = todo.pop()
                    for number, quote, name in read_includes(path, build.macros):
                        found = resolve(path, quote, name, dirs)
                        where = f'{os.path.relpath(path, src)}:{number}'
                        via = '' if path == source else f' (through {os.path.relpath(source, src)})'
                        problem = None
                        if quote == '?':
                            continue  # check_order names it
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
    build_dir = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, '..', 'build'))
    build = load_build(src, build_dir)
    widgets = check_widgets(src, build)
    order, sqlite = check_order(src, build)
    links = check_links(build_dir)
    for entry in order + sqlite + widgets + links:
        print(entry)
    print(f'{len(order)} includes into a higher folder or that the check cannot read, {len(sqlite)} includes of '
          f'SQLite outside {SQLITE_FOLDER}, {len(widgets)} widget or _ui includes outside a _ui library, '
          f'{len(links)} links into a higher folder')
    return 1 if order or sqlite or widgets or links else 0


if __name__ == '__main__':
    sys.exit(main())

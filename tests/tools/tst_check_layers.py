#!/usr/bin/env python3
"""The layer check (tools/check_layers.py) run on a copy of src/ with one deliberate break at a time.

Usage: tst_check_layers.py SRC BUILD. The copy is compiled by the same targets as the real tree: the
build tree's compile_commands.json, rud_targets.txt and rud_links.txt, with the paths moved to the
copy. A break of a link is made in a CMakeLists.txt of the copy and a build tree is configured from
it, as a developer's change reaches the check.
"""
import contextlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SRC = BUILD = None
TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'check_layers.py')


def targets_of(commands, src):
    """Source path relative to src -> set of targets compiling it."""
    found = {}
    for entry in commands:
        path = os.path.normpath(os.path.join(entry['directory'], entry['file']))
        text = entry.get('command') or ' '.join(entry['arguments'])
        target = re.search(r'-o \S*CMakeFiles/([^/]+)\.dir/', text)
        if path.startswith(src + os.sep) and target:
            found.setdefault(os.path.relpath(path, src), set()).add(target.group(1))
    return found


class LayerCheckBreaks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='check_layers_')
        cls.src = os.path.join(cls.work, 'src')
        cls.build = os.path.join(cls.work, 'build')
        shutil.copytree(SRC, cls.src)
        # The rest of the project beside it, linked in; tools/ copied, for a break made there.
        for name in os.listdir(os.path.dirname(SRC)):
            if name != 'src' and not name.startswith(('.', 'build')):
                if name == 'tools':
                    shutil.copytree(os.path.join(os.path.dirname(SRC), name), os.path.join(cls.work, name), symlinks=True)
                else:
                    os.symlink(os.path.join(os.path.dirname(SRC), name), os.path.join(cls.work, name))
        os.makedirs(cls.build)
        with open(os.path.join(BUILD, 'compile_commands.json'), encoding='utf-8') as f:
            text = f.read()
        commands = json.loads(text)
        with open(os.path.join(cls.build, 'compile_commands.json'), 'w', encoding='utf-8') as f:
            # Every path of the tree, the include folders' too (-I.../src).
            f.write(re.sub(re.escape(SRC) + r'(?=[/\s"]|$)', cls.src, text))
        for listing in ('rud_targets.txt', 'rud_links.txt'):
            shutil.copy(os.path.join(BUILD, listing), cls.build)
        compiled = targets_of(commands, SRC)

        def only(target, suffix):
            return sorted(p for p, ts in compiled.items() if ts == {target} and p.endswith(suffix))

        # A source of the widget-free common library, a header of it, and a header of common_ui.
        cls.source = only('common', '.cpp')[0]
        cls.header = next(p[:-4] + '.h' for p in only('common', '.cpp') if os.path.isfile(os.path.join(SRC, p[:-4] + '.h')))
        cls.ui_header = next(p[:-4] + '.h' for p in only('common_ui', '.cpp') if os.path.isfile(os.path.join(SRC, p[:-4] + '.h')))
        # A source of the devices library, below the shell.
        cls.devices_source = only('devices', '.cpp')[0]
        # Sources of the areas side by side with it, and of the two folders of the bottom level.
        cls.tally_source = only('tally', '.cpp')[0]
        cls.editors_source = next(p for p, ts in sorted(compiled.items())
                                  if p.startswith('editors/') and p.endswith('.cpp') and len(ts) == 1)
        cls.platform_source = only('platform', '.cpp')[0]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def run_check(self):
        done = subprocess.run([sys.executable, TOOL, self.src, self.build], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def broken(self, file, line):
        """The check's exit code and output with line appended to file of the copy (a new file when
        there is none: it is removed afterwards)."""
        path = os.path.join(self.src, file)
        kept = None
        if os.path.exists(path):
            with open(path, encoding='utf-8') as f:
                kept = f.read()
        try:
            with open(path, 'a', encoding='utf-8') as f:
                f.write('\n' + line + '\n')
            return self.run_check()
        finally:
            if kept is None:
                os.remove(path)
            else:
                with open(path, 'w', encoding='utf-8') as f:
                    f.write(kept)

    def test_tree_as_it_is_passes(self):
        code, out = self.run_check()
        self.assertEqual(code, 0, out)

    def test_each_break_fails(self):
        cases = [
            # (file, line added, what the check must say)
            (self.devices_source, '#include "../shell/frmMain.h"', 'devices -> ../shell/frmMain.h'),
            (self.devices_source, '#include <shell/frmMain.h>', 'devices -> shell/frmMain.h'),
            (self.source, '#include <QLabel>', 'common is not a _ui library but includes the widget header QLabel'),
            (self.source, '#include <QtWidgets/QWidget>',
             'common is not a _ui library but includes the widget header QtWidgets/QWidget'),
            (self.source, '#include <QPrintDialog>',
             'common is not a _ui library but includes the widget header QPrintDialog'),
            (self.source, f'#include "{self.ui_header}"',
             f'common is not a _ui library but includes the _ui header {self.ui_header}'),
            (self.source, '#include "ui_frmSample.h"', 'common is not a _ui library but includes the _ui header ui_frmSample.h'),
            # Through a header of the library: the header is named, and the source that reaches it.
            (self.header, '#include <QPushButton>', f'{self.header}:'),
            # Side by side: tally uses only the widget-free device list of devices, nothing else there;
            # devices and editors use nothing of each other or of tally; platform and cardlib stand apart.
            (self.tally_source, '#include "devices/frmIVRList.h"',
             'tally -> devices/frmIVRList.h (side by side: tally uses only headers of the library devices)'),
            (self.tally_source, '#include "../devices/remote/frmRemote.h"',
             'tally -> ../devices/remote/frmRemote.h (side by side: tally uses only headers of the library devices)'),
            (self.devices_source, '#include "tally/TotalClass.h"',
             'devices -> tally/TotalClass.h (side by side: devices uses nothing of tally)'),
            (self.editors_source, '#include <devices/IVRListClass.h>',
             'editors -> devices/IVRListClass.h (side by side: editors uses nothing of devices)'),
            (self.tally_source, '#include "editors/StoreValues.h"',
             'tally -> editors/StoreValues.h (side by side: tally uses nothing of editors)'),
            (self.platform_source, '#include "cardlib/ZKAC9286.h"',
             'platform -> cardlib/ZKAC9286.h (side by side: platform uses nothing of cardlib)'),
            # As the compiler reads an include: through a macro, after a comment, over a continued
            # line, from a file of any suffix.
            (self.devices_source, '#define RUD_FRAME "shell/frmMain.h"\n#include RUD_FRAME', 'devices -> shell/frmMain.h'),
            (self.devices_source, '#define RUD_FRAME <shell/frmMain.h>\n#define RUD_FRAME2 RUD_FRAME\n#include RUD_FRAME2',
             'devices -> shell/frmMain.h'),
            (self.devices_source, '#include RUD_NOWHERE', 'an include the check cannot read (RUD_NOWHERE)'),
            (self.devices_source, '#include /* the frame */ "shell/frmMain.h"', 'devices -> shell/frmMain.h'),
            (self.devices_source, '# /**/ include \\\n  "shell/frmMain.h" // the frame', 'devices -> shell/frmMain.h'),
            ('devices/Frame.inc', '#include "../shell/frmMain.h"', 'devices/Frame.inc:2: devices -> ../shell/frmMain.h'),
            ('devices/Frame.ipp', '#include <shell/frmMain.h>', 'devices/Frame.ipp:2: devices -> shell/frmMain.h'),
            # Only platform speaks to SQLite.
            (self.tally_source, '#include <sqlite3.h>', 'tally -> sqlite3.h (only platform speaks to SQLite)'),
            (self.source, '#include "sqlcipher/sqlite3.h"', 'common -> sqlcipher/sqlite3.h (only platform speaks to SQLite)'),
            (self.editors_source, '#include <sqlcipher/sqlite3ext.h>',
             'editors -> sqlcipher/sqlite3ext.h (only platform speaks to SQLite)'),
        ]
        for file, line, expected in cases:
            with self.subTest(line=line, file=file):
                code, out = self.broken(file, line)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_build_tree_of_another_source_tree_fails(self):
        # The real build tree compiles the files of SRC, none of the copy.
        done = subprocess.run([sys.executable, TOOL, self.src, BUILD], capture_output=True, text=True)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn(f'names no file of {self.src}', done.stderr)

    def configure(self, folder, must_pass=True):
        """Configures the copy into folder; returns cmake's run."""
        root = self.work
        cache = {}
        with open(os.path.join(BUILD, 'CMakeCache.txt'), encoding='utf-8') as f:
            for line in f:
                m = re.match(r'(CMAKE_COMMAND|CMAKE_GENERATOR|CMAKE_C_COMPILER|CMAKE_CXX_COMPILER):\w+=(.*)', line)
                if m:
                    cache[m.group(1)] = m.group(2).strip()
        done = subprocess.run([cache['CMAKE_COMMAND'], '-S', root, '-B', folder, '-G', cache['CMAKE_GENERATOR'],
                               f'-DCMAKE_C_COMPILER={cache["CMAKE_C_COMPILER"]}',
                               f'-DCMAKE_CXX_COMPILER={cache["CMAKE_CXX_COMPILER"]}', '-DCMAKE_BUILD_TYPE=Debug',
                               '-DRUD_BUILD_TESTS=OFF', '-DRUD_BUILD_BENCH=OFF', '-DRUD_PCH=OFF'],
                              capture_output=True, text=True)
        if must_pass:
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done

    @contextlib.contextmanager
    def edited(self, changes):
        """Applies changes [(file of the copy's root, text added)] for the time of a with block."""
        kept = {}
        try:
            for file, new in changes:
                path = os.path.join(self.work, file)
                if path not in kept:
                    with open(path, encoding='utf-8') as f:
                        kept[path] = f.read()
                with open(path, 'a', encoding='utf-8') as f:
                    f.write('\n' + new + '\n')
            yield
        finally:
            for path, text in kept.items():
                with open(path, 'w', encoding='utf-8') as f:
                    f.write(text)

    def test_each_link_into_a_higher_folder_fails(self):
        configured = os.path.join(self.work, 'configured')
        self.configure(configured)
        done = subprocess.run([sys.executable, TOOL, self.src, configured], capture_output=True, text=True)
        self.assertIn(' 0 links into a higher folder', done.stdout, done.stdout + done.stderr)
        cases = [
            # (CMakeLists.txt of the copy, text, replaced by, what the check must say)
            ('model/CMakeLists.txt', 'LIBS common platform Qt6::Core)', 'LIBS common platform devices Qt6::Core)',
             'model/CMakeLists.txt: model -> devices (the target model links devices)'),
            ('common/CMakeLists.txt', '', 'target_link_libraries(common PRIVATE registration)\n',
             'common/CMakeLists.txt: common -> registration (the target common links registration)'),
            ('editors/CMakeLists.txt', '', 'target_link_libraries(editors INTERFACE shell)\n',
             'editors/CMakeLists.txt: editors -> shell (the target editors links shell)'),
        ]
        for file, old, new, expected in cases:
            with self.subTest(file=file, new=new):
                path = os.path.join(self.src, file)
                with open(path, encoding='utf-8') as f:
                    kept = f.read()
                self.assertIn(old, kept)
                try:
                    with open(path, 'w', encoding='utf-8') as f:
                        f.write(kept.replace(old, new, 1) if old else kept + new)
                    self.configure(configured)
                    done = subprocess.run([sys.executable, TOOL, self.src, configured], capture_output=True, text=True)
                finally:
                    with open(path, 'w', encoding='utf-8') as f:
                        f.write(kept)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn(expected, done.stdout)

    def test_each_link_between_folders_side_by_side_or_in_another_form_fails(self):
        # Every break in one configuration, each on a target of its own; links written as generator
        # expressions count as the plain ones do, and so do a wrapper outside src/, an imported
        # wrapper, an archive's path and a -l flag; a header reached by its bare name through an
        # include folder a target adds counts as the include it is.
        configured = os.path.join(self.work, 'configured_across')
        cases = [
            # ([(file of the copy's root, text added)], what the check must say)
            ([('src/tally/CMakeLists.txt', 'target_link_libraries(tally_ui PRIVATE devices_ui)')],
             'tally/CMakeLists.txt: tally -> devices (the target tally_ui links devices_ui; side by side)'),
            ([('src/editors/tree/CMakeLists.txt', 'target_link_libraries(editors_tree PRIVATE $<$<BOOL:ON>:devices>)')],
             'editors/tree/CMakeLists.txt: editors -> devices (the target editors_tree links devices; side by side)'),
            ([('src/devices/CMakeLists.txt', 'target_link_libraries(devices PUBLIC $<BUILD_INTERFACE:tally>)')],
             'devices/CMakeLists.txt: devices -> tally (the target devices links tally; side by side)'),
            ([('src/model/CMakeLists.txt', 'target_link_libraries(model PRIVATE $<LINK_ONLY:registration>)')],
             'model/CMakeLists.txt: model -> registration (the target model links registration)'),
            ([('src/link/CMakeLists.txt', 'target_link_libraries(link PRIVATE $<$<BOOL:ON>:shell>)')],
             'link/CMakeLists.txt: link -> shell (the target link links shell)'),
            ([('src/platform/CMakeLists.txt', 'target_link_libraries(platform PRIVATE $<$<CONFIG:Debug>:cardlib>)')],
             'platform/CMakeLists.txt: platform -> cardlib (the target platform links cardlib; side by side)'),
            ([('tools/CMakeLists.txt', 'add_library(rud_wrap INTERFACE)\ntarget_link_libraries(rud_wrap INTERFACE shell)'),
              ('src/model/CMakeLists.txt', 'target_link_libraries(model PRIVATE rud_wrap)')],
             'model/CMakeLists.txt: model -> shell (the target model links rud_wrap, which links shell)'),
            ([('src/common/CMakeLists.txt', 'add_library(common_wrap INTERFACE IMPORTED GLOBAL)\n'
               'target_link_libraries(common_wrap INTERFACE registration)\n'
               'target_link_libraries(common PRIVATE common_wrap)')],
             'common/CMakeLists.txt: common -> registration (the target common_wrap links registration)'),
            ([('src/screens/CMakeLists.txt', 'target_link_libraries(screens_ui PRIVATE ${CMAKE_BINARY_DIR}/src/shell/libshell.a)')],
             'screens/CMakeLists.txt: screens -> shell (the target screens_ui links shell)'),
            ([('src/registration/CMakeLists.txt',
               'target_link_libraries(registration PRIVATE $<$<BOOL:ON>:${CMAKE_BINARY_DIR}/src/devices/libdevices.a>)')],
             'registration/CMakeLists.txt: registration -> devices (the target registration links devices)'),
            ([('src/print/CMakeLists.txt', 'target_link_libraries(print PRIVATE -ltally)')],
             'print/CMakeLists.txt: print -> tally (the target print links tally)'),
            ([('src/devices/CMakeLists.txt', 'target_include_directories(devices PRIVATE ${CMAKE_SOURCE_DIR}/src/shell)'),
              (os.path.join('src', self.devices_source), '#include "frmMain.h"')],
             'devices -> frmMain.h'),
        ]
        with self.edited([change for changes, _ in cases for change in changes]):
            self.configure(configured)
            done = subprocess.run([sys.executable, TOOL, self.src, configured], capture_output=True, text=True)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        for changes, expected in cases:
            with self.subTest(changes=changes):
                self.assertIn(expected, done.stdout)

    def test_each_widget_link_in_a_generator_expression_stops_the_configuration(self):
        # The widget rule of the configuration reads a generator expression as the link it may be.
        # One configuration: neither library links the other.
        cases = [
            # (CMakeLists.txt of the copy, text added, the library the configuration must name)
            ('src/tally/CMakeLists.txt', 'target_link_libraries(tally PRIVATE $<$<BOOL:ON>:Qt6::Widgets>)', 'tally'),
            ('src/cardlib/CMakeLists.txt', 'target_link_libraries(cardlib PRIVATE $<LINK_ONLY:common_ui>)', 'cardlib'),
        ]
        with self.edited([(file, new) for file, new, _ in cases]):
            done = self.configure(os.path.join(self.work, 'configured_widgets'), must_pass=False)
        self.assertNotEqual(done.returncode, 0, done.stdout + done.stderr)
        named = re.search(r'may link Qt6::Widgets, but these do: ([^.]*)\.', ' '.join((done.stdout + done.stderr).split()))
        self.assertIsNotNone(named, done.stdout + done.stderr)
        for file, new, library in cases:
            with self.subTest(new=new):
                self.assertIn(library, named.group(1).split(', '))

    def test_what_the_rules_allow_passes(self):
        cases = [
            # (file, line added, a name the output must not give)
            (self.ui_header, '#include <QLabel>', self.ui_header),
            (self.platform_source, '#include <sqlcipher/sqlite3.h>', self.platform_source),
            (self.devices_source, '/* #include "shell/frmMain.h"\n#include "shell/frmMain.h" */', 'frmMain.h'),
            (self.devices_source, '// #include "shell/frmMain.h"', 'frmMain.h'),
            (self.devices_source, 'const char *frame = "#include \\"shell/frmMain.h\\"";', 'frmMain.h'),
        ]
        for file, line, name in cases:
            with self.subTest(line=line, file=file):
                code, out = self.broken(file, line)
                self.assertNotIn(name, out)

    def test_a_build_tree_without_its_link_listing_fails(self):
        # The link check never passes for want of the listing: missing, or written before the
        # listing named every folder from the source root.
        build = os.path.join(self.work, 'build_without_links')
        shutil.copytree(self.build, build)
        cases = [(None, 'rud_links.txt is missing'),
                 ('common common platform\nmodel model common\n', 'rud_links.txt lists no target of src/')]
        for listing, expected in cases:
            with self.subTest(listing=listing):
                if os.path.exists(os.path.join(build, 'rud_links.txt')):
                    os.remove(os.path.join(build, 'rud_links.txt'))
                if listing is not None:
                    with open(os.path.join(build, 'rud_links.txt'), 'w', encoding='utf-8') as f:
                        f.write(listing)
                done = subprocess.run([sys.executable, TOOL, self.src, build], capture_output=True, text=True)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn(expected, done.stderr)


if __name__ == '__main__':
    SRC, BUILD = (os.path.abspath(a) for a in sys.argv[1:3])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])

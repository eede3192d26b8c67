#!/usr/bin/env python3
"""The layer check (tools/check_layers.py) run on a copy of src/ with one deliberate break at a time.

Usage: tst_check_layers.py SRC BUILD. The copy is compiled by the same targets as the real tree: the
build tree's compile_commands.json, rud_targets.txt and rud_links.txt, with the paths moved to the
copy. A break of a link is made in a CMakeLists.txt of the copy and a build tree is configured from
it, as a developer's change reaches the check.
"""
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
        os.makedirs(cls.build)
        with open(os.path.join(BUILD, 'compile_commands.json'), encoding='utf-8') as f:
            text = f.read()
        commands = json.loads(text)
        with open(os.path.join(cls.build, 'compile_commands.json'), 'w', encoding='utf-8') as f:
            f.write(text.replace(SRC + '/', cls.src + '/'))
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
        """The check's exit code and output with line appended to file of the copy."""
        path = os.path.join(self.src, file)
        with open(path, encoding='utf-8') as f:
            kept = f.read()
        try:
            with open(path, 'a', encoding='utf-8') as f:
                f.write('\n' + line + '\n')
            return self.run_check()
        finally:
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

    def configure(self, folder):
        """Configures the copy (its own src/, the rest of the project linked in) into folder."""
        root = self.work
        for name in os.listdir(os.path.dirname(SRC)):
            if name != 'src' and not name.startswith(('.', 'build')) and not os.path.exists(os.path.join(root, name)):
                os.symlink(os.path.join(os.path.dirname(SRC), name), os.path.join(root, name))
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
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_each_link_into_a_higher_folder_fails(self):
        configured = os.path.join(self.work, 'configured')
        self.configure(configured)
        done = subprocess.run([sys.executable, TOOL, self.src, configured], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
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

    def test_each_link_between_folders_side_by_side_fails(self):
        # Every break in one configuration, each on a target of its own; links written as generator
        # expressions count as the plain ones do.
        configured = os.path.join(self.work, 'configured_across')
        cases = [
            # (CMakeLists.txt of the copy, text added, what the check must say)
            ('tally/CMakeLists.txt', 'target_link_libraries(tally_ui PRIVATE devices_ui)\n',
             'tally/CMakeLists.txt: tally -> devices (the target tally_ui links devices_ui; side by side)'),
            ('editors/tree/CMakeLists.txt', 'target_link_libraries(editors_tree PRIVATE $<$<BOOL:ON>:devices>)\n',
             'editors/tree/CMakeLists.txt: editors -> devices (the target editors_tree links devices; side by side)'),
            ('devices/CMakeLists.txt', 'target_link_libraries(devices PUBLIC $<BUILD_INTERFACE:tally>)\n',
             'devices/CMakeLists.txt: devices -> tally (the target devices links tally; side by side)'),
            ('model/CMakeLists.txt', 'target_link_libraries(model PRIVATE $<LINK_ONLY:registration>)\n',
             'model/CMakeLists.txt: model -> registration (the target model links registration)'),
            ('link/CMakeLists.txt', 'target_link_libraries(link PRIVATE $<$<BOOL:ON>:shell>)\n',
             'link/CMakeLists.txt: link -> shell (the target link links shell)'),
            ('platform/CMakeLists.txt', 'target_link_libraries(platform PRIVATE $<$<CONFIG:Debug>:cardlib>)\n',
             'platform/CMakeLists.txt: platform -> cardlib (the target platform links cardlib; side by side)'),
        ]
        kept = {}
        try:
            for file, new, _ in cases:
                path = os.path.join(self.src, file)
                with open(path, encoding='utf-8') as f:
                    kept[path] = f.read()
                with open(path, 'a', encoding='utf-8') as f:
                    f.write(new)
            self.configure(configured)
            done = subprocess.run([sys.executable, TOOL, self.src, configured], capture_output=True, text=True)
        finally:
            for path, text in kept.items():
                with open(path, 'w', encoding='utf-8') as f:
                    f.write(text)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        for file, new, expected in cases:
            with self.subTest(file=file, new=new):
                self.assertIn(expected, done.stdout)

    def test_widget_header_in_a_ui_library_passes(self):
        code, out = self.broken(self.ui_header, '#include <QLabel>')
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    SRC, BUILD = (os.path.abspath(a) for a in sys.argv[1:3])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])

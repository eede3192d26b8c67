#!/usr/bin/env python3
"""The README check (tools/check_readme.py) on copies of the README and the run command with one
deliberate break at a time.

Usage: tst_check_readme.py SOURCE BUILD. Runs after the test readme_commands, whose configured trees
(BUILD/readme_trees) it takes, so that no break configures a tree again.
"""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import check_readme  # noqa: E402

SOURCE = BUILD = None


class ReadmeCheckBreaks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = os.path.join(BUILD, 'readme_trees')
        cls.configured = {name: os.path.join(cls.work, name) for name in ('build-release', 'build-bench')}
        for folder in cls.configured.values():
            if not os.path.isfile(os.path.join(folder, 'build.ninja')):
                raise unittest.SkipTest(f'{folder} is not configured: run the test readme_commands first')
        cls.texts = {f: check_readme.read(os.path.join(SOURCE, f)) for f in ('README.md', 'tools/run.sh', 'tools/test.sh')}

    def findings(self, changed=None):
        """The check's findings with the texts of changed ({file: text}) in place of the tree's."""
        texts = dict(self.texts, **(changed or {}))
        return check_readme.check(SOURCE, BUILD, self.work, texts['README.md'], texts['tools/run.sh'],
                                  texts['tools/test.sh'], self.configured)

    def assert_each_break_fails(self, name, cases):
        """cases: [(text in the file name, replaced by, what the check must say)]."""
        for old, new, expected in cases:
            with self.subTest(new=new):
                found = self.findings({name: self.replaced(name, old, new)})
                self.assertTrue(any(expected in f for f in found), '\n'.join(found))

    def replaced(self, name, old, new):
        text = self.texts[name]
        self.assertIn(old, text)
        return text.replace(old, new, 1)

    def test_texts_as_they_are_pass(self):
        self.assertEqual(self.findings(), [])

    def test_each_break_of_the_readme_fails(self):
        cases = [
            # (text in the README, replaced by, what the check must say)
            ('`build-release/bin/cardsim --socket', '`build/bin/cardsim --socket',
             'build/bin/cardsim: this part of the README follows the run command'),
            ('build-release/app/RUD-9286PC --set-full-rights-password',
             'build/app/RUD-9286PC --set-full-rights-password',
             'the password recipe runs build/app/RUD-9286PC, but the run command starts build-release/app/RUD-9286PC'),
            ('`build-release/bin/modemsim --port', '`build-release/bin/modemsimulator --port',
             'build-release/bin/modemsimulator: the run command (tools/run.sh) does not build it'),
            ('build-bench/bin/bench_collector 100 24', 'build-bench/bin/bench_nothing 100 24',
             "build-bench/bin/bench_nothing: the README's benchmark build does not build it"),
            ('`build-release/app/` is a complete', '`build-release/apps/` is a complete',
             'build-release/apps/: the run command (tools/run.sh) puts nothing into that folder'),
            ('`tools/mkassets.py`', '`tools/mkasset.py`', 'tools/mkasset.py is not in the source tree'),
            ('RUD_JOBS=2 bash tools/run.sh', 'RUD_BUILD_JOBS=2 bash tools/run.sh',
             'neither tools/run.sh nor the programs read RUD_BUILD_JOBS'),
            # A name is read whole, not as a part of a longer one.
            ('RUD_JOBS=2 bash tools/run.sh', 'RUD_JOB=2 bash tools/run.sh',
             'neither tools/run.sh nor the programs read RUD_JOB'),
            ('ZKAC9286_TRANSPORT=sim:/tmp/zka.sock bash', 'ZKAC9286_TRANS=sim:/tmp/zka.sock bash',
             'neither tools/run.sh nor the programs read ZKAC9286_TRANS'),
            ('ctest -R tst_platform_database', 'ctest -R tst_platform_databases',
             'the test command (tools/test.sh) builds no test program tst_platform_databases'),
            # A tree named without a path, and where ctest runs.
            ('tools/check_layers.py src build-release', 'tools/check_layers.py src build',
             'build: this part of the README follows the run command (tools/run.sh), which makes build-release/'),
            ('cd build && ctest -L link', 'cd build-release && ctest -L link',
             'ctest runs in build-release, but the test command (tools/test.sh) builds and runs the tests in build/'),
            ('cd build && ctest -R tst_platform_database', 'ctest -R tst_platform_database',
             'ctest runs in a folder the line does not name'),
            ('ctest -L link ', 'ctest -L lnk ', 'no test carries the label lnk'),
        ]
        self.assert_each_break_fails('README.md', cases)

    def test_each_break_of_the_test_command_fails(self):
        cases = [
            # (text in tools/test.sh, replaced by, what the check must say)
            ('-B build -G Ninja', '-B build-asan -G Ninja',
             'the test command (tools/test.sh) has no `cmake -S . -B build` and `cmake --build build` lines'),
            ('cmake --build build -j', 'cmake --build build-asan -j',
             'the test command (tools/test.sh) has no `cmake -S . -B build` and `cmake --build build` lines'),
            ('\ncd build\n', '\ncd build-asan\n', 'the test command (tools/test.sh) runs ctest in build-asan, not in build/'),
        ]
        self.assert_each_break_fails('tools/test.sh', cases)

    def test_a_benchmark_the_benchmark_tree_cannot_link_fails(self):
        # A copy of the project whose benchmarks link libraries that only the tests' tree makes, by
        # name and by path; its benchmark tree is configured (not built) as the README gives it.
        root = os.path.join(BUILD, 'readme_break')
        shutil.rmtree(root, ignore_errors=True)
        os.makedirs(root)
        for name in os.listdir(SOURCE):
            if not name.startswith(('.', 'build')) and name != 'bench':
                os.symlink(os.path.join(SOURCE, name), os.path.join(root, name))
        shutil.copytree(os.path.join(SOURCE, 'bench'), os.path.join(root, 'bench'), symlinks=True)
        path = os.path.join(root, 'bench', 'devices', 'CMakeLists.txt')
        with open(path, encoding='utf-8') as f:
            text = f.read()
        breaks = [('PRIVATE devices testsupport benchmark::benchmark benchmark::benchmark_main',
                   'PRIVATE devices testsupport testsupport_gtest benchmark::benchmark benchmark::benchmark_main'),
                  ('PRIVATE devices_ui devicesim_lib RUDNet_linked testsupport benchmark',
                   'PRIVATE devices_ui devicesim_lib RUDNet_linked testsupport '
                   '${CMAKE_BINARY_DIR}/tests/support/libtestsupport_gtest.a benchmark')]
        for old, new in breaks:
            self.assertIn(old, text)
            text = text.replace(old, new, 1)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        work = os.path.join(root, 'trees')
        os.makedirs(work)
        try:
            found = check_readme.check(root, BUILD, work, self.texts['README.md'], self.texts['tools/run.sh'],
                                       self.texts['tools/test.sh'], {'build-release': self.configured['build-release']})
        finally:
            shutil.rmtree(root, ignore_errors=True)
        for expected in ("build-bench/: the README's benchmark build does not build: bin/bench_devices_import links "
                         "-ltestsupport_gtest, a library the linker does not find",
                         "build-bench/: the README's benchmark build does not build: Ninja cannot make all here: "
                         "ninja: error: 'tests/support/libtestsupport_gtest.a', needed by 'bin/bench_devices_monitor', "
                         "missing and no known rule to make it"):
            with self.subTest(expected=expected):
                self.assertTrue(any(expected in f for f in found), '\n'.join(found))

    def test_each_break_of_the_run_command_fails(self):
        cases = [
            # (text in tools/run.sh, replaced by, what the check must say)
            (' cardsim cardformat\n', ' cardsim\n',
             'build-release/bin/cardformat: the run command (tools/run.sh) does not build it'),
            ('build-release/bin/seeddevice build-release/app', 'build-release/bin/seeddevice /tmp/app',
             'build-release/app/IVRList.dat: the device list the run command seeds with seeddevice'),
            ('build-release/app/RUD-9286PC || status=$?\nfi', 'build/app/RUD-9286PC || status=$?\nfi',
             'but the run command starts build/app/RUD-9286PC'),
            # Each program it starts, in each branch: a wrong name, or one its targets leave out.
            ('xvfb-run -a build-release/app/RUD-9286PC', 'xvfb-run -a build-release/app/RUD-9286',
             'the run command (tools/run.sh) starts build-release/app/RUD-9286, which it does not build'),
            ('xvfb-run -a build-release/app/RUD-9286PC', 'xvfb-run -a build/app/RUD-9286PC',
             'starts build/app/RUD-9286PC, which is not in build-release/'),
            ('build-release/bin/devicesim --port', 'build-release/bin/devicesimulator --port',
             'starts build-release/bin/devicesimulator, which it does not build'),
            ('build-release/bin/modemsim --port', 'build-release/bin/modem --port',
             'starts build-release/bin/modem, which it does not build'),
            (' devicesim modemsim ', ' modemsim ', 'starts build-release/bin/devicesim, which it does not build'),
            ('build-release/bin/seeddevice build-release/app 001', 'build-release/bin/seed build-release/app 001',
             'starts build-release/bin/seed, which it does not build'),
            ('bash tools/setup.sh', 'bash tools/set-up.sh', 'starts tools/set-up.sh, which is not in the source tree'),
        ]
        self.assert_each_break_fails('tools/run.sh', cases)

    def test_the_program_a_line_starts_is_found_behind_any_wrapper(self):
        # The program the branch with a display starts, as the shell would start it: behind wrappers
        # and from another folder. A wrong program is caught whatever stands before it, a right one
        # passes whatever way it is started.
        line = 'build-release/app/RUD-9286PC || status=$?\nfi'
        right, wrong = 'build-release/app/RUD-9286PC', 'build-release/app/RUD-9286'
        not_built = f'starts {wrong}, which it does not build'
        wrappers = ['nice -n 5 ', 'taskset -c 0-7 ', 'env -u WAYLAND_DISPLAY ', 'dbus-run-session -- xvfb-run -a ',
                    'exec -a NAME ', 'stdbuf -oL ', 'timeout -s KILL 10 ', 'RUD_X=1 nohup ', 'env A=1 B=2 nice ']
        cases = [(w + right, None) for w in wrappers] + [(w + wrong, not_built) for w in wrappers] + [
            ('./' + right, None),
            ('./' + wrong, not_built),
            ('(cd build-release/app && ./RUD-9286PC)', None),
            ('(cd build-release && cd app && exec ./RUD-9286PC)', None),
            ('(cd build-release/app && ./RUD-9286)', not_built),
            ('(cd build-release && ./RUD-9286PC)', 'starts build-release/RUD-9286PC, which it does not build'),
            # The folder goes back at the end of the parentheses.
            ('(cd build-release/app) && ./RUD-9286PC', 'starts RUD-9286PC, which is not in the source tree'),
            ('nice -n 5 ./build/app/RUD-9286PC', 'starts build/app/RUD-9286PC, which is not in build-release/'),
        ]
        for new, caught in cases:
            with self.subTest(new=new):
                found = self.findings({'tools/run.sh': self.replaced('tools/run.sh', line, new + ' || status=$?\nfi')})
                if caught is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(any(caught in f for f in found), '\n'.join(found))


if __name__ == '__main__':
    SOURCE, BUILD = (os.path.abspath(a) for a in sys.argv[1:3])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])

#!/usr/bin/env python3
"""The set-up script (tools/setup.sh) against a dpkg with the packages in given states.

Usage: tst_setup.py SOURCE. dpkg-query, apt-get and sudo are stand-ins on the PATH: dpkg-query
answers from a table (a package not in it is installed, one marked unknown is one dpkg has never
heard of) and logs each call; apt-get logs what it was asked to install.
"""
import os
import stat
import subprocess
import sys
import tempfile
import unittest

SOURCE = None

FAKE_DPKG_QUERY = r'''#!/usr/bin/env python3
import json, os, sys
with open(os.environ['FAKE_LOG'], 'a') as log:
    log.write('dpkg-query ' + ' '.join(sys.argv[1:]) + '\n')
states = json.loads(os.environ['FAKE_STATES'])
fmt = next(a[3:] for a in sys.argv[1:] if a.startswith('-f='))
code = 0
for name in [a for a in sys.argv[1:] if not a.startswith('-')]:
    state = states.get(name, 'install ok installed')
    if state is None:
        sys.stderr.write('dpkg-query: no packages found matching %s\n' % name)
        code = 1
        continue
    sys.stdout.write(fmt.replace('\\n', '\n').replace('${Package}', name).replace('${Status}', state))
sys.exit(code)
'''

FAKE_APT_GET = '''#!/bin/sh
echo "apt-get $*" >> "$FAKE_LOG"
'''

FAKE_SUDO = '''#!/bin/sh
exec "$@"
'''


class SetupScript(unittest.TestCase):
    def run_setup(self, states):
        with tempfile.TemporaryDirectory() as tmp:
            for name, text in (('dpkg-query', FAKE_DPKG_QUERY), ('apt-get', FAKE_APT_GET), ('sudo', FAKE_SUDO)):
                path = os.path.join(tmp, name)
                with open(path, 'w') as f:
                    f.write(text)
                os.chmod(path, stat.S_IRWXU)
            log = os.path.join(tmp, 'log')
            open(log, 'w').close()
            env = dict(os.environ, PATH=tmp + os.pathsep + os.environ['PATH'], FAKE_LOG=log,
                       FAKE_STATES=__import__('json').dumps(states))
            done = subprocess.run(['bash', os.path.join(SOURCE, 'tools', 'setup.sh')], env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
            with open(log) as f:
                calls = f.read().splitlines()
        self.assertEqual(done.returncode, 0, done.stdout)
        queries = [c for c in calls if c.startswith('dpkg-query ')]
        installs = [c.split()[1:] for c in calls if c.startswith('apt-get ') and ' install ' in c + ' ']
        return queries, installs

    def test_installs_exactly_what_is_not_wholly_installed(self):
        cases = [
            ('everything installed', {}, set()),
            ('held, still installed', {'cmake': 'hold ok installed'}, set()),
            ('one dpkg never heard of', {'openbox': None}, {'openbox'}),
            ('half-installed, unpacked, removed with its settings',
             {'xvfb': 'install ok half-installed', 'clang': 'install ok unpacked',
              'lld': 'deinstall ok config-files'}, {'xvfb', 'clang', 'lld'}),
            ('the first and the last of the list unknown', {'cmake': None, 'libxcb1-dev': None},
             {'cmake', 'libxcb1-dev'}),
        ]
        for name, states, missing in cases:
            with self.subTest(name):
                queries, installs = self.run_setup(states)
                # One query for every package, however many are asked about.
                self.assertEqual(len(queries), 1, queries)
                for package in ('cmake', 'openbox', 'xvfb', 'libxcb1-dev'):
                    self.assertIn(' ' + package, queries[0])
                if not missing:
                    self.assertEqual(installs, [])
                else:
                    self.assertEqual(len(installs), 1, installs)
                    asked = {a for a in installs[0] if not a.startswith('-') and a != 'install'}
                    self.assertEqual(asked, missing)


if __name__ == '__main__':
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main()

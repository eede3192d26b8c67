#!/usr/bin/env python3
"""Checks that every command and path the README gives holds after the command it follows.

Usage: check_readme.py SOURCE BUILD [WORK]

SOURCE is the source tree, BUILD the test command's tree (tools/test.sh: configured and built), WORK a
folder for the trees this check configures (default BUILD/readme_trees; emptied first). Nothing is
compiled: the other trees are configured only, and what a command builds is read from Ninja's graph.

- Each build tree the README names is made by one command: build-release/ by the run command
  (tools/run.sh: its `cmake -S` line configures it, its `cmake --build ... --target` line builds it),
  build/ by the test command (tools/test.sh builds everything), build-bench/ by the README's own
  benchmark lines (`cmake -S . -B build-bench ...`, `cmake --build build-bench`). The run command's and
  the benchmark tree are configured here with the command's own options: a configure that fails
  (the benchmark tree with the tests off, say) fails the check, and so does a target the command
  builds that the configured tree cannot make: an input with no rule (Ninja's dry run) or a library
  a link line names by -l that the linker does not find (a benchmark linking a library made only
  with the tests). The test command must configure and build build/ and run ctest there.
- A path build*/... the README gives is made by the command that makes its tree: an output of the
  targets that command builds (a name with * matches one of them, a folder holds one), or one of the
  files a command writes while it runs (RUN_TIME). Outside the section "Running tests" the README
  follows the run command, so a path there is of build-release/ unless its line names the test
  command; in "Running tests" a path is of build/ or build-bench/ unless its line names the run
  command. A tree named in code without a path (`cd build-release && ...`, `check_layers.py src
  build`) follows the same rule, and every ctest line runs in the test command's tree (`cd build &&`).
- The full-rights password recipe runs the program the run command starts, from the same folder.
- Every program the run command starts, in each branch (with a display and without), is built by
  its targets into build-release/, and a script it hands to bash is in the source tree. The program
  of a line is the one the shell would start: past any command that runs another (nice, env -u,
  exec -a NAME, dbus-run-session --, one this check does not know), from the folder the line's `cd`s
  give (undone at the end of a subshell's parentheses).
- A variable the README sets is matched by its whole name (RUD_JOB is not read where RUD_JOBS is).
- A variable the README sets before a command (`RUD_JOBS=2 bash tools/run.sh`) is read by that
  command's script or by the programs it starts; a source path it names (tools/..., docs/...,
  bench/...) exists; a test program `ctest -R` names is built by the test command, and the label
  `ctest -L` runs and every label its `# labels:` list names are given to a test.
Exits 1 on a finding, naming the README line.
"""
import fnmatch
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys

TREE = re.compile(r'(?<![\w./-])(build(?:-[a-z]+)?)/([^\s`\'"():,;|]*)')
# A tree named without a path (`cd build-release && ctest`, `check_layers.py src build`): read in code only.
BARE_TREE = re.compile(r'(?<![\w./-])(build(?:-[a-z]+)?)(?![\w/.-])')
SOURCE_PATH = re.compile(r'(?<![\w./-])((?:tools|docs|bench|data|tests|src|fuzz|cmake)/[^\s`\'"():,;|]+)')
RUN_COMMAND, TEST_COMMAND, BENCH = 'the run command (tools/run.sh)', 'the test command (tools/test.sh)', \
    "the README's benchmark build"


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def lines_with_sections(text):
    """[(line number, section title, line)] of the README."""
    section, out = '', []
    for number, line in enumerate(text.splitlines(), 1):
        m = re.match(r'##\s+(.*)', line)
        if m:
            section = m.group(1).strip()
        out.append((number, section, line))
    return out


def code_of_lines(text):
    """{line number: the code of that line}: the whole line in a fenced block, else its `spans`."""
    fenced, out = False, {}
    for number, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith('```'):
            fenced = not fenced
            continue
        out[number] = line if fenced else ' '.join(re.findall(r'`([^`]*)`', line))
    return out


def script_lines(text, tree):
    """(configure arguments, built targets) of the cmake lines of a script or README block for tree."""
    configure, targets = None, None
    for raw in text.splitlines():
        line = raw.split('#', 1)[0] if not raw.lstrip().startswith('#') else ''
        # The command may stand after a condition ([ -f tree/build.ninja ] || cmake ...).
        m = re.search(r'(?:^|\|\||&&|;)\s*(cmake\s.*)', line)
        words = shlex.split(m.group(1).split('&&')[0]) if m else []
        if words[:2] == ['cmake', '-S'] and '-B' in words and words[words.index('-B') + 1] == tree:
            configure = words[1:]
        elif words[:3] == ['cmake', '--build', tree]:
            targets = words[words.index('--target') + 1:] if '--target' in words else ['all']
    return configure, targets


class Tree:
    """A build tree a command makes: its folder here and what the command builds in it."""
    graphs = {}  # (folder, targets) -> outputs, for the checks of one process

    def __init__(self, name, command, folder, targets):
        self.name, self.command, self.folder, self.targets = name, command, folder, targets
        self.tests_in = None  # the folder the command runs ctest in

    def unbuildable(self):
        """What keeps the command from building its targets here, found without compiling: a file
        with no rule to make it (Ninja's dry run), and each library a link line names by -l that the
        linker cannot find (a library of the project this tree does not make is one)."""
        problems = []
        done = subprocess.run(['ninja', '-C', self.folder, '-n'] + self.targets, capture_output=True, text=True)
        if done.returncode != 0:
            said = [line for line in (done.stdout + done.stderr).splitlines() if 'error' in line.lower()]
            problems.append(f'Ninja cannot make {" ".join(self.targets)} here: {" ".join(said[-3:]).strip()}')
        done = subprocess.run(['ninja', '-C', self.folder, '-t', 'commands'] + self.targets,
                              capture_output=True, text=True)
        for line in done.stdout.splitlines():
            words = line.split()
            if '-o' not in words or '-c' in words:
                continue  # not a link
            compiler = next((w for w in words if os.path.isabs(w) and os.access(w, os.X_OK)), None)
            dirs = tuple(os.path.join(self.folder, w[2:]) for w in words if w.startswith('-L') and len(w) > 2)
            output = words[words.index('-o') + 1]
            for name in (w[2:] for w in words if w.startswith('-l') and len(w) > 2):
                if not linker_finds(compiler, name, dirs):
                    problems.append(f'{output} links -l{name}, a library the linker does not find and the tree '
                                    f'does not make')
        return problems

    def outputs(self):
        """Every file the command's targets bring, relative to the tree."""
        key = (self.folder, tuple(self.targets))
        if key not in Tree.graphs:
            done = subprocess.run(['ninja', '-C', self.folder, '-t', 'graph'] + self.targets,
                                  capture_output=True, text=True)
            if done.returncode != 0:
                raise RuntimeError(f'{self.name}/: ninja does not know the targets {" ".join(self.targets)} '
                                   f'that {self.command} builds: {done.stderr.strip()}')
            outputs = set()
            for label in re.findall(r'label="([^"]*)"', done.stdout):
                path = os.path.normpath(os.path.join(self.folder, label))
                if path.startswith(self.folder + os.sep):
                    outputs.add(os.path.relpath(path, self.folder))
            Tree.graphs[key] = outputs
        return Tree.graphs[key]


def linker_finds(compiler, name, dirs, cache={}):
    """Whether the linker finds lib<name> in dirs or on the compiler's own library path."""
    key = (compiler, name, dirs)
    if key not in cache:
        files = [f'lib{name}.so', f'lib{name}.a']
        found = any(os.path.isfile(os.path.join(d, f)) for d in dirs for f in files)
        for f in files:
            if not found and compiler:
                done = subprocess.run([compiler, f'-print-file-name={f}'], capture_output=True, text=True)
                found = os.path.isabs(done.stdout.strip())
        cache[key] = found
    return cache[key]

def ctest_folder(script):
    """The folder a script runs ctest in: the last `cd` before its first ctest line (None: none)."""
    folder = None
    for raw in script.splitlines():
        line = raw.split('#', 1)[0]
        m = re.match(r'\s*cd\s+("?)([^"\s;&]+)\1', line)
        if m:
            folder = m.group(2).rstrip('/')
        if re.search(r'(?:^|&&|;|\|\|)\s*ctest\b', line):
            return folder
    return None


def configure(source, work, jobs):
    """Configures trees as their commands do, side by side, into work/<name>. jobs: [(name, cmake
    arguments)]. Returns ({name: folder, None when its configure failed}, {name: the failure})."""
    started = {}
    for name, args in jobs:
        folder = os.path.join(work, name)
        args = list(args)
        args[args.index('-B') + 1] = folder
        log = open(os.path.join(work, name + '.log'), 'w+', encoding='utf-8')
        started[name] = (folder, args, log, subprocess.Popen(['cmake'] + args, cwd=source, stdout=log,
                                                             stderr=subprocess.STDOUT, text=True))
    folders, failed = {}, {}
    for name, (folder, args, log, process) in started.items():
        code = process.wait()
        log.seek(0)
        output = log.read()
        log.close()
        folders[name] = folder if code == 0 else None
        if code != 0:
            tail = '\n'.join(output.strip().splitlines()[-25:])
            failed[name] = f'{name}/ does not configure as its command gives it (cmake {" ".join(args)}):\n{tail}'
    return folders, failed


# Files a command writes while it runs, not the build: (tree, path) -> check(source, tree, scripts).
def seeded_device_list(tree, scripts):
    return bool(re.search(rf'{tree.name}/bin/seeddevice {tree.name}/app\b', scripts.get(tree.name, '')))


def ctest_log(tree, scripts):
    text = scripts.get(tree.name, '')
    return f'cd {tree.name}' in text and re.search(r'^\s*ctest\b', text, re.M) is not None


def operator_file_in_app_folder(tree, scripts):
    return any(p.startswith('app' + os.sep) for p in tree.outputs())


RUN_TIME = {
    'app/IVRList.dat': (seeded_device_list, 'the device list the run command seeds with seeddevice'),
    'Testing/Temporary/LastTest.log': (ctest_log, 'the log ctest writes when the test command runs it'),
    'app/ZKAC9286.conf': (operator_file_in_app_folder, "a file the operator writes into the program folder"),
}


def wrong_tree(name, section, line, trees, where, findings):
    """Whether a tree the README names is one no command makes or not the tree of the command its
    part of the README follows (said in findings)."""
    if name not in trees:
        findings.append(f'{where}: no command of the README makes {name}/')
        return True
    if name != 'build-bench':
        follows = 'build' if section == 'Running tests' else 'build-release'
        named = {'build'} if re.search(r'test command|tools/test\.sh', line) else set()
        named |= {'build-release'} if re.search(r'run command|tools/run\.sh', line) else set()
        if name != follows and name not in named:
            made = RUN_COMMAND if follows == 'build-release' else TEST_COMMAND
            findings.append(f'{where}: this part of the README follows {made}, which makes {follows}/, not {name}/')
            return True
    return False


def check_trees_named(readme, trees, findings):
    """A tree named in code without a path: by a command of its own (cd build && ctest, check_layers.py
    src build) it is the tree of the command its part follows; ctest runs where the test command runs it."""
    code = code_of_lines(readme)
    # A word is a tree's name when some command makes that tree or the README gives a path in it
    # (not build-time, say).
    names = set(trees) | {m.group(1) for m in TREE.finditer(readme)}
    for number, section, line in lines_with_sections(readme):
        for m in BARE_TREE.finditer(code.get(number, '')):
            if m.group(1) not in names:
                continue
            wrong_tree(m.group(1), section, line, trees, f'README.md:{number}: {m.group(1)}', findings)
        for m in re.finditer(r'(?:^|&&|;|\|\|)\s*(?:cd\s+(\S+)\s*&&\s*)?ctest\b', code.get(number, '')):
            folder = (m.group(1) or '').rstrip('/')
            if folder != trees['build'].tests_in:
                findings.append(f'README.md:{number}: ctest runs in {folder or "a folder the line does not name"}, '
                                f'but {TEST_COMMAND} builds and runs the tests in {trees["build"].tests_in}/ '
                                f'(`cd {trees["build"].tests_in} && ctest ...`)')


def check_paths(readme, trees, scripts, findings):
    for number, section, line in lines_with_sections(readme):
        for m in TREE.finditer(line):
            name, rest = m.group(1), m.group(2)
            where = f'README.md:{number}: {name}/{rest}'
            if wrong_tree(name, section, line, trees, where, findings):
                continue
            tree = trees[name]
            if tree.folder is None:
                continue  # it did not configure: said already
            try:
                outputs = tree.outputs()
            except RuntimeError as e:
                findings.append(f'{where}: {e}')
                continue
            rest = rest.rstrip('.')
            key = os.path.normpath(rest) if rest else ''
            if rest in RUN_TIME:
                check, what = RUN_TIME[rest]
                if not check(tree, scripts):
                    findings.append(f'{where}: {what}, but {tree.command} does not make it')
            elif '*' in rest:
                if not fnmatch.filter(outputs, key):
                    findings.append(f'{where}: {tree.command} builds nothing of that name')
            elif rest == '' or rest.endswith('/'):
                if key and not any(p.startswith(key + os.sep) for p in outputs):
                    findings.append(f'{where}: {tree.command} puts nothing into that folder')
            elif key not in outputs and not any(p.startswith(key + os.sep) for p in outputs):
                findings.append(f'{where}: {tree.command} does not build it (targets: {" ".join(tree.targets)})')


def check_password_recipe(readme, run_script, findings):
    started = [path for _, path in started_programs(run_script) if os.path.basename(path) == 'RUD-9286PC']
    recipes = [(n, l) for n, _, l in lines_with_sections(readme) if '--set-full-rights-password' in l]
    if not recipes:
        findings.append('README.md: no full-rights password recipe (--set-full-rights-password)')
    for number, line in recipes:
        m = re.search(r'(\S+/RUD-9286PC)\s+--set-full-rights-password', line)
        if not m or not started or os.path.normpath(m.group(1)) != started[-1]:
            findings.append(f'README.md:{number}: the password recipe runs {m.group(1) if m else "no program"}, '
                            f'but the run command starts {started[-1] if started else "no program"}')


# A command line's program is found past whatever stands before it: assignments, keywords, and any
# command that runs another (nice, env, taskset, stdbuf, dbus-run-session, exec -a NAME, ...), whose
# options and their values are passed over up to the next word that names a program: a path, an
# interpreter with its script, or a command the shell finds. Only the commands below start nothing
# of their words; a command not listed is taken as one that may start the program after it, so a
# wrapper this check does not know still has its program checked.
STARTS_NOTHING = {'cd', 'pushd', 'popd', 'kill', 'wait', 'trap', 'echo', 'printf', 'mkdir', 'rm', 'rmdir', 'cp',
                  'mv', 'ln', 'cat', 'tee', 'touch', 'chmod', 'test', '[', '[[', 'exit', 'return', 'set', 'unset',
                  'shift', 'local', 'export', 'declare', 'readonly', 'read', 'true', 'false', ':', 'cmake', 'ninja',
                  'ctest', 'sleep', 'for', 'case', 'function', 'nproc', 'dirname', 'basename', 'grep', 'sed'}
# Options of known wrappers that take the next word as their value (a value may be a command's name).
VALUE_OPTIONS = {'exec': {'-a'}, 'env': {'-u', '-C', '-S'}, 'nice': {'-n'}, 'timeout': {'-s', '-k'},
                 'xvfb-run': {'-e', '-f', '-n', '-p', '-s', '-w'}, 'stdbuf': {'-i', '-o', '-e'},
                 'setsid': set(), 'nohup': set(), 'command': set()}
INTERPRETERS = {'bash', 'sh', 'python3', 'python'}
SEPARATORS = {';', '&&', '||', '|', '|&', '&', '(', ')', '()', '{', '}', ';;'}
KEYWORDS = {'if', 'then', 'else', 'elif', 'do', 'while', 'until', '!', 'time', 'fi', 'done'}
ASSIGNMENT = re.compile(r'[A-Za-z_][A-Za-z0-9_]*\+?=')


OPERATORS = ('&&', '||', ';;', '|&', '>>', '>&', '<&', '&>', '<<', '<>', '(', ')', ';', '&', '|', '<', '>')
REDIRECTIONS = {'>>', '>&', '<&', '&>', '<<', '<>', '<', '>'}


def operators(tokens):
    """The tokens with each run of operator characters the lexer gives as one (`);`, `()`) split into
    the shell's operators."""
    out = []
    for token in tokens:
        if not token or any(c not in '();<>|&' for c in token):
            out.append(token)
            continue
        while token:
            op = next(o for o in OPERATORS if token.startswith(o))
            out.append(op)
            token = token[len(op):]
    return out


def names_program(word):
    """Whether a word after a wrapper's options names the program it runs."""
    return ('/' in word or word in INTERPRETERS or word in STARTS_NOTHING or word in VALUE_OPTIONS
            or shutil.which(word) is not None)


def program_of(words):
    """The program a simple command starts (a path as written, or the script an interpreter is handed),
    or None."""
    while words and (words[0] in KEYWORDS or ASSIGNMENT.match(words[0])):
        words = words[1:]
    while words:
        command, words = words[0], words[1:]
        if '/' in command:
            return command
        if command in INTERPRETERS:
            return next((w for w in words if not w.startswith('-')), None)
        if command in STARTS_NOTHING:
            return None
        # A command that may run another: its options, their values and its own words up to the
        # next word that names a program.
        takes_value = VALUE_OPTIONS.get(command, set())
        while words and not (not words[0].startswith('-') and names_program(words[0])):
            words = words[2:] if words[0] in takes_value else words[1:]
            if words and words[0] == '--':
                words = words[1:]
    return None


def started_programs(script, folder='tools'):
    """[(line number, path)]: every program a script (in folder of the source tree) starts, and every
    script it hands to an interpreter (bash tools/setup.sh), in every branch: each simple command of
    each line. A path is given from the source tree, as the folder the script stands in at that
    command makes it (`cd` read in order, undone at the end of a subshell's parentheses); it keeps a
    `$` where the folder or the path is one this check cannot read."""
    started, lines = [], script.splitlines()
    here, stack = '.', []
    number = 0
    while number < len(lines):
        first, line = number + 1, lines[number]
        while line.endswith('\\') and number + 1 < len(lines):
            number += 1
            line = line[:-1] + ' ' + lines[number]
        number += 1
        lexer = shlex.shlex(line, posix=True, punctuation_chars=True)
        lexer.whitespace_split, lexer.commenters = True, '#'
        try:
            tokens = operators(list(lexer))
        except ValueError:
            tokens = line.split('#', 1)[0].split()
        command, redirected = [], False
        for token in tokens + [';']:
            if redirected or token in REDIRECTIONS:
                # A redirection and the file it names (with the descriptor before it) start nothing.
                if token in REDIRECTIONS and command and command[-1].isdigit():
                    command.pop()
                redirected = token in REDIRECTIONS
                continue
            if token not in SEPARATORS:
                # The script's own folder, as `cd "$(dirname "$0")/.."` names it.
                command.append(token.replace('$(dirname $0)', folder))
                continue
            words, command = command, []
            while words and (words[0] in KEYWORDS or ASSIGNMENT.match(words[0])):
                words.pop(0)
            if words[:1] == ['cd']:
                to = next((w for w in words[1:] if not w.startswith('-')), None)
                if to is not None:
                    here = to if '$' in to or os.path.isabs(to) else os.path.normpath(os.path.join(here, to))
            else:
                path = program_of(words)
                if path is not None:
                    if not os.path.isabs(path) and '$' not in path:
                        path = os.path.normpath(os.path.join(here, path)) if '$' not in here else here + '/' + path
                    started.append((first, path))
            if token == '(':
                stack.append(here)
            elif token == ')' and stack:
                here = stack.pop()
    return started


def check_run_programs(source, run_script, trees, findings):
    """Every program the run command starts, in each of its branches (with a display and without),
    is one it builds into its tree, or a script of the source tree."""
    tree = trees.get('build-release')
    for number, path in started_programs(run_script):
        where = f'tools/run.sh:{number}: {RUN_COMMAND} starts {path}'
        m = re.match(r'(build(?:-[a-z]+)?)/(.+)', path)
        if '$' in path:
            findings.append(f'{where}, a path this check cannot read')
        elif m and m.group(1) != 'build-release':
            findings.append(f'{where}, which is not in build-release/, the tree it builds')
        elif m:
            if tree is None or tree.folder is None:
                continue  # no tree to look in: said already
            try:
                outputs = tree.outputs()
            except RuntimeError as e:
                findings.append(f'{where}: {e}')
                continue
            if os.path.normpath(m.group(2)) not in outputs:
                findings.append(f'{where}, which it does not build (targets: {" ".join(tree.targets)})')
        elif not os.path.isfile(path if os.path.isabs(path) else os.path.join(source, path)):
            findings.append(f'{where}, which is not in the source tree')


def check_variables(source, readme, findings):
    """A variable set before a command is read by its script or by the programs (src/) it starts."""
    programs = None
    for number, _, line in lines_with_sections(readme):
        for m in re.finditer(r'((?:[A-Z][A-Z0-9_]*=\S*\s+)+)bash\s+(tools/\S+\.sh)', line):
            path = os.path.join(source, m.group(2))
            script = read(path) if os.path.isfile(path) else ''
            for name in re.findall(r'([A-Z][A-Z0-9_]*)=', m.group(1)):
                # The name whole: RUD_JOB is not read where RUD_JOBS is.
                whole = re.compile(rf'(?<![A-Za-z0-9_]){name}(?![A-Za-z0-9_])')
                if whole.search(script):
                    continue
                if programs is None:
                    programs = ''.join(read(os.path.join(d, f)) for d, _, fs in os.walk(os.path.join(source, 'src'))
                                       for f in fs if f.endswith(('.cpp', '.h')))
                if not whole.search(programs):
                    findings.append(f'README.md:{number}: neither {m.group(2)} nor the programs read {name}')


def check_sources(source, readme, findings):
    for number, _, line in lines_with_sections(readme):
        for m in SOURCE_PATH.finditer(line):
            path = m.group(1).rstrip('.')
            pattern = re.sub(r'<[^>]*>', '*', path)
            # A tool built from one source is named without its suffix (tools/mkregist).
            if not glob.glob(os.path.join(source, pattern)) and not glob.glob(os.path.join(source, pattern + '.*')):
                findings.append(f'README.md:{number}: {path} is not in the source tree')


def check_ctest_lines(source, readme, test_tree, findings):
    labels = None
    for number, _, line in lines_with_sections(readme):
        for name in re.findall(r'ctest -R (\w+)', line):
            if not any(os.path.basename(p) == name for p in test_tree.outputs()):
                findings.append(f'README.md:{number}: {TEST_COMMAND} builds no test program {name}')
        # The label a line runs and every label its `# labels:` list names.
        given = re.findall(r'ctest\s+(?:\S+\s+)*?-L\s+(\w+)', line)
        m = re.search(r'#\s*labels:\s*([\w ]+)', line)
        given += m.group(1).split() if m else []
        if given and labels is None:
            labels = set()
            for folder, _, files in os.walk(os.path.join(source, 'tests')):
                for f in files:
                    if f == 'CMakeLists.txt':
                        labels |= set(re.findall(r'\bLABELS?\s+(\w+)', read(os.path.join(folder, f))))
        for label in given:
            if label not in labels:
                findings.append(f'README.md:{number}: no test carries the label {label}')


def check(source, build, work, readme, run_script, test_script, configured=None):
    """The findings for these texts of the README and the scripts. configured: {tree: folder} of
    trees configured before (their configure is taken as done); the others are configured into work."""
    findings = []
    trees, scripts = {}, {'build-release': run_script, 'build': test_script}
    # The test command configures and builds build/ and runs its tests there.
    test_args, test_targets = script_lines(test_script, 'build')
    trees['build'] = Tree('build', TEST_COMMAND, build, test_targets or ['all'])
    trees['build'].tests_in = ctest_folder(test_script)
    if test_args is None or test_targets is None:
        findings.append(f'{TEST_COMMAND} has no `cmake -S . -B build` and `cmake --build build` lines: '
                        f'the README says it builds into build/')
    if trees['build'].tests_in != 'build':
        findings.append(f'{TEST_COMMAND} runs ctest in {trees["build"].tests_in or "no folder it names"}, '
                        f'not in build/, where the README says it runs the tests')
    wanted = []
    for name, text, command in (('build-release', run_script, RUN_COMMAND), ('build-bench', readme, BENCH)):
        args, targets = script_lines(text, name)
        if args is None or targets is None:
            findings.append(f'{command} has no `cmake -S . -B {name}` and `cmake --build {name}` lines')
            continue
        trees[name] = Tree(name, command, (configured or {}).get(name), targets)
        if trees[name].folder is None:
            wanted.append((name, args))
    folders, failed = configure(source, work, wanted)
    for name, folder in folders.items():
        trees[name].folder = folder
    findings += failed.values()
    # Each tree this check configures builds what its command builds (the test command's tree is
    # built by that command before this check runs).
    for name in ('build-release', 'build-bench'):
        if name in trees and trees[name].folder is not None:
            for cannot in trees[name].unbuildable():
                findings.append(f'{name}/: {trees[name].command} does not build: {cannot}')

    check_trees_named(readme, trees, findings)
    check_paths(readme, trees, scripts, findings)
    check_password_recipe(readme, run_script, findings)
    check_run_programs(source, run_script, trees, findings)
    check_variables(source, readme, findings)
    check_sources(source, readme, findings)
    check_ctest_lines(source, readme, trees['build'], findings)
    return findings


def main():
    source, build = (os.path.abspath(a) for a in sys.argv[1:3])
    work = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else os.path.join(build, 'readme_trees')
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    texts = [read(os.path.join(source, f)) for f in ('README.md', 'tools/run.sh', 'tools/test.sh')]
    findings = check(source, build, work, *texts)
    for f in findings:
        print(f)
    print(f'{len(findings)} README commands or paths that do not hold')
    return 1 if findings else 0


if __name__ == '__main__':
    sys.exit(main())

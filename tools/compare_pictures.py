#!/usr/bin/python3
"""Compares two folders of screen pictures pixel for pixel (and the texts saved beside them).

    compare_pictures.py BEFORE AFTER [DIFFS]

Lists every picture that is missing on one side, differs in size, or differs in pixels (with the
count and the box around them); with DIFFS, writes for each differing pair a picture of before,
after and the changed pixels in red side by side. Exits 1 when any pair differs.
"""
import difflib
import os
import sys

from PIL import Image, ImageChops


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    before, after = sys.argv[1], sys.argv[2]
    diffs = sys.argv[3] if len(sys.argv) == 4 else None
    if diffs:
        os.makedirs(diffs, exist_ok=True)
    names = sorted(set(os.listdir(before)) | set(os.listdir(after)))
    differing = 0
    texts = [n for n in names if n.endswith('.txt')]
    for name in texts:
        a_path, b_path = os.path.join(before, name), os.path.join(after, name)
        if not os.path.exists(a_path) or not os.path.exists(b_path):
            print(f'{name}: only {"after" if not os.path.exists(a_path) else "before"}')
            differing += 1
            continue
        a_lines = open(a_path, encoding='utf-8').read().splitlines()
        b_lines = open(b_path, encoding='utf-8').read().splitlines()
        if a_lines != b_lines:
            print(f'{name}: texts differ')
            sys.stdout.writelines(difflib.unified_diff([l + '\n' for l in a_lines], [l + '\n' for l in b_lines], 'before', 'after'))
            differing += 1
    names = [n for n in names if n.endswith('.png')]
    for name in names:
        a_path, b_path = os.path.join(before, name), os.path.join(after, name)
        if not os.path.exists(a_path) or not os.path.exists(b_path):
            print(f'{name}: only {"after" if not os.path.exists(a_path) else "before"}')
            differing += 1
            continue
        a = Image.open(a_path).convert('RGB')
        b = Image.open(b_path).convert('RGB')
        if a.size != b.size:
            print(f'{name}: size {a.size[0]}x{a.size[1]} -> {b.size[0]}x{b.size[1]}')
            differing += 1
            if diffs:
                side_by_side(a, b, None).save(os.path.join(diffs, name))
            continue
        delta = ImageChops.difference(a, b)
        box = delta.getbbox()
        if box is None:
            continue
        count = sum(1 for p in delta.getdata() if p != (0, 0, 0))
        print(f'{name}: {count} pixels differ in {box}')
        differing += 1
        if diffs:
            side_by_side(a, b, delta).save(os.path.join(diffs, name))
    print(f'{len(names)} pictures and {len(texts)} texts, {differing} differ')
    return 1 if differing else 0


def side_by_side(a, b, delta):
    width = a.size[0] + b.size[0] + (a.size[0] if delta else 0)
    out = Image.new('RGB', (width, max(a.size[1], b.size[1])), 'white')
    out.paste(a, (0, 0))
    out.paste(b, (a.size[0], 0))
    if delta:
        mask = delta.convert('L').point(lambda v: 255 if v else 0)
        marked = a.convert('L').convert('RGB')
        marked.paste((255, 0, 0), (0, 0), mask)
        out.paste(marked, (a.size[0] + b.size[0], 0))
    return out


if __name__ == '__main__':
    sys.exit(main())

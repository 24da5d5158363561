#!/usr/bin/env python3
"""Fails on a connect() to a functor without a context object.

Qt 6.4 ignores QT_NO_CONTEXTLESS_CONNECT, so such a connect builds here and breaks on a newer
Qt; it also outlives the objects its functor uses.
"""
import re
import subprocess
import sys
from pathlib import Path

root = Path(__file__).resolve().parent.parent
files = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=root, capture_output=True, text=True,
                       check=True).stdout.split()


def blank(match):
    text = match.group()
    return text[0] + re.sub(r"[^\n]", " ", text[1:-1]) + text[-1] if len(text) > 1 else text


def arguments(text, start):
    depth, current, args = 1, "", []
    for c in text[start:]:
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                break
        if c == "," and depth == 1:
            args.append(current.strip())
            current = ""
        else:
            current += c
    args.append(current.strip())
    return args


failures = []
for name in files:
    source = (root / name).read_text(encoding="utf-8")
    text = re.sub(r"/\*.*?\*/", blank, source, flags=re.S)
    text = re.sub(r"//[^\n]*", lambda m: " " * len(m.group()), text)
    text = re.sub(r'"(\\.|[^"\\\n])*"', blank, text)
    text = re.sub(r"'(\\.|[^'\\\n])+'", blank, text)
    for m in re.finditer(r"(?<![\w~])connect\(", text):
        args = arguments(text, m.end())
        # sender, signal, functor: the three-argument form has no context object.
        if len(args) == 3 or (len(args) > 3 and args[2] in ("nullptr", "0", "NULL")):
            line = text.count("\n", 0, m.start()) + 1
            failures.append(f"{name}:{line}: connect() without a context object")

if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)

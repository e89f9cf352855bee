#!/usr/bin/env python3
"""Lists the functions of src/ longer than a limit (default 80 lines), longest first.

A brace-counting heuristic, no compiler needed: comments, string and character literals and
preprocessor lines are skipped; a "{" opens a function body when it is not inside another function body and the text
before it (back to the last ";", "{" or "}") holds a parameter list and is no namespace, class,
struct, union, enum, control statement or initialiser. A function's length counts the lines from
the one that holds its name to the one that holds its closing brace, so lambdas and local classes
count with the function around them. Usage: scripts/longfunctions.py [--limit N] [paths...]
(default: src/). Exit status 1 when a function is over the limit.
"""
import argparse
import os
import re
import sys

NOT_A_FUNCTION = re.compile(
    r"^\s*(namespace\b|class\b|struct\b|union\b|enum\b|extern\s+\"C\"|if\b|for\b|while\b|"
    r"switch\b|catch\b|do\b|else\b|try\b)|=\s*$|\breturn\b")


def code_only(text):
    """The text with comments, literals and preprocessor lines blanked (line breaks kept)."""
    text = re.sub(r"(?m)^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", lambda m: re.sub(r"[^\n]", " ", m.group(0)),
                  text)
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not text[i - 1].isalnum()):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(" " * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def functions(path):
    """(name, first line, line count) of each function body in the file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = code_only(f.read())
    found = []
    stack = []  # for each open brace: True when it is a function body (or inside one)
    head_start = 0
    for i, c in enumerate(text):
        if c in ";}" or (c == "{" and stack and stack[-1]):
            if c == "}" and stack:
                body = stack.pop()
                if body == "start":
                    name, line = found_open.pop()
                    found.append((name, line, text.count("\n", 0, i) + 2 - line))
            if c != "{":
                head_start = i + 1
                continue
        if c == "{":
            inside = bool(stack) and stack[-1] is not False
            head = text[head_start:i]
            is_function = (not inside and "(" in head and ")" in head
                           and not NOT_A_FUNCTION.search(head.strip()))
            if is_function:
                m = re.search(r"([~\w:]+(?:operator\s*\S+)?)\s*\(", head)
                name = m.group(1) if m else "?"
                line = text.count("\n", 0, head_start + (m.start(1) if m else 0)) + 1
                found_open.append((name, line))
                stack.append("start")
            else:
                stack.append(True if inside else False)
            head_start = i + 1
    return found


found_open = []


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--limit", type=int, default=80)
    parser.add_argument("paths", nargs="*", default=["src"])
    args = parser.parse_args()
    long_ones = []
    for top in args.paths:
        walk = [(top, [], [os.path.basename(top)])] if os.path.isfile(top) else os.walk(top)
        for folder, _, files in walk:
            for name in files:
                if not name.endswith((".cpp", ".h")) or name.endswith("_table.cpp"):
                    continue  # generated tables aside
                path = top if os.path.isfile(top) else os.path.join(folder, name)
                for function, line, count in functions(path):
                    if count > args.limit:
                        long_ones.append((count, path, line, function))
    for count, path, line, function in sorted(long_ones, reverse=True):
        print(f"{count:5d}  {path}:{line}  {function}")
    return 1 if long_ones else 0


if __name__ == "__main__":
    sys.exit(main())

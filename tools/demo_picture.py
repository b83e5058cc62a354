#!/usr/bin/env python3
"""Makes the README's picture of the dialogue from a real run.

    tools/demo_picture.py PROGRAM OUT.svg

Runs PROGRAM (the built git-tijiao) in tmux, in a fresh demo repository with one staged file,
types the answers a person would, waits for git's summary, captures the screen with its colours
(tmux capture-pane -e) and draws it as an SVG terminal window: each cell on a grid, wide
characters over two cells, the colours of the SGR sequences the capture holds. `make demo-picture`
runs it; run it again whenever the dialogue changes.
"""
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata

COLUMNS = 96
ROWS = 24
# The answers, as typed: a type by its number, a scope, a subject, a body, no breaking change,
# an issue.
ANSWERS = ["1", "编辑器", "支持中文与 emoji 的逐字编辑", "光标按字素移动，所见即所提交。", "", "#12"]

PALETTE = ["#1e1e2e", "#f38ba8", "#a6e3a1", "#f9e2af", "#89b4fa", "#f5c2e7", "#94e2d5",
           "#cdd6f4"]
BRIGHT = ["#585b70", "#f38ba8", "#a6e3a1", "#f9e2af", "#89b4fa", "#f5c2e7", "#94e2d5",
          "#ffffff"]
BACKGROUND = "#1e1e2e"
FOREGROUND = "#cdd6f4"
CELL_W = 9.6
CELL_H = 20
PAD = 16
BAR = 28


def tmux(socket, *args, check=True):
    return subprocess.run(["tmux", "-S", socket, *args], check=check, capture_output=True,
                          text=True).stdout


def wait_for(socket, text, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if text in tmux(socket, "capture-pane", "-p", "-t", "demo"):
            return
        time.sleep(0.05)
    sys.exit("the screen never showed %r:\n%s" % (text, tmux(socket, "capture-pane", "-p", "-t",
                                                             "demo")))


def run_dialogue(program):
    work = tempfile.mkdtemp(prefix="tijiao-demo-")
    repo = os.path.join(work, "demo")
    os.makedirs(repo)
    env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL="/dev/null")
    git = ["git", "-C", repo, "-c", "user.name=tijiao demo", "-c", "user.email=demo@example.invalid"]
    subprocess.run(["git", "init", "-q", repo], check=True, env=env)
    with open(os.path.join(repo, "README.md"), "w", encoding="utf-8") as f:
        f.write("hello\n")
    subprocess.run(git + ["add", "README.md"], check=True, env=env)
    socket = os.path.join(work, "socket")
    command = ("cd %s && env -i HOME=%s PATH=/usr/bin:/bin LANG=C.UTF-8 TERM=xterm-256color "
               "GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null GIT_AUTHOR_NAME='tijiao demo' "
               "GIT_AUTHOR_EMAIL=demo@example.invalid GIT_COMMITTER_NAME='tijiao demo' "
               "GIT_COMMITTER_EMAIL=demo@example.invalid %s; sleep 600"
               % (repo, work, os.path.abspath(program)))
    for _ in range(3):  # tmux 3.3a's server now and then exits as a program starts
        tmux(socket, "-f", "/dev/null", "new-session", "-d", "-s", "demo", "-x", str(COLUMNS),
             "-y", str(ROWS), command, check=False)
        time.sleep(0.3)
        if subprocess.run(["tmux", "-S", socket, "has-session", "-t", "demo"],
                          capture_output=True).returncode == 0:
            break
    try:
        wait_for(socket, "(必填):")
        for answer in ANSWERS:
            for ch in answer:
                tmux(socket, "send-keys", "-t", "demo", "-l", ch)
                time.sleep(0.02)
            time.sleep(0.2)
            tmux(socket, "send-keys", "-t", "demo", "Enter")
        wait_for(socket, "file changed")
        time.sleep(0.3)
        return tmux(socket, "capture-pane", "-p", "-e", "-t", "demo")
    finally:
        tmux(socket, "kill-server", check=False)
        shutil.rmtree(work, ignore_errors=True)


def width(ch):
    if unicodedata.combining(ch) or ch in "\u200d\ufe0f":
        return 0
    return 2 if unicodedata.east_asian_width(ch) in "WF" else 1


def cells(capture):
    """Rows of (text, column, foreground, bold) runs from a capture with SGR sequences."""
    rows = []
    for line in capture.rstrip("\n").split("\n")[:ROWS]:
        fg, bold, col, runs = None, False, 0, []
        for token in re.split(r"(\x1b\[[0-9;]*m)", line):
            if token.startswith("\x1b["):
                codes = [int(c) if c else 0 for c in token[2:-1].split(";")]
                i = 0
                while i < len(codes):
                    c = codes[i]
                    if c == 0:
                        fg, bold = None, False
                    elif c == 1:
                        bold = True
                    elif 30 <= c <= 37:
                        fg = (BRIGHT if bold else PALETTE)[c - 30]
                    elif 90 <= c <= 97:
                        fg = BRIGHT[c - 90]
                    elif c == 39:
                        fg = None
                    elif c == 38 and i + 2 < len(codes) and codes[i + 1] == 5:
                        n = codes[i + 2]
                        fg = (PALETTE + BRIGHT)[n] if n < 16 else FOREGROUND
                        i += 2
                    i += 1
                continue
            for ch in token:
                w = width(ch)
                if w == 0 and runs:
                    runs[-1] = (runs[-1][0] + ch,) + runs[-1][1:]
                    continue
                runs.append((ch, col, fg or FOREGROUND, bold))
                col += w
        rows.append(runs)
    return rows


def svg(capture):
    rows = cells(capture)
    w = PAD * 2 + COLUMNS * CELL_W
    h = BAR + PAD * 2 + ROWS * CELL_H
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
           % (w, h, w, h),
           '<title>git tijiao: the six questions answered at a terminal, then git\'s summary'
           '</title>',
           '<rect width="100%%" height="100%%" rx="10" fill="%s"/>' % BACKGROUND,
           '<rect width="100%%" height="%d" rx="10" fill="#313244"/>' % BAR,
           '<rect y="%d" width="100%%" height="10" fill="#313244"/>' % (BAR - 10)]
    for i, colour in enumerate(["#f38ba8", "#f9e2af", "#a6e3a1"]):
        out.append('<circle cx="%d" cy="%d" r="6" fill="%s"/>' % (18 + i * 20, BAR // 2, colour))
    out.append('<text x="%d" y="%d" fill="#a6adc8" font-size="13" text-anchor="middle" '
               'font-family="DejaVu Sans, sans-serif">git tijiao</text>' % (w // 2, BAR // 2 + 5))
    out.append('<g font-family="DejaVu Sans Mono, WenQuanYi Micro Hei Mono, Noto Sans Mono CJK SC, '
               'monospace" font-size="16" xml:space="preserve">')
    for r, runs in enumerate(rows):
        y = BAR + PAD + r * CELL_H + 15
        for text, col, fg, bold in runs:
            if text == " ":
                continue
            x = PAD + col * CELL_W
            # A wide character is drawn across its two cells, whatever the font's own advance.
            span = width(text[0]) * CELL_W
            out.append('<text x="%.1f" y="%d" fill="%s"%s textLength="%.1f" '
                       'lengthAdjust="spacingAndGlyphs">%s</text>'
                       % (x, y, fg, ' font-weight="bold"' if bold else "", span,
                          html.escape(text)))
    out.append("</g></svg>")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: tools/demo_picture.py PROGRAM OUT.svg")
    capture = run_dialogue(sys.argv[1])
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(svg(capture))


if __name__ == "__main__":
    main()

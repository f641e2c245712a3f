"""Checks the manual page against the binary and the guide: it renders without a warning, and it describes
every option of the help screen and every configuration key of docs/configuration.md.

Usage: check_manual.py <zolva-generate binary> <project root>
"""

from __future__ import annotations

import re
import subprocess
import sys
from pathlib import Path

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")
KEY_ROW = re.compile(r"^\| `([a-z_]+)` \|", re.MULTILINE)


def section(page: str, title: str) -> str:
    start = page.index(f"\n.SH {title}\n")
    end = page.find("\n.SH ", start + 1)
    return page[start:end if end >= 0 else len(page)]


def options(binary: str) -> list[str]:
    help_text = subprocess.run([binary, "--help"], capture_output=True, text=True, check=True).stdout
    column = [line.split("  ")[1] if line.startswith("  ") else "" for line in help_text.splitlines()]
    return sorted({option for text in column for option in OPTION.findall(text)})


def keys(root: Path) -> list[str]:
    return sorted(set(KEY_ROW.findall((root / "docs" / "configuration.md").read_text())))


def named(text: str, name: str) -> bool:
    """Whether a bold request line (.B, .BR, .BI) of the text names `name` as a word."""
    word = rf"(?<![\w-]){re.escape(name)}(?![\w-])"
    return re.search(rf"^\.B[RI]? .*{word}", text, re.MULTILINE) is not None


def main() -> int:
    binary, root = sys.argv[1], Path(sys.argv[2])
    manual = root / "docs" / "zolva-generate.1"
    page = manual.read_text().replace("\\-", "-")
    failures = []
    rendered = subprocess.run(["groff", "-man", "-ww", "-z", str(manual)], capture_output=True, text=True)
    if rendered.returncode != 0 or rendered.stderr:
        failures.append(f"groff warns:\n{rendered.stderr}")
    described = section(page, "OPTIONS")
    failures += [f"OPTIONS does not describe {option}" for option in options(binary) if not named(described, option)]
    configured = section(page, "CONFIGURATION")
    failures += [f"CONFIGURATION does not describe the key {key}" for key in keys(root) if not named(configured, key)]
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

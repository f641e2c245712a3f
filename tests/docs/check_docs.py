"""Checks every fenced block of the user guide against what it claims to show.

A fenced block is preceded, on the line just above its opening fence, by one directive:

  <!-- from PATH#REGION -->  equals the lines between "docs:REGION" and "end" in PATH (from the project root)
  <!-- from PATH -->         equals the whole file
  <!-- zolva.toml [PATH] --> written as zolva.toml (or PATH) into the example's folder
  <!-- ir.kdl [PATH] -->     written as ir.kdl (or PATH) into the example's folder
  <!-- stderr: ARGS -->      the standard error of `zolva-generate ARGS` run there, which must succeed
  <!-- report: ARGS -->      the error report of `zolva-generate ARGS` run there, which must fail with 1
  <!-- command: ARGS -->     what the export command is started as, by a stand-in interpreter on PATH
  <!-- file: PATH -->        the file PATH in the example's folder, as the last run left it
  <!-- shell -->, <!-- figure -->  commands for the reader and pictures: not run

A standalone <!-- copy DIR --> line fills a fresh example folder with the project folder DIR, and a
standalone <!-- new --> line starts an empty one. A folder is also new at a zolva.toml or ir.kdl block
when the folder already holds that file or has been run in. A new folder holds an empty ir.kdl; a configuration that no run checks must
be accepted by the generator with `--from-json ir.kdl`. The folder's path is shown as /home/me/app.

Usage: check_docs.py <zolva-generate binary> <project root> <markdown file>...
"""

from __future__ import annotations

import difflib
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

SHOWN_FOLDER = "/home/me/app"
DIRECTIVE = re.compile(r"^<!-- (\S+?)(?::? (.*?))? -->$")
STAND_IN = """#!/bin/sh
echo "$(basename "$0") $*" >>"$ZOLVA_DOCS_LOG"
echo "  in $PWD" >>"$ZOLVA_DOCS_LOG"
echo 'type "Todo" { struct { field "title" { primitive "string" } } }'
"""
STAND_IN_NAMES = ("python", "python3", "uv", "poetry")


@dataclass
class Block:
    kind: str
    argument: str
    text: str
    where: str


@dataclass
class Example:
    folder: Path
    files: set[str] = field(default_factory=set)
    runs: int = 0


class Checker:
    def __init__(self, generator: Path, root: Path, work: Path) -> None:
        self.generator = generator
        self.root = root
        self.work = work
        self.failures: list[str] = []
        self.count = 0
        self.example: Example | None = None
        self.stand_ins = work / "bin"
        self.stand_ins.mkdir()
        for name in STAND_IN_NAMES:
            path = self.stand_ins / name
            path.write_text(STAND_IN)
            path.chmod(0o755)

    def fail(self, block: Block, message: str) -> None:
        self.failures.append(f"{block.where}: {message}")

    def expect_text(self, block: Block, actual: str) -> None:
        if block.text != actual:
            diff = difflib.unified_diff(block.text.splitlines(), actual.splitlines(), "in the guide", "actual",
                                        lineterm="")
            self.fail(block, f"<!-- {block.kind} {block.argument} --> differs:\n" + "\n".join(diff))

    def new_example(self) -> Example:
        self.finish_example()
        self.count += 1
        folder = Path(os.path.realpath(self.work / f"example{self.count}" / "app"))
        folder.mkdir(parents=True)
        (folder / "ir.kdl").write_text("")
        self.example = Example(folder)
        return self.example

    def finish_example(self) -> None:
        example = self.example
        if example is None or example.runs or "zolva.toml" not in example.files:
            return
        result = self.run(example, ["--from-json", "ir.kdl"], os.environ)
        if result.returncode != 0:
            self.failures.append(f"configuration in {example.folder} rejected:\n{result.stderr}")

    def run(self, example: Example, args: list[str], env: os._Environ[str] | dict[str, str]):
        example.runs += 1
        result = subprocess.run([str(self.generator), *args], cwd=example.folder, env=env, capture_output=True,
                                text=True)
        result.stderr = result.stderr.replace(str(example.folder), SHOWN_FOLDER)
        return result

    def setup_file(self, block: Block) -> None:
        name = block.argument or block.kind
        example = self.example
        if example is None or example.runs or name in example.files:
            example = self.new_example()
        (example.folder / name).parent.mkdir(parents=True, exist_ok=True)
        (example.folder / name).write_text(block.text)
        example.files.add(name)

    def current(self, block: Block) -> Example:
        if self.example is None:
            self.fail(block, "no example folder to run in")
            return self.new_example()
        return self.example

    def check(self, block: Block) -> None:
        if block.kind == "from":
            self.check_from(block)
        elif block.kind in ("zolva.toml", "ir.kdl"):
            self.setup_file(block)
        elif block.kind in ("stderr", "report"):
            self.check_run(block)
        elif block.kind == "command":
            self.check_command(block)
        elif block.kind == "file":
            path = self.current(block).folder / block.argument
            self.expect_text(block, path.read_text() if path.is_file() else f"(no file {block.argument})\n")
        elif block.kind not in ("shell", "figure"):
            self.fail(block, f"unknown directive {block.kind}")

    def check_from(self, block: Block) -> None:
        path, _, region = block.argument.partition("#")
        source = self.root / path
        if not source.is_file():
            self.fail(block, f"no file {path}")
            return
        text = source.read_text()
        if region:
            lines = text.splitlines(keepends=True)
            starts = [i for i, line in enumerate(lines) if line.strip().endswith(f"docs:{region}")]
            if len(starts) != 1:
                self.fail(block, f"{path} has {len(starts)} regions docs:{region}")
                return
            ends = [i for i in range(starts[0] + 1, len(lines)) if lines[i].strip() in ("// end", "# end")]
            text = "".join(lines[starts[0] + 1:ends[0]]) if ends else ""
        self.expect_text(block, text)

    def check_run(self, block: Block) -> None:
        result = self.run(self.current(block), shlex.split(block.argument), os.environ)
        if block.kind == "stderr":
            if result.returncode != 0:
                self.fail(block, f"exit status {result.returncode}:\n{result.stderr}")
            self.expect_text(block, result.stderr)
            return
        if result.returncode != 1:
            self.fail(block, f"exit status {result.returncode}, not 1")
        start = result.stderr.find("Error: ")
        self.expect_text(block, result.stderr[start:] if start >= 0 else result.stderr)

    def check_command(self, block: Block) -> None:
        log = self.work / "command.log"
        log.write_text("")
        env = dict(os.environ, PATH=f"{self.stand_ins}{os.pathsep}{os.environ['PATH']}", ZOLVA_DOCS_LOG=str(log))
        example = self.current(block)
        result = self.run(example, shlex.split(block.argument), env)
        if result.returncode != 0:
            self.fail(block, f"exit status {result.returncode}:\n{result.stderr}")
        self.expect_text(block, log.read_text().replace(str(example.folder), SHOWN_FOLDER))

    def check_file(self, path: Path) -> None:
        self.finish_example()
        self.example = None
        lines = path.read_text().splitlines()
        directive: re.Match[str] | None = None
        i = 0
        while i < len(lines):
            line = lines[i]
            if line.lstrip().startswith("```"):
                indent = len(line) - len(line.lstrip())
                end = next((j for j in range(i + 1, len(lines)) if lines[j].lstrip().startswith("```")), len(lines))
                where = f"{path.relative_to(self.root)}:{i + 1}"
                text = "".join(f"{t[indent:]}\n" for t in lines[i + 1:end])
                block = Block(directive.group(1).rstrip(":"), directive.group(2) or "", text, where) if directive else None
                if block is None:
                    self.failures.append(f"{where}: a fenced block without a directive")
                else:
                    self.check(block)
                directive = None
                i = end + 1
                continue
            directive = DIRECTIVE.match(line.strip())
            if directive and directive.group(1) == "new":
                self.new_example()
                directive = None
            if directive and directive.group(1) == "copy":
                self.new_example()
                shutil.copytree(self.root / (directive.group(2) or ""), self.example.folder, dirs_exist_ok=True,
                                ignore=shutil.ignore_patterns("generated", "__pycache__"))
                directive = None
            i += 1
        self.finish_example()
        self.example = None


def main() -> None:
    generator, root, *pages = sys.argv[1:]
    with tempfile.TemporaryDirectory() as work:
        checker = Checker(Path(generator).resolve(), Path(root).resolve(), Path(work))
        for page in pages:
            checker.check_file(Path(root).resolve() / page)
    for failure in checker.failures:
        print(failure, file=sys.stderr)
    if checker.failures:
        sys.exit(1)
    print(f"checked: {', '.join(pages)}")


if __name__ == "__main__":
    main()

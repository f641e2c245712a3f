"""The wheel writer: the same bytes on every run, a well-formed wheel, and a binary that pip puts on the
environment's PATH and that `python -m zolva_generate` and `binary_path()` find."""

from __future__ import annotations

import os
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
MAKE_WHEEL = HERE.parent.parent / "packaging" / "python" / "make_wheel.py"
sys.path.insert(0, str(HERE))
from check_wheel import problems  # noqa: E402

# A stand-in for the binary: prints its arguments.
STAND_IN = b"#!/bin/sh\necho \"stand-in $*\"\n"


class WheelTest(unittest.TestCase):
    def setUp(self) -> None:
        self.work = Path(tempfile.mkdtemp(prefix="zolva-wheel-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(self.work)])
        self.binary = self.work / "zolva-generate"
        self.binary.write_bytes(STAND_IN)

    def make(self, folder: str, machine: str = "x86_64", epoch: str = "1700000000") -> Path:
        out = self.work / folder
        out.mkdir()
        env = dict(os.environ, SOURCE_DATE_EPOCH=epoch)
        printed = subprocess.run([sys.executable, str(MAKE_WHEEL), "1.2.3", str(self.binary), machine, str(out)],
                                 env=env, check=True, capture_output=True, text=True).stdout
        return Path(printed.strip())

    def test_two_runs_give_the_same_bytes(self) -> None:
        for machine in ("x86_64", "aarch64"):
            with self.subTest(machine=machine):
                first, second = self.make(f"a-{machine}", machine), self.make(f"b-{machine}", machine)
                self.assertEqual(first.read_bytes(), second.read_bytes())

    def test_names_and_tags(self) -> None:
        for machine in ("x86_64", "aarch64"):
            with self.subTest(machine=machine):
                wheel = self.make(f"tags-{machine}", machine)
                self.assertEqual(wheel.name, f"zolva_generate-1.2.3-py3-none-manylinux_2_17_{machine}."
                                             f"manylinux2014_{machine}.musllinux_1_1_{machine}.whl")
                self.assertEqual(problems(wheel, self.binary), [])

    def test_the_check_finds_a_wheel_that_breaks_the_format(self) -> None:
        wheel = self.make("good")
        broken = self.work / wheel.name
        with zipfile.ZipFile(wheel) as source, zipfile.ZipFile(broken, "w") as target:
            for member in source.infolist():
                data = source.read(member)
                target.writestr(member, data + b"\n" if member.filename.endswith("__main__.py") else data)
        self.assertEqual(problems(broken), ["RECORD's hash or size of zolva_generate/__main__.py is wrong"])

    def test_times_come_from_the_source_date_but_not_before_1980(self) -> None:
        for epoch, stamp in (("1700000000", (2023, 11, 14, 22, 13, 20)), ("0", (1980, 1, 1, 0, 0, 0))):
            with self.subTest(epoch=epoch), zipfile.ZipFile(self.make(f"time-{epoch}", epoch=epoch)) as wheel:
                self.assertEqual({member.date_time for member in wheel.infolist()}, {stamp})

    def test_pip_puts_the_binary_on_the_path_and_the_module_finds_it(self) -> None:
        wheel = self.make("install")
        venv = self.work / "venv"
        subprocess.run([sys.executable, "-m", "venv", str(venv)], check=True)
        subprocess.run([str(venv / "bin" / "pip"), "install", "--no-index", "--quiet", str(wheel)], check=True)
        runs = {
            "script": [str(venv / "bin" / "zolva-generate"), "--version"],
            "module": [str(venv / "bin" / "python"), "-m", "zolva_generate", "--version"],
        }
        for name, command in runs.items():
            with self.subTest(run=name):
                self.assertEqual(subprocess.run(command, capture_output=True, text=True, check=True).stdout,
                                 "stand-in --version\n")
        found = subprocess.run([str(venv / "bin" / "python"), "-c",
                                "import zolva_generate; print(zolva_generate.binary_path())"],
                               capture_output=True, text=True, check=True).stdout
        self.assertEqual(found, f"{venv / 'bin' / 'zolva-generate'}\n")

    def test_the_module_finds_the_binary_of_an_install_into_a_folder(self) -> None:
        target = self.work / "target"
        subprocess.run([sys.executable, "-m", "pip", "install", "--no-index", "--quiet", "--target", str(target),
                        str(self.make("folder"))], check=True, capture_output=True)
        found = subprocess.run([sys.executable, "-c", "import zolva_generate; print(zolva_generate.binary_path())"],
                               env=dict(os.environ, PYTHONPATH=str(target)), capture_output=True, text=True,
                               check=True).stdout
        self.assertEqual(found, f"{target / 'bin' / 'zolva-generate'}\n")


if __name__ == "__main__":
    unittest.main()

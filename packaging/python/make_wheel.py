"""Writes the wheel that carries one zolva-generate binary, byte for byte the same on every run.

The binary goes to the wheel's .data/scripts folder, so that installers put it on the environment's PATH;
the wheel is tagged for any Linux C library of its CPU, since the binary needs none.

Usage: make_wheel.py VERSION BINARY MACHINE OUT_DIR   (MACHINE as x86_64 or aarch64)
SOURCE_DATE_EPOCH, when set, is the time of every member (never before 1980).
"""

from __future__ import annotations

import base64
import hashlib
import os
import sys
import time
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
DISTRIBUTION = "zolva_generate"
ZIP_EPOCH = 315532800  # 1980-01-01, the earliest time a zip member can have


def platform_tags(machine: str) -> list[str]:
    return [f"manylinux_2_17_{machine}", f"manylinux2014_{machine}", f"musllinux_1_1_{machine}"]


def metadata(version: str) -> bytes:
    summary = "Writes typed TypeScript, Python and Rust clients for a Django or FastAPI backend"
    headers = [
        "Metadata-Version: 2.1",
        "Name: zolva-generate",
        f"Version: {version}",
        f"Summary: {summary}",
        "Requires-Python: >=3.8",
        "Description-Content-Type: text/markdown",
    ]
    return ("\n".join(headers) + "\n\n" + (HERE / "README.md").read_text()).encode()


def wheel_file(tags: list[str]) -> bytes:
    lines = ["Wheel-Version: 1.0", "Generator: zolva-generate make_wheel.py", "Root-Is-Purelib: false"]
    return ("\n".join(lines + [f"Tag: py3-none-{tag}" for tag in tags]) + "\n").encode()


def record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def members(version: str, binary: Path, tags: list[str]) -> list[tuple[str, bytes, int]]:
    """Each member's name, bytes and mode, in the order written: the package, the data, then dist-info."""
    package = [(f"zolva_generate/{name}", (HERE / "zolva_generate" / name).read_bytes(), 0o644)
               for name in ("__init__.py", "__main__.py")]
    scripts = [(f"{DISTRIBUTION}-{version}.data/scripts/zolva-generate", binary.read_bytes(), 0o755)]
    info = f"{DISTRIBUTION}-{version}.dist-info"
    described = [(f"{info}/METADATA", metadata(version), 0o644), (f"{info}/WHEEL", wheel_file(tags), 0o644)]
    listed = package + scripts + described
    record = "".join(f"{record_line(name, content)}\n" for name, content, _ in listed) + f"{info}/RECORD,,\n"
    return listed + [(f"{info}/RECORD", record.encode(), 0o644)]


def write_wheel(path: Path, contents: list[tuple[str, bytes, int]], epoch: int) -> None:
    stamp = time.gmtime(max(epoch, ZIP_EPOCH))[:6]
    with zipfile.ZipFile(path, "w") as wheel:
        for name, data, mode in contents:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 3  # Unix, so that installers read the mode below
            info.external_attr = (0o100000 | mode) << 16
            wheel.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)


def main() -> None:
    version, binary, machine, out = sys.argv[1:]
    tags = platform_tags(machine)
    path = Path(out) / f"{DISTRIBUTION}-{version}-py3-none-{'.'.join(tags)}.whl"
    write_wheel(path, members(version, Path(binary), tags), int(os.environ.get("SOURCE_DATE_EPOCH", ZIP_EPOCH)))
    print(path)


if __name__ == "__main__":
    main()

"""Checks a wheel against the wheel format: its name and tags, RECORD's hashes and sizes, the members' modes
and times, and the binary it carries.

Usage: check_wheel.py WHEEL [BINARY]   (exit 1, listing what is wrong)
"""

from __future__ import annotations

import base64
import csv
import hashlib
import io
import sys
import zipfile
from pathlib import Path


def digest(data: bytes) -> str:
    return "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()


def headers(text: str) -> list[tuple[str, str]]:
    fields = []
    for line in text.split("\n\n", 1)[0].splitlines():
        key, _, value = line.partition(": ")
        fields.append((key, value))
    return fields


def record_problems(wheel: zipfile.ZipFile, info: str) -> list[str]:
    rows = list(csv.reader(io.StringIO(wheel.read(f"{info}/RECORD").decode())))
    listed = {row[0]: row[1:] for row in rows}
    members = [member.filename for member in wheel.infolist()]
    found = [] if sorted(listed) == sorted(members) else [f"RECORD lists {sorted(listed)}, the wheel holds {members}"]
    for name in members:
        if name != f"{info}/RECORD" and name in listed:
            data = wheel.read(name)
            if listed[name] != [digest(data), str(len(data))]:
                found.append(f"RECORD's hash or size of {name} is wrong")
    return found + ([] if listed.get(f"{info}/RECORD") == ["", ""] else ["RECORD lists itself with a hash"])


def member_problems(wheel: zipfile.ZipFile, scripts: str) -> list[str]:
    found = []
    times = {member.date_time for member in wheel.infolist()}
    if len(times) != 1:
        found.append(f"the members have different times: {sorted(times)}")
    for member in wheel.infolist():
        mode = 0o100755 if member.filename.startswith(scripts) else 0o100644
        if member.create_system != 3 or member.external_attr >> 16 != mode:
            found.append(f"{member.filename} has mode {member.external_attr >> 16:o}, not {mode:o}")
    return found


def problems(path: Path, binary: Path | None = None) -> list[str]:
    name, version, python, abi, platforms = path.name.removesuffix(".whl").split("-")
    info = f"{name}-{version}.dist-info"
    scripts = f"{name}-{version}.data/scripts/"
    with zipfile.ZipFile(path) as wheel:
        metadata = dict(headers(wheel.read(f"{info}/METADATA").decode()))
        tags = [value for key, value in headers(wheel.read(f"{info}/WHEEL").decode()) if key == "Tag"]
        found = record_problems(wheel, info) + member_problems(wheel, scripts)
        carried = wheel.read(f"{scripts}zolva-generate")
    expected_tags = [f"{python}-{abi}-{platform}" for platform in platforms.split(".")]
    if tags != expected_tags:
        found.append(f"WHEEL's tags {tags} are not the name's {expected_tags}")
    if (metadata.get("Name"), metadata.get("Version")) != ("zolva-generate", version):
        found.append(f"METADATA names {metadata.get('Name')} {metadata.get('Version')}")
    if binary is not None and carried != binary.read_bytes():
        found.append(f"the binary in the wheel is not {binary}")
    return found


if __name__ == "__main__":
    found = problems(Path(sys.argv[1]), Path(sys.argv[2]) if len(sys.argv) > 2 else None)
    for problem in found:
        print(f"{sys.argv[1]}: {problem}", file=sys.stderr)
    sys.exit(1 if found else 0)

"""The zolva-generate binary, which this package installs into the environment's scripts folder."""

from __future__ import annotations

import os
import sys
import sysconfig
from pathlib import Path

__all__ = ["binary_path"]

_NAME = "zolva-generate.exe" if sys.platform == "win32" else "zolva-generate"


def _script_folders() -> list[Path]:
    folders = [Path(sysconfig.get_path("scripts"))]
    user_scheme = f"{os.name}_user"
    if user_scheme in sysconfig.get_scheme_names():
        folders.append(Path(sysconfig.get_path("scripts", user_scheme)))
    # pip install --target puts the scripts into bin/ beside the packages.
    folders.append(Path(__file__).resolve().parent.parent / "bin")
    return folders


def binary_path() -> str:
    """The path of the zolva-generate binary, for scripts that run it themselves."""
    for folder in _script_folders():
        candidate = folder / _NAME
        if candidate.is_file():
            return str(candidate)
    looked = ", ".join(str(folder) for folder in _script_folders())
    raise FileNotFoundError(f"the zolva-generate binary is not installed: looked in {looked}")

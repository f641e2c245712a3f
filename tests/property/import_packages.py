"""Imports each generated package and builds every model it defines; prints a JSON map from folder to error.

Usage: import_packages.py PACKAGE_NAME FOLDER...   (each FOLDER holds the package PACKAGE_NAME)
"""

from __future__ import annotations

import importlib
import json
import sys
import traceback

from pydantic import BaseModel


def check(package: str, folder: str) -> str | None:
    sys.path.insert(0, folder)
    try:
        for module_name in (package, f"{package}.types", f"{package}.client"):
            module = importlib.import_module(module_name)
            for value in list(vars(module).values()):
                # Forward references are resolved only here: a name that never resolves fails now.
                if isinstance(value, type) and issubclass(value, BaseModel) and value.__module__ == module_name:
                    value.model_rebuild(raise_errors=True)
        return None
    except Exception:
        return traceback.format_exc(limit=3)
    finally:
        sys.path.remove(folder)
        for name in [name for name in sys.modules if name == package or name.startswith(package + ".")]:
            del sys.modules[name]


def main() -> None:
    package, folders = sys.argv[1], sys.argv[2:]
    failures = {folder: error for folder in folders if (error := check(package, folder)) is not None}
    print(json.dumps(failures))


if __name__ == "__main__":
    main()

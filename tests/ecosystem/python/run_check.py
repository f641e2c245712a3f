"""Checks the generated Python client: generate it, run it against the stand-in binding, type-check it.

Steps, run one per invocation so each is its own test:
  generate  runs the generator on each fixture into its package under <work>
  run       imports the packages and drives them (exercise.py every method, payloads.py what requests carry)
  typecheck runs pyright in strict mode over the packages, the scripts that drive them and caller.py
"""

from __future__ import annotations

import argparse
import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
# Each package, generated from its fixture, and the scripts that drive them.
PACKAGES = {"gen_pkg": "fixture.kdl", "payload_pkg": "payloads.kdl"}
SCRIPTS = ["exercise.py", "payloads.py"]


def run(command: list[str], cwd: Path, env: dict[str, str] | None = None) -> None:
    print("+", " ".join(command), flush=True)
    result = subprocess.run(command, cwd=cwd, env=env)
    if result.returncode != 0:
        sys.exit(f"failed with status {result.returncode}: {command[0]}")


def generate(args: argparse.Namespace) -> None:
    shutil.rmtree(args.work, ignore_errors=True)
    args.work.mkdir(parents=True)
    for package, fixture in PACKAGES.items():
        run([str(Path(args.generator).resolve()), "--from-json", str(HERE / fixture), "--target", "python",
             "--output", str(args.work / package)], cwd=args.work)
        for name in ("types.py", "client.py", "__init__.py"):
            if not (args.work / package / name).is_file():
                sys.exit(f"not generated: {package}/{name}")


def exercise(args: argparse.Namespace) -> None:
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([str(args.work), str(HERE)]), PYTHONDONTWRITEBYTECODE="1")
    # Warnings fail the run: pydantic warns of fields that shadow what models inherit.
    for script in SCRIPTS:
        run([sys.executable, "-W", "error", str(HERE / script)], cwd=args.work, env=env)


def typecheck(args: argparse.Namespace) -> None:
    checked = [args.work / package for package in PACKAGES]
    checked += [HERE / name for name in [*SCRIPTS, "caller.py", "zolva_rust"]]
    config = {
        # pyright takes only paths relative to its configuration file.
        "include": [os.path.relpath(path, args.work) for path in checked],
        "extraPaths": [os.path.relpath(HERE, args.work)],
        "pythonVersion": "3.11",
        "typeCheckingMode": "strict",
        # The caller's one ignore comment must meet the error it expects.
        "reportUnnecessaryTypeIgnoreComment": True,
    }
    config_path = args.work / "pyrightconfig.json"
    config_path.write_text(json.dumps(config, indent=2) + "\n")
    command = ["npx", "--no-install", "pyright", "-p", str(config_path), "--pythonpath", sys.executable,
               "--outputjson"]
    print("+", " ".join(command), flush=True)
    result = subprocess.run(command, cwd=args.project_root, capture_output=True, text=True)
    try:
        report = json.loads(result.stdout)
    except json.JSONDecodeError:
        sys.exit(f"pyright gave no report (status {result.returncode}):\n{result.stdout}{result.stderr}")
    for diagnostic in report["generalDiagnostics"]:
        line = diagnostic["range"]["start"]["line"] + 1
        print(f"{diagnostic['file']}:{line}: {diagnostic['severity']}: {diagnostic['message']}")
    summary = report["summary"]
    print(f"pyright: {summary['filesAnalyzed']} files, {summary['errorCount']} errors")
    # Each package's three modules, the scripts, the caller and the stand-in.
    if summary["filesAnalyzed"] != 3 * len(PACKAGES) + len(SCRIPTS) + 2:
        sys.exit("pyright did not analyse the packages, the scripts, the caller and the stand-in")
    if result.returncode != 0 or summary["errorCount"] != 0 or summary["warningCount"] != 0:
        sys.exit("pyright found problems")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("step", choices=["generate", "run", "typecheck"])
    parser.add_argument("--generator", help="the zolva-generate binary (generate)")
    parser.add_argument("--work", type=Path, required=True, help="directory for the generated package")
    parser.add_argument("--project-root", type=Path, help="where node_modules holds pyright (typecheck)")
    args = parser.parse_args()
    args.work = args.work.resolve()
    {"generate": generate, "run": exercise, "typecheck": typecheck}[args.step](args)


if __name__ == "__main__":
    main()

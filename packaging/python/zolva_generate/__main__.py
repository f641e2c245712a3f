"""python -m zolva_generate: runs the binary with the same arguments, in this process's place."""

import os
import subprocess
import sys

from zolva_generate import binary_path


def main() -> None:
    binary = binary_path()
    if sys.platform == "win32":
        sys.exit(subprocess.call([binary, *sys.argv[1:]]))
    os.execv(binary, [binary, *sys.argv[1:]])


if __name__ == "__main__":
    main()

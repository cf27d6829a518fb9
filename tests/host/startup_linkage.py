#!/usr/bin/env python3
"""What start-up links and carries: the boot texts prepared at build time are in the
program (else it would scan them at every start, silently slower), and the libraries it
loads only when first used are not among those the dynamic linker maps at every start.

Usage: startup_linkage.py DAXEL_VIEW"""
import subprocess
import sys

# Opened with dlopen by the code that needs them; linking any of them again costs every
# start-up its loading and relocation.
LOADED_AT_FIRST_USE = ["libedit", "libspng", "libffi", "libcurl", "libssl", "libcrypto",
                       "libturbojpeg", "libgtk-3", "libSDL2"]


def main():
    program = sys.argv[1]
    symbols = subprocess.run(["nm", program], capture_output=True, text=True, check=True)
    defined = [line.split() for line in symbols.stdout.splitlines()]
    if not any(len(f) == 3 and f[2] == "PREPARED_BOOT" and f[1] in "VvDdRrBb" for f in defined):
        sys.exit("the prepared boot texts (PREPARED_BOOT) are not linked into the program")
    dynamic = subprocess.run(["readelf", "-d", program], capture_output=True, text=True,
                             check=True)
    needed = [line.split("[", 1)[1].rstrip("]") for line in dynamic.stdout.splitlines()
              if "(NEEDED)" in line]
    linked = [name for name in needed
              if any(name.startswith(library + ".") for library in LOADED_AT_FIRST_USE)]
    if linked:
        sys.exit(f"linked, though loaded at first use: {', '.join(linked)}")
    print(f"prepared boot texts linked; needed at start: {', '.join(needed)}")


main()

#!/usr/bin/env python3
"""The layers' fence, read from what the compiler read.

After a build, every object of every talvo_ library has its dependency record
in ninja's log (`ninja -t deps`): each file the compiler opened for it, however
the include was spelled (through a macro, a line splice, a comment, an .inc
file, a symlink, an include folder added by hand). Each such file that lies
under src/ is resolved (symlinks followed) and must be a header of the
library's own folder, or a header that a library it links lists. The
configuration wrote who lists what and who links what to build/layers/fence.txt
(cmake/Talvo.cmake), the links resolved by target whatever their names.

    layerdeps.py BUILD_DIR [NINJA]

Exits 1 and names each library, header and object that crosses a layer.
"""
import functools
import os
import re
import subprocess
import sys


def read_fence(path):
    source = None
    libraries = {}   # name -> (folder, root)
    owner = {}       # real path of a listed header -> library
    links = {}       # name -> set of talvo_ libraries it links
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if parts[0] == "source":
                source = os.path.realpath(parts[1])
            elif parts[0] == "library":
                libraries[parts[1]] = (parts[2], parts[3])
                links.setdefault(parts[1], set())
            elif parts[0] == "header":
                owner[os.path.realpath(parts[2])] = parts[1]
            elif parts[0] == "link":
                links.setdefault(parts[1], set()).add(parts[2])
    return source, libraries, owner, links


def ninja_tool(build, ninja, *args):
    return subprocess.run([ninja, "-C", build, "-t", *args], check=True, capture_output=True,
                          text=True, errors="replace").stdout


def read_deps(build, ninja):
    """{object: [file, ...]} from ninja's dependency log, for the objects the
    build has now (the log may still hold those of sources since removed)."""
    now = {line.rsplit(": ", 1)[0] for line in ninja_tool(build, ninja, "targets", "all").splitlines()}
    deps, current = {}, None
    for line in ninja_tool(build, ninja, "deps").splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            current = line.split(": #deps", 1)[0]
            if current in now:
                deps[current] = []
            else:
                current = None
        elif current is not None:
            deps[current].append(line.strip())
    return deps


def main():
    build = os.path.abspath(sys.argv[1])
    ninja = sys.argv[2] if len(sys.argv) > 2 else "ninja"
    source, libraries, owner, links = read_fence(os.path.join(build, "layers", "fence.txt"))
    src = os.path.join(source, "src") + os.sep
    deps = read_deps(build, ninja)
    resolve = functools.lru_cache(maxsize=None)(lambda f: os.path.realpath(os.path.join(build, f)))

    crossings = {}
    objects = {lib: 0 for lib in libraries}
    for obj, files in deps.items():
        m = re.search(r"CMakeFiles/([^/]+)\.dir/(.*)\.o$", obj)
        if not m or m.group(1) not in libraries:
            continue
        lib, what = m.group(1), m.group(2)
        objects[lib] += 1
        folder, root = libraries[lib]
        for f in files:
            real = resolve(f)
            if not real.startswith(src):
                continue
            header_folder = real[len(src):].split(os.sep, 1)[0]
            other = owner.get(real)
            if other is None:
                allowed = header_folder == folder          # a file of its own folder
            else:
                other_folder, other_root = libraries[other]
                allowed = (other == lib or other in links[lib]
                           or (other_folder == folder and other_root == root))
            if not allowed:
                crossings.setdefault((lib, os.path.relpath(real, source)), what)

    missing = sorted(lib for lib, n in objects.items() if n == 0)
    for lib in missing:
        print(f"{lib}: no object of it in the build's dependency log (build first)")
    for (lib, header), what in sorted(crossings.items()):
        print(f"{lib} reads {header} (for {what}): a library reads only the headers of its own "
              f"folder and of the libraries it links (docs/architecture.md)")
    if missing or crossings:
        return 1
    print(f"layer fence: {sum(objects.values())} objects of {len(libraries)} libraries read; "
          f"no header crosses a layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The layers' fence, read from what the compiler read.

After a build, every output of every talvo_ library has its dependency record
in ninja's log (`ninja -t deps`): each file the compiler opened for it, however
the include was spelled (through a macro, a line splice, a comment, an .inc
file, a symlink, an include folder added by hand), and for its objects and its
precompiled header alike. Each such file that lies under src/ is resolved
(symlinks followed) and must be a header of the library's own folder, or a
header that a library it links lists; a file elsewhere in the source or build
tree with the very bytes of a file under src/ (a header copied at configure
time) counts as that file. The configuration wrote who lists what and who
links what to build/layers/fence.txt (cmake/Talvo.cmake), the links resolved
by target whatever their names, and, evaluated when the build files were
written, what each library links and is built from to build/layers/links/:
a talvo_ library named there (by a name a generator expression built, by the
path of its archive, by its objects) that the configuration did not see as a
link is refused too.

    layerdeps.py BUILD_DIR [NINJA]

Exits 1 and names each library, header and object that crosses a layer.
"""
import functools
import hashlib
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


def file_hash(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    return hashlib.sha256(data).hexdigest() if data else None


def src_by_content(src):
    """{sha256: [real path, ...]} of every file under src/."""
    index = {}
    for folder, _, names in os.walk(src):
        for name in names:
            real = os.path.realpath(os.path.join(folder, name))
            digest = file_hash(real)
            if digest:
                index.setdefault(digest, []).append(real)
    return index


def evaluated_links(build, libraries):
    """{library: {other talvo_ library: spelling}} from build/layers/links/:
    what each library links and is built from, as the build files have it."""
    found = {}
    for lib in libraries:
        try:
            with open(os.path.join(build, "layers", "links", lib + ".txt"), encoding="utf-8") as f:
                items = [line.strip() for line in f if line.strip()]
        except OSError:
            continue
        for item in items:
            other = None
            if item in libraries:
                other = item
            else:
                m = re.match(r"lib(.+)\.(a|so)(\.[0-9.]+)?$", os.path.basename(item))
                if m and m.group(1) in libraries:
                    other = m.group(1)
                else:
                    m = re.search(r"CMakeFiles/([^/]+)\.dir/", item)
                    if m and m.group(1) in libraries:
                        other = m.group(1)
            if other and other != lib:
                found.setdefault(lib, {}).setdefault(other, item)
    return found


def main():
    build = os.path.abspath(sys.argv[1])
    ninja = sys.argv[2] if len(sys.argv) > 2 else "ninja"
    source, libraries, owner, links = read_fence(os.path.join(build, "layers", "fence.txt"))
    src = os.path.join(source, "src") + os.sep
    deps = read_deps(build, ninja)
    resolve = functools.lru_cache(maxsize=None)(lambda f: os.path.realpath(os.path.join(build, f)))

    trees = (os.path.realpath(build) + os.sep, source + os.sep)
    by_content = None

    def as_src(real):
        """The files under src/ that `real` is: itself, or those with its bytes
        when it lies elsewhere in the source or build tree."""
        nonlocal by_content
        if real.startswith(src):
            return [real]
        if not real.startswith(trees):
            return []
        if by_content is None:
            by_content = src_by_content(src)
        return by_content.get(file_hash(real), [])

    def allowed(lib, real):
        folder, root = libraries[lib]
        header_folder = real[len(src):].split(os.sep, 1)[0]
        other = owner.get(real)
        if other is None:
            return header_folder == folder          # a file of its own folder
        other_folder, other_root = libraries[other]
        return (other == lib or other in links[lib]
                or (other_folder == folder and other_root == root))

    crossings = {}
    objects = {lib: 0 for lib in libraries}
    for out, files in deps.items():
        # Objects, precompiled headers: every output of the library.
        m = re.search(r"CMakeFiles/([^/]+)\.dir/(.*?)(\.o)?$", out)
        if not m or m.group(1) not in libraries:
            continue
        lib, what = m.group(1), m.group(2)
        objects[lib] += 1
        for f in files:
            real = resolve(f)
            candidates = as_src(real)
            if candidates and not any(allowed(lib, c) for c in candidates):
                header = os.path.relpath(candidates[0], source)
                if real != candidates[0]:
                    header += f" (as {os.path.relpath(real, os.path.realpath(build))})"
                crossings.setdefault((lib, header), what)

    hidden = []
    for lib, others in sorted(evaluated_links(build, libraries).items()):
        for other, spelling in sorted(others.items()):
            if other not in links[lib]:
                hidden.append(f"{lib} links {other} (as {spelling}) where the configuration does not see "
                              f"the link: link a library by its target's name (docs/architecture.md)")

    missing = sorted(lib for lib, n in objects.items() if n == 0)
    for lib in missing:
        print(f"{lib}: no object of it in the build's dependency log (build first)")
    for (lib, header), what in sorted(crossings.items()):
        print(f"{lib} reads {header} (for {what}): a library reads only the headers of its own "
              f"folder and of the libraries it links (docs/architecture.md)")
    for line in hidden:
        print(line)
    if missing or crossings or hidden:
        return 1
    print(f"layer fence: {sum(objects.values())} objects of {len(libraries)} libraries read; "
          f"no header crosses a layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())

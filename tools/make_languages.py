#!/usr/bin/env python3
"""Writes the installed language files assets/Languages/Talvo_<Language>.Language
from the translations in tools/languages/<Language>.txt.

Each translation file is UTF-8 with one line per text: the three-digit number,
a blank, then the text. The written file has the form the loader reads:
UTF-16LE with a byte-order mark, CR LF line ends, a header line that carries
the program version after "Talvo ", then one line per text, "NNN role=text",
where the role is the English table's hint for the translator.

Usage: tools/make_languages.py [VERSION]   (default 2.44)
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LANGUAGES = ["Spanish", "German", "French", "Dutch", "Polish", "Japanese", "Russian"]


def english_roles():
    source = (ROOT / "src/services/englishtexts.cpp").read_text(encoding="utf-8")
    roles = {}
    for m in re.finditer(r'/\*\s*(\d+)\s*\*/\s*\{"((?:[^"\\]|\\.)*)",\s*"((?:[^"\\]|\\.)*)"\}', source):
        roles[int(m.group(1))] = (m.group(2), m.group(3))
    if not roles or sorted(roles) != list(range(1, max(roles) + 1)):
        sys.exit("englishtexts.cpp: expected texts numbered from 1 without a gap")
    return roles


def read_translation(language, count):
    texts = {}
    path = ROOT / "tools/languages" / (language + ".txt")
    for n, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip():
            continue
        m = re.fullmatch(r"(\d{3}) (.+)", line)
        if not m:
            sys.exit(f"{path}:{n}: expected 'NNN text'")
        text = m.group(2).strip()
        if "=" in text or "\r" in text:
            sys.exit(f"{path}:{n}: a text cannot hold '='")
        texts[int(m.group(1))] = text
    if sorted(texts) != list(range(1, count + 1)):
        sys.exit(f"{path}: expected texts 001 to {count:03}")
    return texts


def main():
    version = sys.argv[1] if len(sys.argv) > 1 else "2.44"
    roles = english_roles()
    for language in LANGUAGES:
        count = max(roles)
        texts = read_translation(language, count)
        for k in range(1, count + 1):
            if roles[k][1].count("***") != texts[k].count("***"):
                sys.exit(f"{language} {k:03}: '***' differs from English")
        lines = [f"Language file of Talvo {version}"]
        lines += [f"{k:03} {roles[k][0]}={texts[k]}" for k in range(1, count + 1)]
        data = "\ufeff" + "".join(line + "\r\n" for line in lines)
        out = ROOT / "assets/Languages" / f"Talvo_{language}.Language"
        out.write_bytes(data.encode("utf-16-le"))
        print(f"wrote {out.relative_to(ROOT)}")


if __name__ == "__main__":
    main()

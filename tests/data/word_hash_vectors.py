#!/usr/bin/env python3
"""Known answers for the word hash in tests/launcher/test_word_dict_test.cpp,
computed from the definition rather than from the code under test: 32-bit
FNV-1 (multiply, then exclusive-or) over the bytes of the word up to its first
NUL, each byte sign-extended to 32 bits first; a word of no bytes hashes to 0.

Run it and paste the printed rows into the test when a vector changes.
"""

OFFSET = 0x811C9DC5
PRIME = 0x01000193
MASK = 0xFFFFFFFF


def word_hash(word):
    word = word.split(b"\0", 1)[0]
    if not word:
        return 0
    h = OFFSET
    for b in word:
        signed = b - 256 if b >= 0x80 else b
        h = ((h * PRIME) & MASK) ^ (signed & MASK)
    return h


VECTORS = [
    ("empty", b""),
    ("one letter", b"a"),
    ("ascii word", b"foobar"),
    ("byte 0x7f", b"\x7f"),
    ("byte 0x80", b"\x80"),
    ("byte 0xff", b"\xff"),
    ("cp932 word", "石海谷".encode("cp932")),
    ("stops at nul", b"ab\0cd"),
    ("leading nul", b"\0ab"),
]

for name, word in VECTORS:
    escaped = "".join("\\x%02x" % b for b in word)
    print('{"%s", std::string("%s", %d), 0x%08Xu},' % (name, escaped, len(word), word_hash(word)))

#!/usr/bin/env python3
"""Known-answer vectors for tests/common/crypt_test.cpp, computed without the
code under test: hashlib for MD5 and PBKDF2-HMAC-SHA1, python3-cryptography for
AES-256-CBC, and the MD5 form of OpenSSL's EVP_BytesToKey written out below.

Run it and paste the printed rows into the test when a vector changes.
"""
import hashlib

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

SALT = b"mirobelu"
ROUNDS = 2048


def bytes_to_key_md5(passphrase, salt=SALT, count=ROUNDS, key_len=32, iv_len=16):
    """EVP_BytesToKey(AES-256-CBC, MD5, salt, passphrase, count)."""
    out = b""
    block = b""
    while len(out) < key_len + iv_len:
        block = hashlib.md5(block + passphrase + salt).digest()
        for _ in range(count - 1):
            block = hashlib.md5(block).digest()
        out += block
    return out[:key_len], out[key_len:key_len + iv_len]


def variant1_key(passphrase):
    return bytes_to_key_md5(passphrase)


def variant2_key(passphrase):
    key = hashlib.pbkdf2_hmac("sha1", passphrase, SALT, ROUNDS, 32)
    return key, hashlib.md5(passphrase).digest()


def encrypt(key_iv, plaintext):
    key, iv = key_iv
    padder = padding.PKCS7(128).padder()
    data = padder.update(plaintext) + padder.finalize()
    enc = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return enc.update(data) + enc.finalize()


PASS = b"open sesame"
PASSWORD_PASS = "雪月花鳥".encode("cp932")

PLAINTEXTS = [
    ("empty", b""),
    ("15 bytes", b"fifteen bytes!!"),
    ("16 bytes", b"sixteen bytes!!!"),
]

print("// buffer forms: name, plaintext, variant 1 hex, variant 2 hex (pass phrase %r)" % PASS)
for name, plain in PLAINTEXTS:
    print('{"%s", "%s", "%s", "%s"},' % (name, plain.decode("ascii"),
                                       encrypt(variant1_key(PASS), plain).hex(),
                                       encrypt(variant2_key(PASS), plain).hex()))

print("// text form under the remembered-password pass phrase (CP932 bytes)")
for text in ["", "hunter2"]:
    print('{"%s", "%s"},' % (text, encrypt(variant1_key(PASSWORD_PASS), text.encode("latin-1")).hex().upper()))
print("// Latin-1 text encrypted as its ISO 8859-1 bytes: 'café'")
print('"%s"' % encrypt(variant1_key(PASS), "café".encode("latin-1")).hex().upper())

print("// plaintext with a zero byte in the middle, variant 1")
print('"%s"' % encrypt(variant1_key(PASS), b"abc\x00def").hex().upper())
print("// CP932 plaintext 'テスト', variant 1")
print('"%s"' % encrypt(variant1_key(PASS), "テスト".encode("cp932")).hex().upper())

print("// MD5")
print('"" -> %s' % hashlib.md5(b"").hexdigest())
print('"abc" -> %s' % hashlib.md5(b"abc").hexdigest())
pattern = bytes(i % 251 for i in range(10000))
print("10000 bytes i %% 251 -> %s" % hashlib.md5(pattern).hexdigest())

print("// a text whose ciphertext ends in a 0 digit, to read back with that digit left off")
n = 0
while True:
    text = "odd %d" % n
    hexed = encrypt(variant1_key(PASS), text.encode("ascii")).hex().upper()
    if hexed.endswith("0"):
        print('{"%s", "%s"},' % (text, hexed))
        break
    n += 1

print("// wrong pass phrase and crossed variants must fail the padding check for these rows")
for name, plain in PLAINTEXTS:
    c1 = encrypt(variant1_key(PASS), plain)
    c2 = encrypt(variant2_key(PASS), plain)
    for label, cipher, key_iv in [("v1 under a wrong pass", c1, variant1_key(b"open sesamE")),
                                  ("v1 read as v2", c1, variant2_key(PASS)),
                                  ("v2 read as v1", c2, variant1_key(PASS))]:
        key, iv = key_iv
        dec = Cipher(algorithms.AES(key), modes.CBC(iv)).decryptor()
        data = dec.update(cipher) + dec.finalize()
        unpadder = padding.PKCS7(128).unpadder()
        try:
            unpadder.update(data) + unpadder.finalize()
            print("%s %s: padding happens to be valid" % (name, label))
        except ValueError:
            print("%s %s: padding invalid" % (name, label))

"""checksum against independent implementations: SHA-1, MD5 and the HMACs against Python's
hashlib and hmac (lengths 0 to 65, 1000 and 100 MB of data from an index; keys of 0, 4, 64,
65 and 100 bytes), and the CRC-24, the Internet checksum and the table hash against plain
bit-by-bit and byte-by-byte versions written here from their definitions.
"""
import hashlib
import hmac

from check_support import Check, index_data

LENGTHS = list(range(66)) + [1000, 100003]
KEY_LENGTHS = [0, 4, 64, 65, 100]
HASH_SIZE = 1000003
BIG = 100 * 1000 * 1000


def crc24_bitwise(data):
    """The CRC-24 one bit at a time: no table."""
    if not data:
        return 0
    crc = (len(data) + data[0]) & 0xFFFFFF
    for byte in data:
        crc ^= byte << 16
        for _ in range(8):
            crc <<= 1
            if crc & 0x1000000:
                crc ^= 0x1864CFB
    return crc & 0xFFFFFF


def internet_checksum(data):
    total = sum((data[i] << 8) | data[i + 1] for i in range(0, len(data) - 1, 2))
    if len(data) % 2:
        total += data[-1]
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def upper(byte):
    if ord("a") <= byte <= ord("z") or (0xE0 <= byte <= 0xFE and byte != 0xF7):
        return byte - 0x20
    return {0x9A: 0x8A, 0x9D: 0x8D, 0x9E: 0x8E, 0xFF: 0x9F}.get(byte, byte)


def table_hash(data):
    m = 0xFFFFFFFF
    k = [upper(b) for b in data]

    def mix(a, b, c):
        for shift_a, shift_b, shift_c in ((13, 8, 13), (12, 16, 5), (3, 10, 15)):
            a = (a - b - c) & m; a ^= c >> shift_a
            b = (b - c - a) & m; b ^= (a << shift_b) & m
            c = (c - a - b) & m; c ^= b >> shift_c
        return a, b, c

    a = b = c = 0x9E3779B9
    pos = 0
    while len(k) - pos >= 12:
        words = [int.from_bytes(bytes(k[pos + i:pos + i + 4]), "little") for i in (0, 4, 8)]
        a, b, c = (a + words[0]) & m, (b + words[1]) & m, (c + words[2]) & m
        a, b, c = mix(a, b, c)
        pos += 12
    c = (c + len(k)) & m
    tail = list(reversed(k[pos:]))
    for i, u in enumerate(tail):
        if i < 4:
            a = (a + (u << (8 * i))) & m
        elif i < 8:
            b = (b + (u << (8 * (i - 4)))) & m
        else:
            c = (c + (u << (8 * (i - 7)))) & m
    return mix(a, b, c)[2]


def hexed(digest):
    return "#{" + digest.hex().upper() + "}"


def main():
    check = Check()
    data = index_data(max(LENGTHS))
    # Letters of both cases and Latin-1 bytes, so the hash's case folding is exercised.
    data = bytes((b % 26 + (65 if b & 32 else 97)) if b < 128 else b for b in data)
    check.write("data.bin", data)
    keys = [index_data(n, seed=n) for n in KEY_LENGTHS]
    for n, key in zip(KEY_LENGTHS, keys):
        check.write(f"key{n}.bin", key)
    big = index_data(1 << 20) * (BIG >> 20) + index_data(BIG % (1 << 20))
    check.write("big.bin", big)

    script = ["data: read/binary %data.bin",
              "keys: reduce [" + " ".join(f"read/binary %key{n}.bin" for n in KEY_LENGTHS) + "]",
              f"foreach n [{' '.join(map(str, LENGTHS))}] [",
              "    d: copy/part data n",
              f"    print [checksum d checksum/tcp d checksum/hash d {HASH_SIZE}",
              "           checksum/secure d checksum/method d 'md5]",
              "    foreach k keys [print [checksum/key d k checksum/key/method d k 'md5]]",
              "]",
              "big: read/binary %big.bin",
              "print [checksum/secure big checksum/method big 'md5",
              "       checksum/key big last keys checksum/key/method big last keys 'md5]"]
    lines = iter(check.run_script("\n".join(script) + "\n"))
    for n in LENGTHS:
        d = data[:n]
        got = next(lines, "").split()
        expected = [str(crc24_bitwise(d)), str(internet_checksum(d)),
                    str(table_hash(d) % HASH_SIZE),
                    hexed(hashlib.sha1(d).digest()), hexed(hashlib.md5(d).digest())]
        check.expect_equal(f"length {n}: crc24 tcp hash sha1 md5", expected, got)
        for key_length, key in zip(KEY_LENGTHS, keys):
            expected = [hexed(hmac.new(key, d, hashlib.sha1).digest()),
                        hexed(hmac.new(key, d, hashlib.md5).digest())]
            check.expect_equal(f"length {n}, key of {key_length}: hmac sha1 md5", expected,
                               next(lines, "").split())
    expected = [hexed(hashlib.sha1(big).digest()), hexed(hashlib.md5(big).digest()),
                hexed(hmac.new(keys[-1], big, hashlib.sha1).digest()),
                hexed(hmac.new(keys[-1], big, hashlib.md5).digest())]
    check.expect_equal("100 MB: sha1 md5 hmac-sha1 hmac-md5", expected, next(lines, "").split())
    check.finish()


if __name__ == "__main__":
    main()

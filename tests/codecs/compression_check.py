"""compress and decompress against Python's zlib: compress gives exactly zlib.compress(data, 6)
followed by the length (32 bits, little-endian) for inputs from empty to 1 MB; decompress
gives back every input, reads streams zlib wrote at other levels and strategies, and
answers exactly as a model built on Python's raw inflater says for every cut of a stream
and for a few hundred mutated streams: none unless the stream starts 0x78 without a preset
dictionary, inflates to its final block, and any Adler-32 after it matches.
"""
import hashlib
import random
import struct
import zlib

from check_support import Check, index_data


def inputs():
    yield b""
    yield b"a"
    yield b"x" * 300
    for n in (1, 2, 3, 63, 64, 65, 1000, 65535, 65536, 1 << 20):
        yield index_data(n)
    rng = random.Random(19)
    yield bytes(rng.getrandbits(8) for _ in range(50000))
    yield b" ".join(rng.choice([b"alpha", b"beta", b"gamma", b"delta"]) for _ in range(40000))


def other_streams(data):
    yield zlib.compress(data, 0)
    yield zlib.compress(data, 1)
    yield zlib.compress(data, 9)
    for strategy in (zlib.Z_FILTERED, zlib.Z_HUFFMAN_ONLY, zlib.Z_RLE, zlib.Z_FIXED):
        c = zlib.compressobj(6, zlib.DEFLATED, 15, 8, strategy)
        yield c.compress(data) + c.flush()


def model(stream):
    """What decompress must answer: the bytes, or None."""
    if len(stream) < 2 or stream[0] != 0x78 or stream[1] & 0x20:
        return None
    inflater = zlib.decompressobj(-15)
    try:
        out = inflater.decompress(stream[2:])
    except zlib.error:
        return None
    if not inflater.eof:
        return None
    trailer = inflater.unused_data
    if len(trailer) >= 4 and trailer[:4] != struct.pack(">I", zlib.adler32(out)):
        return None
    return out


def answer(data):
    return "none" if data is None else "#{" + hashlib.sha1(data).hexdigest().upper() + "}"


def main():
    check = Check()
    rng = random.Random(1919)
    sources = list(inputs())
    streams = []
    for data in sources[:8]:
        streams.extend(other_streams(data))
    sample = zlib.compress(b"The quick brown fox jumps over the lazy dog" * 3, 6)
    streams.extend(sample[:n] for n in range(len(sample) + 1))
    for _ in range(300):
        mutated = bytearray(sample + struct.pack("<I", 129))
        for _ in range(rng.randint(1, 3)):
            mutated[rng.randrange(1, len(mutated))] ^= 1 << rng.randrange(8)
        streams.append(bytes(mutated))
    streams.append(bytes([0x78, 0xBB]) + sample[2:])

    for i, data in enumerate(sources):
        check.write(f"in{i}.bin", data)
    for i, data in enumerate(streams):
        check.write(f"z{i}.bin", data)
    script = [f"repeat i {len(sources)} [",
              "    d: read/binary join %in reduce [i - 1 %.bin]",
              "    c: compress d",
              "    print [mold checksum/secure c mold checksum/secure decompress c]",
              "]",
              f"repeat i {len(streams)} [",
              "    r: decompress read/binary join %z reduce [i - 1 %.bin]",
              "    print either r [mold checksum/secure r] ['none]",
              "]"]
    lines = iter(check.run_script("\n".join(script) + "\n"))
    for data in sources:
        expected = zlib.compress(data, 6) + struct.pack("<I", len(data))
        check.expect_equal(f"compress and decompress of {len(data)} bytes",
                           [answer(expected), answer(data)], next(lines, "").split())
    for i, stream in enumerate(streams):
        check.expect_equal(f"decompress of stream {i} ({stream[:12].hex()}...)",
                           answer(model(stream)), next(lines, ""))
    check.finish()


if __name__ == "__main__":
    main()

"""Hostile picture files: each is loaded by its own daxel-view run, which must answer with
no image (or, for the inflation bomb, the image size named) in under half a second of
processor time and under 200 MB resident.

The files: texts starting GIF8 and BM; a BMP whose height is -2^31; tiny BMP, PSD, TGA,
GIF and JPEG headers declaring 16000 x 16000 pixels or more; a 1x1 PNG whose data chunk
declares a gigabyte; a 1x1 PNG whose data inflates to 64 MB; a 100 KB progressive JPEG of
4000 x 4000 pixels and ten thousand empty scans (each one a pass over every block); a
9 KB run-length TGA declaring 11000 x 12000 pixels, within the pixel budget but far beyond
what its bytes can hold.
"""
import os
import resource
import struct
import subprocess
import zlib

from check_support import Check

CPU_SECONDS = 0.5
# A loader that regressed is stopped here rather than left to run for minutes.
CPU_SECONDS_LIMIT = 5
RESIDENT_KB = 200 * 1024


def png_chunk(kind, data, length=None):
    size = len(data) if length is None else length
    return struct.pack(">I", size) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_1x1(*chunks):
    header = png_chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0))
    return b"\x89PNG\r\n\x1a\n" + header + b"".join(chunks)


def jpeg_segment(marker, payload):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(payload) + 2) + payload


def jpeg_of_empty_scans(side, scans):
    """A grey progressive JPEG whose scans carry no data: one for the DC coefficients,
    then `scans` for the others."""
    one_code = bytes([1] + [0] * 15) + b"\x00"  # a Huffman table of one 1-bit code
    return (b"\xff\xd8" + jpeg_segment(0xDB, b"\x00" + bytes([1] * 64)) +
            jpeg_segment(0xC2, struct.pack(">BHHB", 8, side, side, 1) + b"\x01\x11\x00") +
            jpeg_segment(0xC4, b"\x00" + one_code + b"\x10" + one_code) +
            jpeg_segment(0xDA, b"\x01\x01\x00\x00\x00\x00") +
            jpeg_segment(0xDA, b"\x01\x01\x00\x01\x3f\x00") * scans + b"\xff\xd9")


def hostile_files():
    side = 16000
    yield "gif8.txt", b"GIF8 is what this text starts with, and more words follow", None
    yield "bm.txt", b"BM is a text that starts with two capitals and goes on", None
    yield "tall.bmp", b"BM" + bytes(16) + struct.pack("<ii", 1, -2**31) + bytes(8), None
    yield "huge.bmp", (b"BM" + struct.pack("<IHHI", 54, 0, 0, 54) +
                       struct.pack("<iiiHHIIiiII", 40, side, side, 1, 24, 0, 0, 0, 0, 0, 0)), None
    yield "huge.psd", (b"8BPS" + struct.pack(">H", 1) + bytes(6) +
                       struct.pack(">HIIHH", 3, side, side, 8, 3) + bytes(14)), None
    yield "huge.tga", struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, side, side, 24, 0), None
    yield "huge.gif", b"GIF89a" + struct.pack("<HHBBB", 65535, 65535, 0, 0, 0) + b",", None
    yield "huge.jpg", (b"\xff\xd8\xff\xc0\x00\x11\x08" + struct.pack(">HH", 65535, 65535) +
                       b"\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01" + bytes(16)), None
    yield "scans.jpg", jpeg_of_empty_scans(4000, 10000), None
    yield "runs.tga", (struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, 11000, 12000, 32, 8) +
                       bytes(9000)), None
    yield "gigabyte-chunk.png", png_1x1(struct.pack(">I", 1 << 30) + b"IDAT" + bytes(64)), None
    # Made a megabyte at a time: the parent's memory would count in the child's peak.
    compressor = zlib.compressobj(9)
    megabyte = bytes(1 << 20)
    bomb = b"".join(compressor.compress(megabyte) for _ in range(64)) + compressor.flush()
    yield "bomb.png", png_1x1(png_chunk(b"IDAT", bomb), png_chunk(b"IEND", b"")), "1x1"


def main():
    check = Check()
    for name, data, image_size in hostile_files():
        check.write(name, data)
        text = f"i: attempt [load %{name}]\nprint either image? i [i/size] ['no-image]\n"
        script = check.write(name + ".dx", text.encode())
        process = subprocess.Popen(
            [check.daxel, script], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            cwd=check.folder, preexec_fn=lambda: resource.setrlimit(
                resource.RLIMIT_CPU, (CPU_SECONDS_LIMIT, CPU_SECONDS_LIMIT)))
        _, _, usage = os.wait4(process.pid, 0)
        lines = process.stdout.read().decode("latin-1").split("\n")
        answer = lines[1] if len(lines) > 1 else "(nothing)"
        check.expect_equal(f"{name} answer", image_size or "no-image", answer)
        seconds = usage.ru_utime + usage.ru_stime
        if "-v" in os.sys.argv:
            print(f"{name}: {seconds:.3f} s, {usage.ru_maxrss} KB")
        if seconds >= CPU_SECONDS or usage.ru_maxrss >= RESIDENT_KB:
            check.expect_equal(f"{name} cost", f"< {CPU_SECONDS} s, < {RESIDENT_KB} KB",
                               f"{seconds:.2f} s, {usage.ru_maxrss} KB")
    check.finish()


if __name__ == "__main__":
    main()

"""Writes seed files for the codec fuzz targets into a folder: small pictures of every
format the loader reads (PIL and plain bytes) for image-load-fuzz, zlib streams of several
levels and strategies for decompress-fuzz. With --jpeg, JPEGs alone, in every variant PIL
writes (a corpus that keeps the fuzzer on the JPEG decoder).

    python3 tests/fuzz/codec_seeds.py TARGET FOLDER [--jpeg]
"""
import io
import os
import sys
import zlib

from PIL import Image


def pictures():
    rgba = Image.new("RGBA", (9, 7))
    rgba.putdata([((x * 29) & 255, (y * 37) & 255, (x * y) & 255, (0, 128, 255)[(x + y) % 3])
                  for y in range(7) for x in range(9)])
    rgb = rgba.convert("RGB")
    variants = [
        (rgba, "PNG", {}), (rgb, "PNG", {}), (rgb.convert("L"), "PNG", {}),
        (rgb.quantize(colors=8), "PNG", {"transparency": 2}), (rgb.convert("1"), "PNG", {}),
        (rgb, "BMP", {}), (rgb.quantize(colors=8), "BMP", {}), (rgba, "GIF", {}),
        (rgb, "TGA", {}), (rgba, "TGA", {"compression": "tga_rle"}), (rgb, "JPEG", {}),
        (rgb, "JPEG", {"progressive": True}), (rgb.convert("L"), "JPEG", {}),
    ]
    for n, (im, fmt, options) in enumerate(variants):
        out = io.BytesIO()
        im.save(out, fmt, **options)
        yield f"seed-{n}.{fmt.lower()}", out.getvalue()


def jpegs():
    rgba = Image.new("RGBA", (21, 13))
    rgba.putdata([((x * 29) & 255, (y * 37) & 255, (x * y) & 255, 255)
                  for y in range(13) for x in range(21)])
    rgb = rgba.convert("RGB")
    variants = [
        (rgb, {}), (rgb, {"progressive": True}), (rgb.convert("L"), {}),
        (rgb.convert("L"), {"progressive": True}), (rgb, {"subsampling": 0}),
        (rgb, {"subsampling": 1, "quality": 30}), (rgb, {"optimize": True}),
        (rgb.convert("CMYK"), {}),
        (rgb.resize((1, 1)), {}), (rgb.resize((200, 3)), {"progressive": True}),
    ]
    for n, (im, options) in enumerate(variants):
        out = io.BytesIO()
        im.save(out, "JPEG", **options)
        yield f"seed-{n}.jpeg", out.getvalue()


def streams():
    data = b"seed text for the inflater, with repeats: abcabcabcabc 0123456789" * 4
    for level in (0, 1, 6, 9):
        yield f"seed-level-{level}", zlib.compress(data, level) + len(data).to_bytes(4, "little")
    for strategy in (zlib.Z_HUFFMAN_ONLY, zlib.Z_RLE, zlib.Z_FIXED):
        c = zlib.compressobj(6, zlib.DEFLATED, 15, 8, strategy)
        yield f"seed-strategy-{strategy}", c.compress(data) + c.flush()


def main():
    target, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    if "--jpeg" in sys.argv:
        seeds = jpegs()
    else:
        seeds = pictures() if target == "image-load-fuzz" else streams()
    for name, data in seeds:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

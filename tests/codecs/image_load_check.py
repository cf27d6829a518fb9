"""Loaded pixels against PIL's: PNG of every colour type (palette and RGB with tRNS,
grey, grey with alpha, 1-bit, 4-bit palette, 16-bit RGBA and grey, interlaced), BMP
(bottom-up, top-down, palette), GIF, TGA (plain and run-length) equal exactly; JPEG
(baseline, progressive, grey, and one cut short, whose missing part PIL fills as the
loader does when told to keep truncated pictures) equal exactly too, since both decode
with libjpeg-turbo at its defaults; a CMYK JPEG, which the loader leaves to its second
decoder, within 3 a channel. PIL's pixels are put into the image! convention
(transparency = 255 - alpha, fully transparent pixels black) for comparison.
"""
import io
import struct
import subprocess

from PIL import Image, ImageFile

from check_support import Check

WIDTH, HEIGHT = 37, 23


def pattern():
    """An RGBA picture with colour changing in both directions and every kind of alpha."""
    im = Image.new("RGBA", (WIDTH, HEIGHT))
    for y in range(HEIGHT):
        for x in range(WIDTH):
            alpha = (0, 255, 128, 1, 254)[(x + 3 * y) % 5]
            im.putpixel((x, y), ((x * 7 + y) & 255, (y * 11) & 255, (x * y) & 255, alpha))
    return im


def saved(im, fmt, **options):
    out = io.BytesIO()
    im.save(out, fmt, **options)
    return out.getvalue()


def top_down(bmp):
    """The same BMP stored top-down: negative height, rows in the other order."""
    offset, = struct.unpack_from("<I", bmp, 10)
    width, height = struct.unpack_from("<ii", bmp, 18)
    bits, = struct.unpack_from("<H", bmp, 28)
    stride = ((width * bits + 31) // 32) * 4
    rows = [bmp[offset + r * stride: offset + (r + 1) * stride] for r in range(height)]
    return bmp[:22] + struct.pack("<i", -height) + bmp[26:offset] + b"".join(reversed(rows))


def convention(rgba_pixels):
    out = []
    for r, g, b, a in rgba_pixels:
        out.append((0, 0, 0, 255) if a == 0 else (r, g, b, 255 - a))
    return out


def expected_pixels(data, name):
    im = Image.open(io.BytesIO(data))
    if im.mode in ("I;16", "I;16B", "I"):
        # PIL keeps 16-bit grey as integers; the loader keeps each sample's high byte.
        grey = [v >> 8 for v in im.getdata()]
        return im.size, [(g, g, g, 0) for g in grey]
    return im.size, convention(im.convert("RGBA").getdata())


def imagemagick(data, *options):
    return subprocess.run(["/usr/bin/convert", "png:-", *options, "png:-"], input=data,
                          capture_output=True, check=True).stdout


def fixtures():
    rgba = pattern()
    rgb = rgba.convert("RGB")
    png = saved(rgba, "PNG")
    palette = rgb.quantize(colors=60)
    bmp = saved(rgb, "BMP")
    yield "rgba.png", png, 0
    yield "rgb.png", saved(rgb, "PNG"), 0
    yield "palette-trns.png", saved(palette, "PNG", transparency=3), 0
    yield "palette-4bit.png", saved(rgb.quantize(colors=16), "PNG", bits=4), 0
    yield "rgb-trns.png", saved(rgb, "PNG", transparency=rgb.getpixel((5, 5))), 0
    yield "grey.png", saved(rgb.convert("L"), "PNG"), 0
    yield "grey-alpha.png", saved(rgba.convert("LA"), "PNG"), 0
    yield "one-bit.png", saved(rgb.convert("1"), "PNG"), 0
    yield "rgba16.png", imagemagick(png, "-depth", "16"), 0
    grey16 = Image.new("I;16", (WIDTH, HEIGHT))
    grey16.putdata([(x * 1777 + y * 313) & 0xFFFF for y in range(HEIGHT) for x in range(WIDTH)])
    yield "grey16.png", saved(grey16, "PNG"), 0
    yield "interlaced.png", imagemagick(png, "-interlace", "PNG"), 0
    yield "bottom-up.bmp", bmp, 0
    yield "top-down.bmp", top_down(bmp), 0
    yield "palette.bmp", saved(palette.convert("RGB").quantize(colors=60), "BMP"), 0
    yield "frame.gif", saved(palette, "GIF", transparency=3), 0
    yield "rgb.tga", saved(rgb, "TGA"), 0
    yield "rgba.tga", saved(rgba, "TGA"), 0
    yield "rle.tga", saved(rgba, "TGA", compression="tga_rle"), 0
    baseline = saved(rgb, "JPEG", quality=90)
    yield "baseline.jpg", baseline, 0
    yield "progressive.jpg", saved(rgb, "JPEG", quality=90, progressive=True), 0
    yield "grey.jpg", saved(rgb.convert("L"), "JPEG", quality=90), 0
    yield "cut.jpg", baseline[:len(baseline) * 2 // 3], 0
    yield "cmyk.jpg", saved(rgb.convert("CMYK"), "JPEG", quality=95), 3


def main():
    ImageFile.LOAD_TRUNCATED_IMAGES = True
    check = Check()
    cases = list(fixtures())
    script = ["daxel []"]
    for name, data, _ in cases:
        check.write(name, data)
        script.append(f"i: load %{name} out: copy []\n"
                      "repeat n length? i [append out pick i n] print [i/size out]")
    lines = check.run_script("\n".join(script) + "\n")
    for (name, data, tolerance), line in zip(cases, lines):
        size, pixels = expected_pixels(data, name)
        words = line.split()
        got_size = tuple(int(n) for n in words[0].split("x"))
        got = [tuple(int(n) for n in w.split(".")) for w in words[1:]]
        check.expect_equal(f"{name} size", size, got_size)
        if len(got) != len(pixels):
            check.expect_equal(f"{name} pixel count", len(pixels), len(got))
            continue
        worst = max(abs(a - b) for p, q in zip(pixels, got) for a, b in zip(p, q))
        if worst > tolerance:
            first = next(i for i, (p, q) in enumerate(zip(pixels, got))
                         if max(abs(a - b) for a, b in zip(p, q)) > tolerance)
            check.expect_equal(f"{name} pixel {first + 1} (largest difference {worst})",
                               pixels[first], got[first])
    check.expect_equal("cases run", len(cases), len(lines))
    check.finish()


if __name__ == "__main__":
    main()

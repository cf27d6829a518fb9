"""Saved PNGs against independent readers: pngcheck finds no fault, PIL reads the pixels
the image! holds (alpha = 255 - transparency), ImageMagick's `compare -metric AE` counts no
differing pixel against a PNG PIL wrote of the same pixels, and loading the file back gives
the same image (fully transparent pixels black). Sizes 1x1, a wide row, a tall column and
an odd rectangle with every kind of transparency.
"""
import subprocess

from PIL import Image

from check_support import Check

SIZES = [(1, 1), (301, 1), (1, 77), (53, 31)]


def pixel(n):
    transparency = (0, 255, 127, 1, 254)[n % 5]
    return ((n * 37) & 255, (n * 11 + 5) & 255, (n >> 3) & 255, transparency)


def main():
    check = Check()
    script = ["daxel []"]
    for width, height in SIZES:
        tuples = " ".join("%d.%d.%d.%d" % pixel(n) for n in range(width * height))
        name = f"saved-{width}x{height}.png"
        script.append(f"i: make image! {width}x{height}\n"
                      f"n: 0 foreach t [{tuples}] [poke i n: n + 1 t]\n"
                      f"save %{name} i\n"
                      f"j: load %{name}\n"
                      "same: true repeat n length? i [\n"
                      "    p: pick i n q: pick j n\n"
                      "    if p/4 = 255 [p: 0.0.0.255]\n"
                      "    if p <> q [same: false]\n"
                      "]\n"
                      "print same")
    lines = check.run_script("\n".join(script) + "\n")
    for (width, height), line in zip(SIZES, lines):
        name = f"saved-{width}x{height}.png"
        check.expect_equal(f"{name} loaded back", "true", line)
        pngcheck = subprocess.run(["pngcheck", check.path(name)], capture_output=True, text=True)
        check.expect_equal(f"{name} pngcheck", 0, pngcheck.returncode)
        if pngcheck.returncode:
            print(pngcheck.stdout)
        im = Image.open(check.path(name))
        check.expect_equal(f"{name} PIL size and mode", ((width, height), "RGBA"),
                           (im.size, im.mode))
        expected = [(r, g, b, 255 - t) for r, g, b, t in (pixel(n) for n in range(width * height))]
        check.expect_equal(f"{name} PIL pixels", expected, list(im.getdata()))
        reference = check.path(f"reference-{width}x{height}.png")
        ref = Image.new("RGBA", (width, height))
        ref.putdata(expected)
        ref.save(reference)
        compare = subprocess.run(["/usr/bin/compare", "-metric", "AE", check.path(name), reference,
                                  "null:"], capture_output=True, text=True)
        check.expect_equal(f"{name} ImageMagick differing pixels", "0", compare.stderr.strip())
    check.expect_equal("cases run", len(SIZES), len(lines))
    check.finish()


if __name__ == "__main__":
    main()

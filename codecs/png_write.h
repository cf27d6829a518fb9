// Writing an image! as a PNG file: 8-bit RGBA, no filtering, no interlace, one IDAT chunk
// holding one zlib stream at level 6.
#pragma once

#include "core/value.h"

// Writes `image` to the file at the local `path`. True only when every byte reached the
// file: a regular file (or a name not yet taken) is written beside itself under a
// temporary name and renamed into place, so a failed write leaves the old file as it was;
// anything else (a device, a pipe, a symbolic link) is written in place. False for an
// image without pixels, too large an image, a full disk or a folder that cannot be
// written.
bool png_write_image(const char* path, const Image* image);

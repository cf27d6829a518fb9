// The FTP client behind read, write and dir? of ftp:// URLs: passive mode only, one
// control connection per operation, logged in with the URL's credentials or anonymously.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/value.h"

// read of an ftp:// URL: the file as a string! (a binary! with `binary`), or a folder's
// entries as a block! of file! values (folders with a trailing "/"); none on any failure.
Value ftp_read(std::string_view url, bool binary);
// write (`append`: write/append) of bytes to an ftp:// URL: the URL text as a string!, or
// none on any failure.
Value ftp_write(std::string_view url, const uint8_t* bytes, size_t length, bool append);
// dir? of an ftp:// URL: true when the server can change into the path (an empty path and
// "/" are folders without asking).
bool ftp_is_dir(std::string_view url);

// read, write and dir? on url! values: the URL's scheme picks the network client.
//
// No URL operation raises an error or prints anything: a URL that cannot be served gives
// none (false for dir?).
#pragma once

#include "core/value.h"

// read of a URL: a string!, with `binary` a binary!, with `lines` a block! of lines; none.
Value url_read(const Value& url, bool binary, bool lines);
// write of `value` to a URL (appending with `append`): the URL, or none.
Value url_write(const Value& url, const Value& value, bool append);
// dir? of a URL: true only for a folder on an FTP server.
bool url_is_folder(const Value& url);

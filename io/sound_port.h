// What `insert` and `close` do on a sound port (an object whose __port field is true and
// which is no mail port); the port natives call these for such a port.
#pragma once

#include "core/value.h"

// insert on a sound port: WAV bytes (from the index) or a sound object. Sets the port's
// `state` to the play time in milliseconds (0 when it cannot be worked out) and its `data`
// to the sound's data, and starts playing a non-empty binary, replacing any sound that
// plays. Other values are ignored. Returns the port.
Value sound_port_insert(const Value& port, const Value& value);
// close on a sound port: stops the sound and sets `state` to none; none.
Value sound_port_close(const Value& port);

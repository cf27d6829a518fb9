// Ports: the objects `open` makes and the natives that treat them specially.
//
// A port is an ordinary object! marked by hidden fields: `__port` true on every port,
// `__smtp` true on a mail port. `open` makes a mail port from a spec block with an smtp or
// esmtp scheme, a sound port from a sound:// URL, and an inert object from anything else.
// `insert`, `close` and `wait` look at the markers; every other native sees an object.
#pragma once

#include <initializer_list>

#include "core/context.h"
#include "core/value.h"

// open spec /new /read /write /seek /binary: a port object; the refinements are ignored.
void native_open(Value& result, Value* args, int count);
// close port: ends a mail port's connection or a sound port's playback; none.
void native_close(Value& result, Value* args, int count);
// insert series value ...: a message to a mail port, a sound to a sound port (answering the
// port), or the series insert for everything else.
void native_insert_port_or_series(Value& result, Value* args, int count);
// wait value: runs the event loop for a port's play time, a number of seconds or a time,
// once for none, until the windows close for []; none.
void native_wait(Value& result, Value* args, int count);

// True when the object's field `name` holds the logic! true (the port markers).
bool object_flag_set(const Value& object, const char* name);

// The spec element that follows the first set-word spelled `name` (ignoring case) from the
// block's index, taken unevaluated; null when there is none.
const Value* spec_block_entry(const Value& block, const char* name);

// A field of the global `system` object reached through `names` in turn (for example
// {"schemes", "esmtp", "user"}); null when an object or a field on the way is missing.
const Value* system_field(std::initializer_list<const char*> names);

// The date and time natives: `now` reads the host clock in local time or UTC.
#pragma once

#include "core/value.h"

// now /year /month /day /time /zone /date /weekday /yearday /precise /utc: the current
// local date and time with its zone, or the one part a refinement asks for.
void native_now(Value& result, Value* args, int count);

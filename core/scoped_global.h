// Setting a global for the length of a scope: the interpreter keeps a few pieces of state
// in globals (the current context, the native being run, the open collection), and each
// change to one must be undone however the scope ends, also when an error unwinds it.
#pragma once

// Sets `global` to `value` and puts the old value back when the scope ends.
template <typename T>
class ScopedGlobal {
public:
    ScopedGlobal(T& global, const T& value) : global_(global), saved_(global) { global = value; }
    ~ScopedGlobal() { global_ = saved_; }
    ScopedGlobal(const ScopedGlobal&) = delete;
    ScopedGlobal& operator=(const ScopedGlobal&) = delete;

private:
    T& global_;
    T saved_;
};

#!/usr/bin/env python3
"""Checks the interpreter's routines and structs against Python's ctypes.

Usage: ctypes_reference.py DAXEL_VIEW PEER_LIBRARY

ctypes calls the same functions of the peer library with the same values, and lays out the
same packed structs (_pack_ = 1); the interpreter runs a script doing the same and prints
one molded value a line. Every line must equal what ctypes' values mold to.
"""
import ctypes
import subprocess
import sys

daxel, library_path = sys.argv[1], sys.argv[2]
peer = ctypes.CDLL(library_path)

script = ['lib: load/library %' + library_path]
expected = []
checked = []  # the expression of each check


def mold(value):
    """The interpreter's molded text of a ctypes value."""
    if value is None:
        return "none"
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, bytes):
        if len(value) == 1:
            return '#"' + value.decode("latin-1") + '"'
        return '"' + value.decode("latin-1") + '"'
    if isinstance(value, float):
        return repr(value)
    if isinstance(value, tuple):
        return "%dx%d" % value
    return str(value)


def check(daxel_expression, value):
    script.append("print mold " + daxel_expression)
    checked.append(daxel_expression)
    expected.append(mold(value))


def routine(name, daxel_spec, argtypes, restype):
    function = getattr(peer, name)
    function.argtypes = argtypes
    function.restype = restype
    script.append("%s: make routine! [%s] lib %s" % (name, daxel_spec, '"' + name + '"'))
    return function


# ---- Every argument and return kind -------------------------------------------------------
add_ints = routine("add_ints", "a [int] b [integer!] return: [int]",
                   [ctypes.c_int32, ctypes.c_int32], ctypes.c_int32)
for a, b in [(2, 3), (-7, 4), (2147483647, 1), (5000000000, 0)]:
    # An integer! passes its low 32 bits, as ctypes does with a c_int32.
    check("add_ints %d %d" % (a, b), add_ints(a, b))
check("add_ints 7.9 -2.9", add_ints(7, -2))  # decimals are truncated toward zero

sixteen = routine("sum_sixteen", " ".join("a%d [int]" % i for i in range(16)) + " return: [int]",
                  [ctypes.c_int32] * 16, ctypes.c_int32)
check("sum_sixteen " + " ".join(str(i * 3 - 5) for i in range(16)),
      sixteen(*[i * 3 - 5 for i in range(16)]))

next_char = routine("next_char", "c [char] return: [char]", [ctypes.c_ubyte], ctypes.c_char)
check('next_char #"a"', next_char(ord("a")))
check("next_char 65", next_char(65))

logic_not = routine("logic_not", "flag [logic] return: [logic]", [ctypes.c_int32], ctypes.c_int32)
check("logic_not true", bool(logic_not(1)))
check("logic_not false", bool(logic_not(0)))

length = routine("string_length", "text [string!] return: [int]", [ctypes.c_char_p], ctypes.c_int32)
check('string_length "hello"', length(b"hello"))
check('string_length next next "hello"', length(b"llo"))
check("string_length none", length(b""))
check("string_length 12345", length(b"12345"))  # other values pass their formed text
check("string_length %dir/file.txt", length(b"dir/file.txt"))

echo = routine("string_echo", "text [c-string] return: [string!]", [ctypes.c_char_p], ctypes.c_char_p)
check('string_echo "round trip"', echo(b"round trip"))
string_null = routine("string_null", "return: [string]", [], ctypes.c_char_p)
check("string_null", string_null())

scale = routine("scale", "x [decimal!] factor [double] return: [decimal!]",
                [ctypes.c_double, ctypes.c_double], ctypes.c_double)
check("scale 1.5 2.25", scale(1.5, 2.25))
check("scale 3 0.5", scale(3.0, 0.5))
half = routine("half_of", "n [int] return: [double]", [ctypes.c_int32], ctypes.c_double)
check("half_of 7", half(7))

mixed = routine("mixed", "c [char] d [decimal] i [int] s [string] return: [int]",
                [ctypes.c_ubyte, ctypes.c_double, ctypes.c_int32, ctypes.c_char_p], ctypes.c_int32)
check('mixed #"A" 2.5 100 "four"', mixed(65, 2.5, 100, b"four"))

# ---- Packed structs -----------------------------------------------------------------------


class Sample(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("tag", ctypes.c_char), ("number", ctypes.c_int32), ("ratio", ctypes.c_double),
                ("flag", ctypes.c_int32), ("x", ctypes.c_int32), ("y", ctypes.c_int32)]


SAMPLE_SPEC = "[tag [char] number [int] ratio [decimal] flag [logic] pos [pair]]"
script.append("sample-spec: " + SAMPLE_SPEC)


def sample_fields(s):
    return [s.tag, s.number, s.ratio, bool(s.flag), (s.x, s.y)]


def check_sample(daxel_struct, sample):
    for field, value in zip(["tag", "number", "ratio", "flag", "pos"], sample_fields(sample)):
        check(daxel_struct + "/" + field, value)


size = routine("sample_size", "return: [int]", [], ctypes.c_int32)
check("sample_size", ctypes.sizeof(Sample))

# The same bytes, read through the interpreter's layout, give ctypes' values.
made = Sample(b"q", -7, 1.25, 1, 3, -4)
script.append("s: make struct! sample-spec #{%s}" % bytes(made).hex().upper())
check_sample("s", made)

describe = routine("sample_describe", "s [struct!] return: [string]",
                   [ctypes.POINTER(Sample)], ctypes.c_char_p)
check("sample_describe s", describe(ctypes.byref(made)))

# Written field by field and changed in place by C.
double_it = routine("sample_double_in_place", "s [struct!]", [ctypes.POINTER(Sample)], None)
built = Sample(b"z", 21, 0.375, 0, -5, 6)
script.append('t: make struct! sample-spec reduce [#"z" 21 0.375 false -5x6]')
check("sample_describe t", describe(ctypes.byref(built)))
double_it(ctypes.byref(built))
script.append("sample_double_in_place t")
check_sample("t", built)

# A struct returned by address is copied into the routine's result struct.
sample_make = routine("sample_make", "n [int] return: [struct! " + SAMPLE_SPEC + "]",
                      [ctypes.c_int32], ctypes.POINTER(Sample))
first = sample_make(9).contents
first_values = sample_fields(first)
script.append("r1: sample_make 9")
check_sample("r1", first)
second = sample_make(12).contents
script.append("r2: sample_make 12")
check_sample("r2", second)
check("same? r1 r2", True)  # one result struct, every call

# A struct laid out inline in another: the outer layout shifts by its whole size.


class Inner(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("p", ctypes.c_int32), ("q", ctypes.c_int32)]


class Outer(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("a", ctypes.c_char), ("inner", Inner), ("b", ctypes.c_int32)]


outer = Outer(b"o", Inner(11, 22), 33)
script.append("o: make struct! [a [char] inner [struct! [p [int] q [int]]] b [int]] #{%s}"
              % bytes(outer).hex().upper())
check("o/a", outer.a)
check("o/inner", outer.inner.p)
check("o/b", outer.b)

# Pointers: strings and structs by 64-bit address, followed by C.


class Node(ctypes.Structure):
    _pack_ = 1


Node._fields_ = [("value", ctypes.c_int32), ("name", ctypes.c_char_p),
                 ("next", ctypes.POINTER(Node))]
third = Node(3, b"third", None)
second_node = Node(20, b"second", ctypes.pointer(third))
first_node = Node(100, b"first", ctypes.pointer(second_node))
script.append("node-spec: [value [int] name [string] next [struct!]]")
script.append('n3: make struct! node-spec [3 "third" none]')
script.append('n2: make struct! node-spec reduce [20 "second" n3]')
script.append('n1: make struct! node-spec reduce [100 "first" n2]')
chain_sum = routine("node_chain_sum", "n [struct!] return: [int]", [ctypes.POINTER(Node)], ctypes.c_int32)
names = routine("node_names", "n [struct!] return: [string]", [ctypes.POINTER(Node)], ctypes.c_char_p)
check("node_chain_sum n1", chain_sum(ctypes.byref(first_node)))
check("node_names n1", names(ctypes.byref(first_node)))
check("same? n1/next n2", True)
check("n1/next/next/name", third.name)
check("n3/next", None)

same = routine("same_address", "a [struct!] b [struct!] return: [logic]",
               [ctypes.c_void_p, ctypes.c_void_p], ctypes.c_int32)
check("same_address n1 n1", bool(same(ctypes.byref(first_node), ctypes.byref(first_node))))
check("same_address n1 n2", bool(same(ctypes.byref(first_node), ctypes.byref(second_node))))

run = subprocess.run([daxel, "--do", "\n".join(script)], capture_output=True, timeout=30)
lines = run.stdout.decode("latin-1").split("\n")[1:]  # after the banner
if lines and lines[-1] == "":
    lines.pop()
failures = 0
for i, want in enumerate(expected):
    got = lines[i] if i < len(lines) else "(no line)"
    if got != want:
        print("check %d, %s\n  ctypes: %s\n  daxel:  %s" % (i + 1, checked[i], want, got))
        failures += 1
if len(lines) != len(expected) or run.stderr or run.returncode != 0:
    print("daxel printed %d lines for %d checks, status %d, stderr: %s"
          % (len(lines), len(expected), run.returncode, run.stderr.decode("latin-1")))
    failures += 1
print("%d passed, %d failed" % (len(expected) - failures, failures))
sys.exit(1 if failures else 0)

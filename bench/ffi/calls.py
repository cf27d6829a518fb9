# One million calls of a C function that adds 1 to its argument, through ctypes.
import ctypes
import os

increment = ctypes.CDLL(os.environ["DX_FFI_LIBRARY"]).increment
increment.argtypes = [ctypes.c_int32]
increment.restype = ctypes.c_int32
n = 0
for _ in range(1000000):
    n = increment(n)
print(n)

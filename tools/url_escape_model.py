#!/usr/bin/env python3
"""Reference for String::GetURLEncode: prints the encoding of the bytes 1..255 as C++ literal rows."""
RESERVED = set(b' "#$%&+,/:;<=>?@[\\]^`{|}~')
def literal(b: int) -> str:  # one byte as it stands in a C++ literal (octal escapes never swallow digits)
    return chr(b) if 32 <= b < 127 and b not in b'"\\' else "\\%03o" % b
def encode(data: bytes) -> str:
    return "".join(("%%%.2x" % b) if b in RESERVED else literal(b) for b in data)
if __name__ == "__main__":
    for first in range(1, 256, 16):
        print('    "' + encode(bytes(range(first, min(first + 16, 256)))) + '"')

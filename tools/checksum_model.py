#!/usr/bin/env python3
"""Reference for IOBuffer::Hash, GetCRC and GetLongCRC, written from their rules.

Hash: h = 5381, then h = h * 33 + byte (sign-extended), wrapping at 64 bits.
GetCRC / GetLongCRC: crc = 0; per byte crc ^= byte sign-extended to the width,
then 8 times: remember the low bit, shift right arithmetically (the sign bit is
copied), XOR the constant when the remembered bit was 1. No inversions.

Run without arguments to print the values the tests use; with arguments, each
one is taken as hex bytes ("61 62 63") and its three checksums are printed.
"""
import sys

CRC32_POLY = 0x82F63B78
CRC64_POLY = 0x82F63B7887B36F28


def signed_byte(b: int) -> int:
    return b - 256 if b >= 128 else b


def hash64(data: bytes) -> int:
    h = 5381
    for b in data:
        h = (h * 33 + signed_byte(b)) % (1 << 64)
    return h


def crc(data: bytes, bits: int, poly: int) -> int:
    mask = (1 << bits) - 1
    top = 1 << (bits - 1)
    value = 0
    for b in data:
        value ^= signed_byte(b) & mask  # sign extension to the width
        for _ in range(8):
            low = value & 1
            value = (value >> 1) | (value & top)  # arithmetic shift
            if low:
                value ^= poly
    return value & mask


def get_crc(data: bytes) -> int:
    return crc(data, 32, CRC32_POLY)


def get_long_crc(data: bytes) -> int:
    return crc(data, 64, CRC64_POLY)


CASES = [
    ("empty", b""),
    ("abc", b"abc"),
    ("01", b"\x01"),
    ("ff", b"\xff"),
    ("80", b"\x80"),
    ("0..255", bytes(range(256))),
    ("123456789", b"123456789"),
]

if __name__ == "__main__":
    if len(sys.argv) > 1:
        for arg in sys.argv[1:]:
            data = bytes.fromhex(arg)
            print(f"{arg}: Hash {hash64(data)} GetCRC 0x{get_crc(data):08X} GetLongCRC 0x{get_long_crc(data):016X}")
        sys.exit(0)
    for name, data in CASES:
        print(f"{name:10} Hash 0x{hash64(data):016X} GetCRC 0x{get_crc(data):08X} GetLongCRC 0x{get_long_crc(data):016X}")
    assert hash64(b"\xff") == 177572
    assert get_crc(b"abc") == 0xCC3282CD
    assert get_crc(b"\x01") == 0xAC6B8303
    assert get_long_crc(b"abc") == 0x68FCB37FB5483B3C

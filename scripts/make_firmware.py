#!/usr/bin/env python3
"""Make a firmware file "vorantix.fwr" for the Vorantix IV suite and its virtual unit.

File layout, positions 1-based:
  1-9    version text "00??.00??"
  10-19  checksum text "0x????????": the 32-bit byte sum of the image, upper-case hex,
         which is what the unit reports after receiving the image
  20-    the image, a multiple of 128 bytes, so that the program's XMODEM sender
         (round(fileLength / 128) blocks from position 20) sends exactly the image

Image layout (the virtual unit's own format, checked before it installs; sim/FirmwareImage.h):
  0   4  "VXFW"
  4   1  format 1
  5   3  0
  8   9  version text
  17  7  0
  24  4  payload length L, little-endian
  28  4  CRC-32 of the payload (zlib.crc32)
  32 32  description, ASCII, zero padded
  64  L  payload (deterministic pseudo-random bytes from the version)
  ... fill 0xFF to the image size; the last fill byte is chosen so that both 16-bit words
      of the byte sum have at least two hex digits (the program's "MSW:/LSW:" parser widens
      only 2-, 3- and 4-digit words).

Usage:
  scripts/make_firmware.py                       # data/vorantix.fwr, version 0001.0003
  scripts/make_firmware.py --version 0002.0000 --out /tmp/new.fwr
  scripts/make_firmware.py --bad-crc --out /tmp/bad.fwr   # image the unit refuses
"""
import argparse
import hashlib
import pathlib
import re
import struct
import sys
import zlib

HEADER_SIZE = 64
FILL_SIZE = 64
BLOCK = 128


def payload_bytes(version: str, length: int) -> bytes:
    out = bytearray()
    counter = 0
    while len(out) < length:
        out += hashlib.sha256(f"vorantix-fw {version} {counter}".encode()).digest()
        counter += 1
    return bytes(out[:length])


def make_image(version: str, size: int, description: str, bad_crc: bool) -> bytes:
    payload_length = size - HEADER_SIZE - FILL_SIZE
    payload = payload_bytes(version, payload_length)
    crc = zlib.crc32(payload) & 0xFFFFFFFF
    if bad_crc:
        crc ^= 0x00000001
    header = bytearray(HEADER_SIZE)
    header[0:4] = b"VXFW"
    header[4] = 1
    header[8:17] = version.encode("ascii")
    struct.pack_into("<II", header, 24, payload_length, crc)
    desc = description.encode("ascii")[:32]
    header[32:32 + len(desc)] = desc
    image = bytearray(header) + payload + bytearray(b"\xff" * FILL_SIZE)
    for trim in range(256):
        image[-1] = trim
        total = sum(image) & 0xFFFFFFFF
        if (total >> 16) >= 0x10 and (total & 0xFFFF) >= 0x10:
            break
    return bytes(image)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = pathlib.Path(__file__).resolve().parent.parent
    parser.add_argument("--version", default="0001.0003", help='version text "00??.00??"')
    parser.add_argument("--out", default=str(root / "data" / "vorantix.fwr"))
    parser.add_argument("--size", type=int, default=16384, help="image size in bytes, a multiple of 128")
    parser.add_argument("--description", default="Vorantix IV virtual unit firmware")
    parser.add_argument("--bad-crc", action="store_true", help="write a payload CRC the unit refuses")
    args = parser.parse_args()
    if not re.fullmatch(r"00[0-9A-Za-z]{2}\.00[0-9A-Za-z]{2}", args.version):
        parser.error('--version must look like "00??.00??"')
    if args.size % BLOCK or args.size < HEADER_SIZE + FILL_SIZE + BLOCK:
        parser.error("--size must be a multiple of 128 and at least 256")
    image = make_image(args.version, args.size, args.description, args.bad_crc)
    checksum = "0x%08X" % (sum(image) & 0xFFFFFFFF)
    data = args.version.encode("ascii") + checksum.encode("ascii") + image
    assert len(data) == 19 + args.size
    pathlib.Path(args.out).write_bytes(data)
    print(f"{args.out}: version {args.version}, checksum {checksum}, image {len(image)} bytes "
          f"({len(image) // BLOCK} blocks)", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())

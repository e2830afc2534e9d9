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
  ... fill 0xFF to the image size
With --sum the fill (and, when the fill alone cannot reach it, a shorter payload) is
chosen so that the image's byte sum is exactly the given value: tests use it for
checksum reports with one-digit words such as "MSW: 3    LSW: FC00".

Usage:
  scripts/make_firmware.py                       # data/vorantix.fwr, version 0001.0003
  scripts/make_firmware.py --version 0002.0000 --out /tmp/new.fwr
  scripts/make_firmware.py --bad-crc --out /tmp/bad.fwr   # image the unit refuses
  scripts/make_firmware.py --size 1024 --sum 0x0003FC00 --out /tmp/one-digit.fwr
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


def build_image(version: str, size: int, payload_length: int, description: str, bad_crc: bool,
                fill: bytes) -> bytes:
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
    image = bytes(header) + payload + fill
    assert len(image) == size
    return image


def make_image(version: str, size: int, description: str, bad_crc: bool, target_sum=None) -> bytes:
    payload_length = size - HEADER_SIZE - FILL_SIZE
    if target_sum is None:
        return build_image(version, size, payload_length, description, bad_crc, b"\xff" * FILL_SIZE)
    while payload_length >= 0:
        fill_length = size - HEADER_SIZE - payload_length
        base = sum(build_image(version, size, payload_length, description, bad_crc, bytes(fill_length)))
        need = target_sum - base
        if 0 <= need <= 0xFF * fill_length:
            full, rest = divmod(need, 0xFF)
            fill = b"\xff" * full + (bytes([rest]) if rest else b"")
            fill += bytes(fill_length - len(fill))
            return build_image(version, size, payload_length, description, bad_crc, fill)
        if need > 0:
            break  # even a fill of 0xFF falls short: the image is too small
        payload_length -= 16
    raise ValueError(f"no image of {size} bytes has the byte sum 0x{target_sum:08X}")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = pathlib.Path(__file__).resolve().parent.parent
    parser.add_argument("--version", default="0001.0003", help='version text "00??.00??"')
    parser.add_argument("--out", default=str(root / "data" / "vorantix.fwr"))
    parser.add_argument("--size", type=int, default=16384, help="image size in bytes, a multiple of 128")
    parser.add_argument("--description", default="Vorantix IV virtual unit firmware")
    parser.add_argument("--bad-crc", action="store_true", help="write a payload CRC the unit refuses")
    parser.add_argument("--sum", type=lambda text: int(text, 0),
                        help="exact byte sum of the image (e.g. 0x0003FC00)")
    args = parser.parse_args()
    if not re.fullmatch(r"00[0-9A-Za-z]{2}\.00[0-9A-Za-z]{2}", args.version):
        parser.error('--version must look like "00??.00??"')
    if args.size % BLOCK or args.size < HEADER_SIZE + FILL_SIZE + BLOCK:
        parser.error("--size must be a multiple of 128 and at least 256")
    try:
        image = make_image(args.version, args.size, args.description, args.bad_crc, args.sum)
    except ValueError as error:
        parser.error(str(error))
    checksum = "0x%08X" % (sum(image) & 0xFFFFFFFF)
    data = args.version.encode("ascii") + checksum.encode("ascii") + image
    assert len(data) == 19 + args.size
    pathlib.Path(args.out).write_bytes(data)
    print(f"{args.out}: version {args.version}, checksum {checksum}, image {len(image)} bytes "
          f"({len(image) // BLOCK} blocks)", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Write the seed corpus of every fuzz target into fuzz/corpus/<target>/.

Seeds are small, valid (or nearly valid) inputs that lead each target into its
interesting paths at once; the fuzzer mutates from there. Files of the corpus that this
script does not make (inputs that once broke something) are left alone. Run from anywhere:
  fuzz/make_seeds.py
Plain python3; the band-file seed is the shipped data/20Band.
"""
import pathlib
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"

RECORD_INTS_AFTER_COEFS = 15  # StageMode .. Frequency2
EQ_BANDS = 20
CURVE_POINTS = 115
IMPORT_VALUES = 3600


def write(target: str, name: str, data: bytes) -> None:
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


# --- settings files -----------------------------------------------------------------

def settings_items(record_types, port=1, name=b'', float_text=lambda v: repr(v)):
    """The items of a whole settings file, as bytes without line ends."""
    items = [b'"Vorantix IV"', str(port).encode(), b"191", b"191", b"0", b"0"]
    for index, filter_type in enumerate(record_types):
        items += [str(filter_type).encode(), b"1", b"1", b'"' + name + b'"']
        for tap in range(IMPORT_VALUES):
            value = 1.0 if tap == 0 else (0.0 if tap > 40 else round(0.5 ** tap, 9))
            items.append(float_text(value).encode())
        # StageMode, Agc, Limiter, Hpf, Hiss, AdaptiveTaps, StageTaps, AdaptRate,
        # PredictionSpan, ModeCode, ProcessorOutput, DelayChannel, RefComp, Freq1, Freq2
        ints = [index % 3, 1, 0, 0, 0, 256, 1800, 10, 1, 1, 0, 0, 0, 1000 + index, 2500]
        items += [str(v).encode() for v in ints]
        items.append(float_text(60.0 + index / 4).encode())  # CombFundamental
        items += [b"64", b"60"]  # WindowHalfLength, Attenuation
        items += [str(band % 41).encode() for band in range(EQ_BANDS)]
        items += [float_text(-(point % 40) / 2).encode() for point in range(CURVE_POINTS)]
    return items


def float_plain(v: float) -> str:
    text = ("%.9g" % v).upper()
    return text[:-2] if text.endswith(".0") else text


def float_exponent(v: float) -> str:
    return "%.7E" % v if v else "0"


def settings_seeds() -> None:
    types = [0, 11, 12, 11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]
    items = settings_items(types, port=3, name=b"C:/filters/impulse.txt", float_text=float_plain)
    write("settings_file", "crlf-every-type.vrx", b"".join(i + b"\r\n" for i in items))
    items = settings_items(list(reversed(types)), port=12, name=b"", float_text=float_exponent)
    # Items may also be separated by commas; line ends may be LF alone.
    write("settings_file", "commas-and-lf.vrx", b",".join(items[:6]) + b"\n" + b"\n".join(items[6:]) + b"\n")


# --- coefficient text, band file ----------------------------------------------------

def import_seeds() -> None:
    step = b"\x00"  # first byte: how many bytes the trickling device hands out per read
    write("coefficient_import", "ten-halves.txt", step + b"0.5\r\n" * 10)
    write("coefficient_import", "clipped-and-commas.txt", b"\x05" + b"1.5,\r\n-2\n0.25,\r\n 3.5E-3 \r\n-0.125")
    lines = b"".join(b"%.6f\r\n" % ((i % 200 - 100) / 100) for i in range(3700))
    write("coefficient_import", "longer-than-3599.txt", b"\x10" + lines)


def target_curve_seeds() -> None:
    step = b"\x03"  # first byte: how many bytes the trickling device hands out per read
    write("target_curve", "star-comments-three-columns.txt",
          step + b"* Measurement data\n* Freq(Hz) SPL(dB) Phase(degrees)\n"
          + b"".join(b"%.6f %.3f %.2f\n" % (20 * 1.05 ** i, 80 - (i % 30) / 3, i * 1.5) for i in range(120)))
    write("target_curve", "csv-header-crlf.csv",
          step + b"Frequency,Level\r\n" + b"".join(b"%d,%.1f\r\n" % (f, -f / 200) for f in range(0, 6001, 250)))
    write("target_curve", "semicolons-and-tabs.txt", step + b"# target\n0;-10\n1000\t-3\n2000;-20\n")
    write("target_curve", "bad-line.txt", step + b"Hz dB\n100 -3\n200 -4\nend of data\n")
    write("target_curve", "decimal-comma.csv", step + b"100;-3,5\n200;-4,5\n")


def band_seeds() -> None:
    band_cuts = bytes([0] * 20) + b"\x10\x0e"  # 20 cuts, then N (little-endian word)
    write("band_file", "shipped-20Band", band_cuts + (ROOT / "data" / "20Band").read_bytes())
    small = b"".join(b'"Band %d:"\r\n' % b + b",".join(b"%d" % ((b * 7 + j) % 300 - 150) for j in range(256)) + b"\r\n"
                     for b in range(20))
    write("band_file", "quoted-labels-one-line-per-band", bytes(range(0, 40, 2)) + b"\x00\x01" + small)


# --- firmware texts and unit replies ---------------------------------------------------

BANNER = b"\r\nVorantix IV Digital Audio Filter\r\nFIRMWARE VERSION: %s\r\n--------\r\nDo you want to update the firmware? <y/n>"


def firmware_seeds() -> None:
    head = b"0001.00030x0000A1B2"
    write("firmware_file", "current-long", bytes([19]) + head + BANNER % b"0001.0003"
          + b"The firmware CheckSum is: 0x0000A1B2\r\n")
    write("firmware_file", "older-short-msw", bytes([19]) + head + BANNER % b"01.02"
          + b"The firmware CheckSum is: MSW: 0    LSW: A1B2\r\n")
    write("version_reply", "raw-long", b"\x00" + BANNER % b"0002.0010")
    write("version_reply", "raw-short", b"\x00" + BANNER % b"02.10")
    write("version_reply", "unit-short", b"\x01\x03\x07\x01\x04noise")
    write("checksum_report", "raw-msw", b"\x00" + struct.pack("<I", 0x1A2B3C) + b"The firmware CheckSum is: MSW: 1A   LSW: 2B3C\r\n")
    write("checksum_report", "raw-plain", b"\x00" + struct.pack("<I", 0x1A2B3C) + b"The firmware CheckSum is: 0x001A2B3C\r\n")
    write("checksum_report", "raw-filter", b"\x00" + struct.pack("<I", 0x1A2B3C) + b"The filter CheckSum is: 0x001A2B3C\r\n")
    write("checksum_report", "unit-msw", b"\x01" + struct.pack("<I", 0x0003FC00) + b"\x01\x02\xfe\x00tail")
    write("lock_reply", "raw", b"\x00!PL\x02\x0a\xbf\xc0")
    write("lock_reply", "raw-noise-first", b"\x00\xfe\x00\x83!PL\x01\x0e\x80\xff")
    write("lock_reply", "unit", b"\x01\x02\x06\xbf\xbf\x03xyz")


def read_window_seeds() -> None:
    def pieces(*parts: bytes) -> bytes:
        return b"".join(bytes([len(p)]) + p for p in parts)
    write("read_window", "lock-reply", b"\x01\x01" + pieces(b"!P", b"L\x02\x0a\xbf\xbf"))
    write("read_window", "bad-in-pieces", b"\x05\x03" + pieces(b"The filter ", b"!b", b"D"))
    write("read_window", "store-empty", b"\x00\x00" + pieces(b"", b"anything"))


def xmodem_sender_seeds() -> None:
    def answers(*parts: bytes) -> bytes:
        return b"".join(bytes([len(p)]) + p for p in parts)
    write("xmodem_sender", "three-blocks", b"\x03\x5a\xff" + answers(b"\x15", b"\x06", b"\x15", b"\x06", b"\x06", b"\x06"))
    write("xmodem_sender", "naks-then-ack", b"\x01\x11\xff" + answers(b"C", b"\x15", b"\x15", b"\x15", b"\x15", b"\x06", b"\x06"))
    write("xmodem_sender", "empty-range", b"\x00\x00\xff" + answers(b"\x15", b"\x06"))


# --- the virtual unit's machines ------------------------------------------------------

SOH, EOT = 0x01, 0x04


def receiver_block(number: int, payload: bytes) -> bytes:
    """Step 2 of the receiver scripts: a well-formed block of the given number."""
    return bytes([2, number]) + payload.ljust(128, b"\x00")[:128]


def tiny_firmware_image() -> bytes:
    payload = bytes(range(64))
    header = bytearray(64)
    header[0:4] = b"VXFW"
    header[4] = 1
    header[8:17] = b"0001.0004"
    struct.pack_into("<II", header, 24, len(payload), zlib.crc32(payload) & 0xFFFFFFFF)
    return bytes(header) + payload


def unit_seeds() -> None:
    # unit_xmodem_receiver: limit, four fault bytes, then steps.
    tick = bytes([3, 0xE8, 0x03])  # time passes by 1000 ms
    write("unit_xmodem_receiver", "two-blocks-and-end",
          b"\x03\x00\x00\x00\x00" + tick + receiver_block(1, b"one") + receiver_block(2, b"two") + b"\x04\x04")
    write("unit_xmodem_receiver", "nak-fault-duplicate",
          b"\x03\x01\x02\x02\x00" + receiver_block(1, b"a") + receiver_block(1, b"a") + receiver_block(1, b"a")
          + receiver_block(2, b"b") + receiver_block(2, b"b") + tick + b"\x04\x04")

    # unit_commands: flags, four fault bytes, panel switch, then steps
    # (op % 5: 0/1 bytes of length op/5 % 24, 2 a block, 3 time, 4 line speed).
    def say(text: bytes) -> bytes:
        return bytes([5 * len(text)]) + text

    wait = bytes([3, 0xD0, 0x07])  # 2000 ms
    header = b"\x00\x00\x00\x00\x00\x04"
    write("unit_commands", "lock-read-store", header + say(b"?PLR") + wait + say(b"?PLS\x02\x0a\xbf\xbf") + wait
          + say(b"?PLR") + say(b"X") + wait)
    write("unit_commands", "filter-upload-cancelled", header + say(b"?FDL") + say(b"y") + say(b"y") + wait
          + bytes([2, 1]) + b"\x55" * 128 + say(b"nnn") + wait + say(b"?VRX\x01\x05"))
    image = tiny_firmware_image()
    write("unit_commands", "firmware-update-msw", b"\x21\x00\x00\x00\x00\x04" + say(b"?FWU") + say(b"y") + say(b"y")
          + wait + bytes([2, 1]) + image + say(b"\x04") + wait)
    write("unit_commands", "clear-held", b"\x02\x00\x00\x00\x00\x00" + bytes([4 + 5 * 2]) + wait + wait + say(b"y")
          + say(b"y") + wait + bytes([2, 1]) + image + say(b"\x04") + wait + bytes([4])+ wait)


def image_seeds() -> None:
    """unit_images: 0 and seven (length, bytes) pieces, or 1 and a firmware image."""
    def header(kind, algorithm, taps, flags=0):
        h = bytearray(40)
        h[0], h[1] = kind, algorithm
        struct.pack_into("<HhhB", h, 4, taps, 0, 1, 0)
        h[12], h[16], h[17] = flags, 2, 1
        struct.pack_into("<H", h, 18, 4095)
        return bytes(h)

    def fixed(taps):
        coefs = [int(2147483647 * (0.5 ** k)) if k < 31 else 0 for k in range(taps)]
        return header(3, 0, taps) + struct.pack("<%di" % taps, *coefs)

    blocks = [b"VORANTIX" + header(1, 1, 16) + bytes(64),
              b"VORANTIX" + header(2, 0x12, 32) + bytes(128) + fixed(8),
              b"VORANTIX" + fixed(12),
              b"VORANTIX", b"VORANTIX" + fixed(3), b"VORANTIX", b"VORANTIX" + header(1, 2, 4) + bytes(16)]
    write("unit_images", "filter-image", b"\x00" + b"".join(struct.pack("<H", len(b)) + b for b in blocks))
    write("unit_images", "firmware-image", b"\x01" + tiny_firmware_image())


# --- Tapscope ------------------------------------------------------------------------

def vrx_reply(stages) -> bytes:
    """A "?VRX" reply: stages as (header word, tap word, tap bytes)."""
    out = b"!CD"
    for index, (word, taps_word, taps) in enumerate(stages):
        header = (bytes([len(stages)]) if index == 0 else b"") + struct.pack(">HH", word, taps_word)
        out += header + bytes([sum(header) % 256]) + taps + bytes([sum(taps) % 256])
    return out


def tapscope_seeds() -> None:
    write("tapscope_session_file", "as-written", b"\x01\x03\x04" + b"191\r\n191\r\n0\r\n0\r\n")
    write("tapscope_session_file", "whole-file", b"\x00\x05" + b"\r\n".join(settings_items([0] * 2)[:40]) + b"\r\n")
    write("tapscope_session_file", "foreign", b"\x00\x01[Settings]\r\nport=4\r\n")
    write("tapscope_session_file", "commas-and-blanks", b"\x00\x02  \"Vorantix IV\" ,x\r\n 7 ,\r\n")

    banner = (b"\r\nVorantix IV Digital Audio Filter\r\nFIRMWARE VERSION: %s\r\n----\r\n"
              b"Do you want to update the firmware? <y/n>")
    write("tapscope_version_check", "long", b"\x01" + b"0103" + banner % b"0001.0003")
    write("tapscope_version_check", "short-older", b"\x01" + b"0103" + banner % b"01.02")
    write("tapscope_version_check", "short-major-zero", b"\x01" + b"0103" + banner % b"00.05")
    write("tapscope_version_check", "garbled", b"\x01" + b"0103" + banner % b"~~~~~")
    write("tapscope_version_check", "bad-file", b"\x00\x09" + b"1.3.0001x" + banner % b"0001.0003")

    ramp = bytes((k * 7) % 256 for k in range(300))
    # Well formed: stage count choice, then per stage header word, tap count, flag, taps.
    one = b"\x01\x00" + struct.pack("<HH", 0x0301, 300) + b"\x00" + ramp + b"\x05\x11\x40"
    two = (b"\x01\x01" + struct.pack("<HH", 0x0112, 64) + b"\x01" + ramp[:64]
           + struct.pack("<HH", 0x0301, 200) + b"\x00" + ramp[:200] + b"\x03\x20")
    write("tapscope_reading_cycle", "well-formed-one-stage", one)
    write("tapscope_reading_cycle", "well-formed-two-stages", two)

    def pieces(data: bytes, size: int) -> bytes:
        """Any-bytes input: tick length, then pieces of `size` bytes, each with its port byte."""
        out = b"\x00\x13"
        for at in range(0, len(data), size):
            chunk = data[at:at + size]
            out += bytes([len(chunk)]) + chunk + b"\x01"
        return out

    good = vrx_reply([(0x0301, 0x8000 | 100, ramp[:100])])
    write("tapscope_reading_cycle", "replies-in-pieces", pieces(good + good, 37))
    write("tapscope_reading_cycle", "refused-tap-count", pieces(vrx_reply([(0x0301, 0x7FFF, b"")])[:9] + bytes(600), 200))
    write("tapscope_reading_cycle", "stage-count-three", pieces(vrx_reply([(0x0301, 20, ramp[:20])] * 3), 50))
    write("tapscope_reading_cycle", "bad-data-checksum", pieces(good[:-1] + bytes([(good[-1] + 1) % 256]), 64))


def main() -> int:
    settings_seeds()
    import_seeds()
    target_curve_seeds()
    band_seeds()
    firmware_seeds()
    read_window_seeds()
    xmodem_sender_seeds()
    unit_seeds()
    image_seeds()
    tapscope_seeds()
    for folder in sorted(CORPUS.iterdir()):
        files = list(folder.iterdir())
        print(f"{folder.name}: {len(files)} seeds, {sum(f.stat().st_size for f in files)} bytes")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())

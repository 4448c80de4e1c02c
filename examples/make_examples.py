#!/usr/bin/env python3
"""Writes the example files of this folder: one small file for every kind that Modpeek names,
laid out after the published formats' headers, with as much of each header as its kind's
structure needs to be named in a catalogue."""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent


def padded(text: bytes, width: int) -> bytes:
    return text[:width].ljust(width, b"\0")


def impulse_module() -> bytes:
    header = bytearray(192)
    header[0:4] = b"IMPM"
    header[4:30] = padded(b"Demo song", 26)
    struct.pack_into("<HHHH", header, 32, 11, 2, 3, 4)  # orders, instruments, samples, patterns
    struct.pack_into("<HH", header, 40, 0x0214, 0x0200)  # written by 2.14, plays on 2.00
    header[48:53] = bytes([128, 48, 6, 125, 128])  # global and mix volume, speed, tempo, separation
    header[64:80] = bytes([0, 32, 64, 100, 16, 200, 80, 63, 1, 121, 128, 160, 99, 101, 120, 33])
    return bytes(header)


def impulse_sample() -> bytes:
    header = bytearray(80)
    header[0:4] = b"IMPS"
    header[4:16] = padded(b"KICK.ITS", 12)
    header[17] = 64  # global volume
    header[19] = 48  # default volume
    header[20:46] = padded(b"Bass kick", 26)
    header[76:80] = bytes([4, 8, 2, 2])  # vibrato speed, depth, rate, square wave
    return bytes(header)


def impulse_instrument() -> bytes:
    header = bytearray(554)
    header[0:4] = b"IMPI"
    header[4:16] = padded(b"PIANO.ITI", 12)
    header[17:19] = bytes([3, 1])  # note fade, duplicate check on notes
    header[22:25] = bytes([224, 60, 128])  # pitch-pan separation -32, centre C-5, volume
    header[32:58] = padded(b"Grand piano 1", 26)
    return bytes(header)


def scream_tracker() -> bytes:
    header = bytearray(96)
    header[0:28] = padded(b"Example song", 28)
    header[28:30] = bytes([0x1A, 16])
    header[44:48] = b"SCRM"
    return bytes(header)


def fast_tracker_module() -> bytes:
    header = bytearray(80)
    header[0:17] = b"Extended Module: "
    header[17:37] = b"Example song".ljust(20)  # Fast Tracker pads its names with blanks
    header[37] = 0x1A
    header[38:58] = b"Modpeek examples".ljust(20)
    # Version 1.04, a header of 276 bytes; song length, restart, channels, patterns,
    # instruments, linear frequencies, speed and tempo.
    struct.pack_into("<HIHHHHHHHH", header, 58, 0x0104, 276, 1, 0, 4, 1, 1, 1, 6, 125)
    return bytes(header)


def fast_tracker_instrument() -> bytes:
    header = bytearray(66)
    header[0:21] = b"Extended Instrument: "
    header[21:43] = padded(b"Example", 22)
    header[43] = 0x1A
    header[44:64] = b"Modpeek examples".ljust(20)
    struct.pack_into("<H", header, 64, 0x0102)
    return bytes(header)


def signed(signature: bytes, size: int = 64) -> bytes:
    return padded(signature, size)


def laid(size: int, *fields: tuple) -> bytes:
    """A file of `size` zero bytes with each (offset, bytes) field written over them."""
    content = bytearray(size)
    for offset, value in fields:
        content[offset:offset + len(value)] = value
    return bytes(content)


def composer_669(signature: bytes) -> bytes:
    # The whole header: the song message, no samples, one pattern played once at tempo 4 and
    # broken at its last row; then that pattern, empty.
    return laid(0x1F1 + 0x600, (0, signature), (2, padded(b"Example song", 108)), (110, bytes([0, 1, 0])),
                (0x71, bytes([0]) + b"\xff" * 127), (0xF1, bytes([4] * 128)), (0x171, bytes([63] * 128)))


def farandole() -> bytes:
    # The title, the line break and end-of-file mark after it, version 1.0, four channels on.
    return laid(98, (0, b"FAR\xfe"), (4, padded(b"Example song", 40)), (44, b"\r\n\x1a"),
                (47, struct.pack("<H", 98)), (49, bytes([0x10])), (50, bytes([1] * 4)))


def digitrakker() -> bytes:
    # Version 1.1 and its song's "IN" block: title, composer, one order, speed and tempo.
    info = padded(b"Example song", 32) + padded(b"Modpeek", 20) + struct.pack("<HHBBB", 1, 0, 255, 6, 125)
    info += bytes([0x40] * 4 + [0x80] * 28)
    return laid(64 + len(info), (0, b"DMDL\x11IN"), (7, struct.pack("<I", len(info))), (11, info))


EXAMPLES = {
    "demo.it": impulse_module(),
    "kick.its": impulse_sample(),
    "piano.iti": impulse_instrument(),
    "example.far": farandole(),
    "example.cmf": signed(b"CTMF" + struct.pack("<H", 0x0101)),
    "example.dmf": laid(66, (0, b"DDMF\x08XTRACKER"), (13, b"Example song"), (43, b"Modpeek")),
    "example.dtm": digitrakker(),
    "example.wav": signed(b"RIFF" + struct.pack("<I", 36) + b"WAVEfmt "),
    "example.au": signed(b".snd" + struct.pack(">IIIII", 24, 40, 3, 8000, 1)),
    "example.mid": signed(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96)),
    "example.fnk": laid(64, (0, b"Funk"), (8, struct.pack("<I", 64)), (12, b"F216"), (17, b"\xff")),
    "example.plm": laid(96, (0, b"PLM\x1a\x60\x10"), (6, b"Example song"), (54, bytes([4]))),
    "example.fsm": laid(64, (0, b"FSM\xfe"), (4, b"Example sample"), (36, b"\n\r\x1a")),
    "example.669": composer_669(b"if"),
    "example-ext.669": composer_669(b"JN"),
    "example.xm": fast_tracker_module(),
    "example.xi": fast_tracker_instrument(),
    "example.okt": signed(b"OKTASONG"),
    "example.voc": signed(b"Creative Voice File\x1a"),
    "example.liq": signed(b"Liquid Module:"),
    "example.ult": signed(b"MAS_UTrack_V004"),
    "example.s3m": scream_tracker(),
    "notes.txt": b"Not a tracker file.\n",
}

if __name__ == "__main__":
    for name, content in EXAMPLES.items():
        (HERE / name).write_bytes(content)

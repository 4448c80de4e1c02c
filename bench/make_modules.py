#!/usr/bin/env python3
"""Plants a collection of real-size modules and sound files for bench/modules: Impulse Tracker,
Fast Tracker, Scream Tracker 3 and ProTracker files of 50 KiB to 2 MiB with 10 to 100 samples or
instruments, each laid out as its tracker writes it (headers and names first, then patterns and
sample data; Fast Tracker's instruments each followed by their samples' data); and WAV files
with a LIST INFO chunk after their data, MP3 files whose ID3v2 tag holds cover art, Ogg Vorbis
files of many pages and FLAC files with a picture before their comments, as encoders write them."""
import os
import random
import struct
import sys


def pad(text, width):
    return text.encode("ascii")[:width].ljust(width, b"\0")


def sample_lengths(rng, count, total):
    weights = [rng.random() + 0.1 for _ in range(count)]
    scale = total / sum(weights)
    return [max(16, int(w * scale)) for w in weights]


def impulse(rng, size):
    instruments = samples = rng.randint(10, 99)
    orders = bytes(range(8)) + b"\xff"
    header = bytearray(0xC0)
    header[0:4] = b"IMPM"
    header[4:30] = pad("Generated song", 26)
    struct.pack_into("<HHHHHHHH", header, 0x20, len(orders), instruments, samples, 0, 0x0214, 0x0200, 4, 0)
    header[0x30:0x36] = bytes([128, 48, 6, 125, 128, 0])
    header[0x40:0x50] = b"\x20" * 16
    tables = 0xC0 + len(orders) + 4 * (instruments + samples)
    instrument_at = tables
    sample_at = instrument_at + 554 * instruments
    data_at = sample_at + 80 * samples
    lengths = sample_lengths(rng, samples, size - data_at)
    out = bytearray(header) + orders
    out += b"".join(struct.pack("<I", instrument_at + 554 * i) for i in range(instruments))
    out += b"".join(struct.pack("<I", sample_at + 80 * i) for i in range(samples))
    for i in range(instruments):
        out += (b"IMPI" + bytes(28) + pad("Instrument %d" % i, 26)).ljust(554, b"\0")
    pointer = data_at
    for i, length in enumerate(lengths):
        sample = bytearray(80)
        sample[0:4] = b"IMPS"
        sample[0x14:0x2E] = pad("Sample %d" % i, 26)
        struct.pack_into("<I", sample, 0x30, length)
        struct.pack_into("<I", sample, 0x48, pointer)
        out += sample
        pointer += length
    out += bytes(sum(lengths))
    return bytes(out)


def fast_tracker(rng, size):
    instruments = rng.randint(10, 99)
    patterns = 8
    out = bytearray(b"Extended Module: " + pad("Generated song", 20) + b"\x1a" + pad("FastTracker v2.00", 20))
    out += struct.pack("<HIHHHHHHHH", 0x0104, 276, 8, 0, 8, patterns, instruments, 1, 6, 125)
    out += bytes(range(8)).ljust(256, b"\0")
    for _ in range(patterns):
        packed = 64 * 8
        out += struct.pack("<IBHH", 9, 0, 64, packed) + b"\x80" * packed
    per_instrument = max(0, size - len(out)) // instruments
    for i in range(instruments):
        count = rng.randint(1, 4)
        lengths = sample_lengths(rng, count, max(64, per_instrument - 263 - 40 * count))
        out += struct.pack("<I", 263) + pad("Instrument %d" % i, 22) + bytes([0]) + struct.pack("<HI", count, 40)
        out += bytes(263 - 33)
        for s, length in enumerate(lengths):
            out += struct.pack("<IIIBBBBbB", length, 0, 0, 64, 0, 0, 128, 0, 0) + pad("Sample %d.%d" % (i, s), 22)
        out += bytes(sum(lengths))
    return bytes(out)


def scream_tracker(rng, size):
    instruments = rng.randint(10, 99)
    orders = bytes(range(8)) + b"\xff" * 2
    header = bytearray(0x60)
    header[0:28] = pad("Generated song", 28)
    header[28:30] = b"\x1a\x10"
    struct.pack_into("<HHHHHH", header, 0x20, len(orders), instruments, 0, 0, 0x1320, 2)
    header[0x2C:0x30] = b"SCRM"
    header[0x30:0x34] = bytes([64, 6, 125, 0xB0])
    header[0x40:0x60] = bytes(range(8)) + b"\xff" * 24
    pointers_at = 0x60 + len(orders)
    first = (pointers_at + 2 * instruments + 15) // 16
    out = bytearray(header) + orders
    out += b"".join(struct.pack("<H", first + 5 * i) for i in range(instruments))
    out = out.ljust(16 * first, b"\0")
    data_at = 16 * (first + 5 * instruments)
    lengths = sample_lengths(rng, instruments, size - data_at)
    pointer = (data_at + 15) // 16
    for i, length in enumerate(lengths):
        sample = bytearray(80)
        sample[0] = 1
        sample[1:13] = pad("SMP%02d.RAW" % i, 12)
        sample[0x0D] = pointer >> 16
        struct.pack_into("<HI", sample, 0x0E, pointer & 0xFFFF, length)
        sample[0x30:0x4C] = pad("Sample %d" % i, 28)
        sample[0x4C:0x50] = b"SCRS"
        out += sample
        pointer += (length + 15) // 16
    out += bytes(16 * pointer - len(out))
    return bytes(out)


def protracker(rng, size):
    patterns = 8
    room = max(31 * 2, size - 1084 - 1024 * patterns)
    lengths = [min(65535, length // 2) for length in sample_lengths(rng, 31, room)]
    out = bytearray(pad("Generated song", 20))
    for i, words in enumerate(lengths):
        out += pad("Sample %d" % i, 22) + struct.pack(">HBBHH", words, 0, 64, 0, 1)
    out += bytes([patterns, 127]) + bytes(range(patterns)).ljust(128, b"\0") + b"M.K."
    out += bytes(1024 * patterns + 2 * sum(lengths))
    return bytes(out)


def wave(rng, size):
    info = b"INFO" + b"INAM" + struct.pack("<I", 6) + b"Title\0" + b"IART" + struct.pack("<I", 6) + b"Artist"
    data = max(0, size - 44 - 8 - len(info) - 4060) // 4 * 4
    out = b"RIFF" + struct.pack("<I", 4 + 24 + 4060 + 8 + data + 8 + len(info)) + b"WAVE"
    out += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, 44100, 176400, 4, 16)
    out += b"PAD " + struct.pack("<I", 4052) + bytes(4052)
    return out + b"data" + struct.pack("<I", data) + bytes(data) + b"LIST" + struct.pack("<I", len(info)) + info


def mp3(rng, size):
    def frame(frame_id, data):
        return frame_id + struct.pack(">IH", len(data), 0) + data
    art = bytes(rng.randint(30, 300) * 1024)
    frames = frame(b"TIT2", b"\0Title") + frame(b"TPE1", b"\0Artist") + frame(b"APIC", b"\0image/jpeg\0\3\0" + art)
    n = len(frames)
    tag = b"ID3\3\0\0" + bytes([n >> 21 & 0x7F, n >> 14 & 0x7F, n >> 7 & 0x7F, n & 0x7F]) + frames
    audio = b"".join(b"\xff\xfb\x90\x64" + bytes(413) for _ in range(max(2, (size - len(tag)) // 417)))
    return tag + audio


def ogg(rng, size):
    def page(kind, granule, sequence, packets):
        lacing = b""
        for packet in packets:
            lacing += b"\xff" * (len(packet) // 255) + bytes([len(packet) % 255])
        return (b"OggS\0" + bytes([kind]) + struct.pack("<qIII", granule, 0x1234, sequence, 0) + bytes([len(lacing)])
                + lacing + b"".join(packets))
    ident = b"\x01vorbis" + struct.pack("<IBIiiiBB", 0, 2, 44100, 0, 128000, 0, 0xB8, 1)
    comments = b"\x03vorbis" + struct.pack("<I", 3) + b"gen" + struct.pack("<I", 1) + struct.pack("<I", 11) + b"TITLE=Title\1"
    out = page(2, 0, 0, [ident]) + page(0, 0, 1, [comments])
    granule, sequence = 0, 2
    while len(out) < size:
        granule += 4096
        out += page(4 if len(out) + 4200 >= size else 0, granule, sequence, [bytes(4000)])
        sequence += 1
    return out


def flac(rng, size):
    info = struct.pack(">HH", 4096, 4096) + bytes(6) + struct.pack(">Q", (44100 << 44) | (1 << 41) | (15 << 36) | 441000)
    picture = bytes(rng.randint(30, 300) * 1024)
    comments = struct.pack("<I", 3) + b"gen" + struct.pack("<I", 1) + struct.pack("<I", 11) + b"TITLE=Title"
    out = b"fLaC" + bytes([0]) + len(info).to_bytes(3, "big") + info
    out += bytes([6]) + len(picture).to_bytes(3, "big") + picture
    out += bytes([0x84]) + len(comments).to_bytes(3, "big") + comments
    return out + bytes(max(0, size - len(out)))


def main():
    root, files = sys.argv[1], int(sys.argv[2])
    rng = random.Random(19)
    makers = [(impulse, "it"), (fast_tracker, "xm"), (scream_tracker, "s3m"), (protracker, "mod"),
              (wave, "wav"), (mp3, "mp3"), (ogg, "ogg"), (flac, "flac")]
    for n in range(files):
        folder = os.path.join(root, "folder%03d" % (n // 100))
        os.makedirs(folder, exist_ok=True)
        make, extension = makers[n % len(makers)]
        size = int(50 * 1024 * (40 ** rng.random()))  # 50 KiB to 2 MiB, smaller ones more often
        with open(os.path.join(folder, "song%05d.%s" % (n, extension)), "wb") as out:
            out.write(make(rng, size))


if __name__ == "__main__":
    main()

# Writes a collection of console and C64 music of the kinds the game music emulator and the SID
# player read, each laid out as its format describes it: NSF and GBS programs of 1 to 30 songs,
# SPC snapshots (64 KiB of sound memory and an ID666 tag), VGM logs of 1 to 60 seconds with a
# GD3 tag, and PSID tunes of 1 to 20 songs, with a Songlengths.md5 table that lists the tunes.
#   python3 bench/make_game_music.py ROOT FILES
import hashlib, os, random, struct, sys


def pad(text, width):
    data = text.encode("latin-1")[:width]
    return data + b"\0" * (width - len(data))


def nsf(rng, n):
    songs = rng.randint(1, 30)
    header = (b"NESM\x1a" + bytes([1, songs, 1]) + struct.pack("<HHH", 0x8000, 0x8000, 0x8003)
              + pad(f"Game {n}", 32) + pad(f"Composer {n % 97}", 32) + pad("19%02d Company" % (80 + n % 20), 32)
              + struct.pack("<H", 16666) + bytes(8) + struct.pack("<H", 20000) + bytes(6))
    return header + bytes([0x60]) * rng.randint(1024, 32768)


def gbs(rng, n):
    songs = rng.randint(1, 30)
    header = (b"GBS\x01" + bytes([songs, 1]) + struct.pack("<HHHH", 0x400, 0x400, 0x403, 0xFFFE) + bytes(2)
              + pad(f"Gb game {n}", 32) + pad(f"Composer {n % 89}", 32) + pad("1998 Company", 32))
    return header + bytes([0xC9]) * rng.randint(1024, 32768)


def spc(rng, n):
    data = bytearray(0x10200)
    data[0:33] = b"SNES-SPC700 Sound File Data v0.30"
    data[0x21:0x25] = bytes([26, 26, 26, 30])
    data[0x2E:0x4E] = pad(f"Song {n}", 32)
    data[0x4E:0x6E] = pad(f"Game {n % 50}", 32)
    data[0x6E:0x7E] = pad("Dumper", 16)
    data[0xA9:0xAC] = b"%03d" % rng.randint(30, 300)
    data[0xAC:0xB1] = b"10000"
    data[0xB1:0xD1] = pad(f"Composer {n % 61}", 32)
    return bytes(data)


def vgm(rng, n):
    texts = [f"Track {n}", "", f"Game {n % 40}", "", "Sega Master System", "", f"Composer {n % 31}", "", "1989",
             "Ripper", "Notes"]
    strings = b"".join(t.encode("utf-16-le") + b"\0\0" for t in texts)
    gd3 = b"Gd3 " + struct.pack("<II", 0x100, len(strings)) + strings
    # A second of waits at a time (0x61: wait n samples), then the end.
    seconds = rng.randint(1, 60)
    data = b"".join(b"\x61" + struct.pack("<H", 44100 // 2) for _ in range(2 * seconds)) + b"\x66"
    header = bytearray(0x40)
    header[0:4] = b"Vgm "
    struct.pack_into("<IIIIII", header, 8, 0x150, 3579545, 0, 0x40 + len(data) - 0x14, 44100 * seconds, 0)
    struct.pack_into("<I", header, 0x24, 60)
    struct.pack_into("<I", header, 0x34, 0x40 - 0x34)
    body = bytes(header) + data + gd3
    return body[:4] + struct.pack("<I", len(body) - 4) + body[8:]


def sid(rng, n):
    songs = rng.randint(1, 20)
    header = (b"PSID" + struct.pack(">HHHHHHHI", 2, 0x7C, 0x1000, 0x1000, 0x1003, songs, 1, 0)
              + pad(f"Tune {n}", 32) + pad(f"Composer {n % 73}", 32) + pad("1987 Group", 32)
              + struct.pack(">HBBBB", 0x14, 0, 0, 0, 0))
    return header + bytes([0x60]) * rng.randint(512, 16384)


def main():
    root, files = sys.argv[1], int(sys.argv[2])
    rng = random.Random(46)
    makers = [("nsf", nsf), ("gbs", gbs), ("spc", spc), ("vgm", vgm), ("sid", sid)]
    table = ["[Database]"]
    os.makedirs(os.path.join(root, "DOCUMENTS"), exist_ok=True)
    for n in range(files):
        extension, make = makers[n % len(makers)]
        folder = os.path.join(root, "music", f"folder{n // 100:03d}")
        os.makedirs(folder, exist_ok=True)
        data = make(rng, n)
        with open(os.path.join(folder, f"tune{n:05d}.{extension}"), "wb") as out:
            out.write(data)
        if extension == "sid":
            songs = struct.unpack(">H", data[14:16])[0]
            lengths = " ".join("%d:%02d" % divmod(rng.randint(20, 400), 60) for _ in range(songs))
            table.append(f"{hashlib.md5(data).hexdigest()}={lengths}")
    with open(os.path.join(root, "DOCUMENTS", "Songlengths.md5"), "w") as out:
        out.write("\n".join(table) + "\n")


main()

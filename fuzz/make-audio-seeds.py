#!/usr/bin/env python3
"""Writes the audio-file target's seeds: tiny WAV, AIFF and FLAC files, and
tiny files in formats FFmpeg reads, made with the ffmpeg command.

Each seed is one byte that picks the file's extension, the report and the
way in (see selector), and then the file itself.
"""
import math
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

# In the order FuzzAudioFile.cpp keeps them.
EXTENSIONS = [".wav", ".aif", ".flac", ".mp3", ".m4a", ".ogg", ".opus", ".mkv", ".mp4", ".mxf", ".ac3", ".ts"]


# What the target does with the loudness, in the order FuzzAudioFile.cpp keeps them.
WRITING = [None, "--check-bext", "--write-bext --dry-run", "--tag=replaygain --dry-run"]


def selector(extension, json=False, stdin=False, writing=None):
    """The first byte: extension index + 12 x --json + 24 x standard input
    + 48 x the loudness writing, from '0' on, so that plain seeds start with
    a digit."""
    return bytes([ord("0") + EXTENSIONS.index(extension) + 12 * json + 24 * stdin + 48 * WRITING.index(writing)])


RATE = 48000


def tone(frames, channels, amplitude, bits=16):
    full = (1 << (bits - 1)) - 1
    return [[round(amplitude * full * math.sin(2 * math.pi * 997 * (i / RATE) + c)) for c in range(channels)]
            for i in range(frames)]


def pcm16(samples):
    return b"".join(struct.pack("<" + "h" * len(f), *f) for f in samples)


def wav(samples, channels):
    import io
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm16(samples))
    return out.getvalue()


def extended80(value):
    """The IEEE 754 80-bit extended number AIFF keeps its sample rate in."""
    exponent = int(math.floor(math.log2(value)))
    mantissa = int(value * (1 << (63 - exponent)))
    return struct.pack(">HQ", 16383 + exponent, mantissa)


def aiff(samples, channels):
    data = b"".join(struct.pack(">" + "h" * len(f), *f) for f in samples)
    comm = struct.pack(">hIh", channels, len(samples), 16) + extended80(RATE)
    ssnd = struct.pack(">II", 0, 0) + data
    body = b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm + b"SSND" + struct.pack(">I", len(ssnd)) + ssnd
    return b"FORM" + struct.pack(">I", len(body)) + body


def aiff_claiming_65535_markers_and_notes(samples, channels):
    """MARK and COMT chunks of honest length whose counts claim 65,535 entries
    but hold one each: the reader must stop at the chunk's end."""
    mark = struct.pack(">HHI", 0xFFFF, 1, 0) + bytes([5]) + b"verse"
    comt = struct.pack(">HIHH", 0xFFFF, 0, 1, 6) + b"chorus"
    plain = aiff(samples, channels)
    extra = b"MARK" + struct.pack(">I", len(mark)) + mark + b"COMT" + struct.pack(">I", len(comt)) + comt
    return b"FORM" + struct.pack(">I", len(plain) - 8 + len(extra)) + plain[8:] + extra


def crc8(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x8005) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def flac(samples, channels, block=480):
    """16-bit FLAC with verbatim subframes: valid, if not small."""
    info = struct.pack(">HH", block, block) + b"\0" * 6
    packed = (RATE << 44) | ((channels - 1) << 41) | (15 << 36) | len(samples)
    info += packed.to_bytes(8, "big") + b"\0" * 16
    out = b"fLaC" + bytes([0x80, 0, 0, len(info)]) + info
    for number, start in enumerate(range(0, len(samples), block)):
        chunk = samples[start:start + block]
        assert number < 128  # the frame number is one UTF-8 byte
        header = bytes([0xFF, 0xF8, 0x7A, ((channels - 1) << 4) | 0x08, number, 0, 0])
        header = header[:5] + struct.pack(">H", len(chunk) - 1)  # block size code 0111: 16 bits follow
        header += bytes([crc8(header)])
        frame = header
        for c in range(channels):
            frame += b"\x02" + b"".join(struct.pack(">h", f[c]) for f in chunk)
        out += frame + struct.pack(">H", crc16(frame))
    return out


def with_byte_flipped(data, at):
    return data[:at] + bytes([data[at] ^ 0x20]) + data[at + 1:]


def flac_unlike_its_md5(samples, channels):
    """A signature that no audio has: libFLAC checks it at the end."""
    plain = flac(samples, channels)
    md5_at = 4 + 4 + 18
    return plain[:md5_at] + bytes(range(1, 17)) + plain[md5_at + 16:]


def wav_sizes_left_unset(samples, channels, data_size=0xFFFFFFFF, trailing=b""):
    """As ffmpeg writes a WAV file into a pipe: sizes it cannot go back to set."""
    plain = wav(samples, channels) + trailing
    data_at = plain.index(b"data") + 4
    return (plain[:4] + struct.pack("<I", 0xFFFFFFFF) + plain[8:data_at] + struct.pack("<I", data_size)
            + plain[data_at + 4:])


def ogg_page_starts(data):
    return [at for at in range(len(data) - 4) if data[at:at + 4] == b"OggS"]


def ogg_page_body_flipped(data):
    """A byte of audio in a page past the middle changed: it fails its CRC."""
    page = next(at for at in ogg_page_starts(data) if at > len(data) // 2)
    return with_byte_flipped(data, page + 27 + data[page + 26] + 2)


def riff_chunk(identifier, body):
    return identifier + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def bext(version, loudness=(0, 0, 0, 0, 0)):
    """A bext chunk body: description, originator, reference, date, time,
    time reference, version, UMID, the five loudness fields in hundredths,
    the reserved bytes, and a line of coding history."""
    fixed = (b"seed".ljust(256, b"\0") + b"vorlund".ljust(32, b"\0") + b"".ljust(32, b"\0") + b"2026-12-14"
             + b"12:00:00" + struct.pack("<QH", 0, version) + b"\0" * 64 + struct.pack("<5h", *loudness)
             + b"\0" * 180)
    return fixed + b"A=PCM,F=48000,W=16,M=stereo\r\n"


def wav_with_chunks(samples, channels, before_data, after_data=b""):
    """A PCM WAV with the given chunks around its data chunk."""
    fmt = struct.pack("<HHIIHH", 1, channels, RATE, RATE * channels * 2, channels * 2, 16)
    body = b"WAVE" + riff_chunk(b"fmt ", fmt) + before_data + riff_chunk(b"data", pcm16(samples)) + after_data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def wav8(frames, rate):
    """8-bit mono, long enough (0.45 s) for an integrated loudness, yet small."""
    import io
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(rate)
        w.writeframes(bytes(128 + round(100 * math.sin(2 * math.pi * 440 * i / rate)) for i in range(frames)))
    return out.getvalue()


# What ffmpeg makes of a short stereo tone, small enough for a seed.
ENCODINGS = {
    ".mp3": ["-c:a", "libmp3lame", "-b:a", "32k"],
    ".m4a": ["-c:a", "aac", "-b:a", "32k", "-movflags", "+faststart"],
    ".ogg": ["-c:a", "libvorbis", "-q:a", "0"],
    ".opus": ["-c:a", "libopus", "-b:a", "16k"],
    ".mkv": ["-c:a", "flac"],
    ".ac3": ["-c:a", "ac3", "-b:a", "64k"],
}


def encoded(source, extension, more=()):
    with tempfile.TemporaryDirectory() as folder:
        target = pathlib.Path(folder) / ("seed" + extension)
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", str(source)] + ENCODINGS[extension]
                       + list(more) + ["-map_metadata", "-1", "-fflags", "+bitexact", str(target)], check=True)
        return target.read_bytes()


def main(folder):
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    mono = tone(960, 1, 0.5)
    stereo = tone(480, 2, 0.25)
    silence = [[0, 0]] * 480
    seeds = {
        "tone-mono.wav": selector(".wav") + wav(mono, 1),
        "tone-stereo-json.wav": selector(".wav", json=True) + wav(stereo, 2),
        "tone-stereo-stdin.wav": selector(".wav", stdin=True) + wav(stereo, 2),
        "silence.wav": selector(".wav") + wav(silence, 2),
        "tone-8k-8bit.wav": selector(".wav") + wav8(3600, 8000),
        "tone-mono.aif": selector(".aif") + aiff(mono, 1),
        "aiff-claiming-65535-markers-and-notes.aif": selector(".aif") + aiff_claiming_65535_markers_and_notes(mono, 1),
        "tone-stereo-json.aif": selector(".aif", json=True) + aiff(stereo, 2),
        "tone-mono.flac": selector(".flac") + flac(mono, 1),
        "tone-stereo-json.flac": selector(".flac", json=True) + flac(stereo, 2),
        # The loudness a file carries: claims to check, and chunks around
        # which the writing is planned.
        "bext-v2-claims-check.wav": selector(".wav", writing="--check-bext")
        + wav_with_chunks(stereo, 2, riff_chunk(b"bext", bext(2, (-2300, 120, -150, -1800, -2000)))),
        "bext-v1-claims-check-json.wav": selector(".wav", json=True, writing="--check-bext")
        + wav_with_chunks(stereo, 2, riff_chunk(b"bext", bext(1))),
        "list-and-odd-chunk-write-bext.wav": selector(".wav", writing="--write-bext --dry-run")
        + wav_with_chunks(mono, 1, riff_chunk(b"LIST", b"INFOINAM" + struct.pack("<I", 5) + b"tone\0\0"),
                          riff_chunk(b"odd ", b"abc")),
        "tone-stereo-tag.flac": selector(".flac", writing="--tag=replaygain --dry-run") + flac(stereo, 2),
        # Damage libFLAC tells: a frame failing its CRC, audio unlike its MD5.
        "flac-frame-crc-mismatch.flac": selector(".flac") + with_byte_flipped(flac(mono, 1), 42 + 4 + 16 + 300),
        "flac-unlike-its-md5.flac": selector(".flac") + flac_unlike_its_md5(stereo, 2),
        # Sizes a writer left on a pipe, to the end of the file, and with a
        # partial frame at the end.
        "wav-sizes-left-unset.wav": selector(".wav") + wav_sizes_left_unset(stereo, 2),
        "wav-sizes-left-unset-json.wav": selector(".wav", json=True) + wav_sizes_left_unset(mono, 1, 0),
        "wav-sizes-left-unset-partial-frame.wav": selector(".wav") + wav_sizes_left_unset(stereo, 2, trailing=b"\1"),
    }
    if shutil.which("ffmpeg") is None:
        print("ffmpeg is missing: only the WAV, AIFF and FLAC seeds are written", file=sys.stderr)
    else:
        with tempfile.TemporaryDirectory() as scratch:
            source = pathlib.Path(scratch) / "tone.wav"
            source.write_bytes(wav(tone(4800, 2, 0.25), 2))
            for extension in ENCODINGS:
                seeds["tone-stereo" + extension] = selector(extension) + encoded(source, extension)
            seeds["tone-stereo-json.m4a"] = selector(".m4a", json=True) + encoded(source, ".m4a")
            seeds["tone-stereo-stdin.ogg"] = selector(".ogg", stdin=True) + encoded(source, ".ogg")
            seeds["tone-stereo-tag.opus"] = selector(".opus", writing="--tag=replaygain --dry-run") + encoded(
                source, ".opus")
            # An Ogg stream cut off, and one whose page fails its CRC, from
            # a file and from a pipe.
            # Pages of 20 ms, so that the damage falls among the audio.
            opus = encoded(source, ".opus", ["-page_duration", "20000"])
            seeds["opus-cut-off.opus"] = selector(".opus") + opus[:len(opus) * 6 // 10]
            seeds["opus-cut-off-stdin.opus"] = selector(".opus", stdin=True) + opus[:len(opus) * 6 // 10]
            seeds["opus-page-crc-mismatch.opus"] = selector(".opus") + ogg_page_body_flipped(opus)
            seeds["opus-page-crc-mismatch-stdin.opus"] = selector(".opus", stdin=True) + ogg_page_body_flipped(opus)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent / "seeds" / "audio-file")

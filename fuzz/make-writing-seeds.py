#!/usr/bin/env python3
"""Writes the loudness-writing target's seeds: small files of every kind the
writers take, each with room to write into in its own way (a bext chunk, a
JUNK chunk, neither; tags to replace, a stale gain on silence), made here
and with the ffmpeg command.

Each seed is one byte that picks the file's extension and what is written
(see selector), and then the file itself.
"""
import importlib.util
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).parent
_loader = importlib.util.spec_from_file_location("audio_seeds", HERE / "make-audio-seeds.py")
audio = importlib.util.module_from_spec(_loader)
_loader.loader.exec_module(audio)

# In the order FuzzLoudnessWriting.cpp keeps them.
EXTENSIONS = [".wav", ".flac", ".mp3", ".ogg", ".opus", ".m4a", ".aac"]
WRITING = ["--write-bext", "--tag=replaygain", "both"]


def selector(extension, writing):
    return bytes([ord("0") + EXTENSIONS.index(extension) + len(EXTENSIONS) * WRITING.index(writing)])


# 0.45 s of a tone (long enough for an integrated loudness), and of silence,
# mono at 8 kHz: small seeds run fast.
ENCODINGS = {
    "tone.flac": ["-f", "lavfi", "-i", "sine=frequency=997:sample_rate=8000:duration=0.45", "-metadata",
                  "title=Kept", "-c:a", "flac"],
    "silence-stale-gain.flac": ["-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono:d=0.45", "-metadata",
                                "replaygain_track_gain=+12.00 dB", "-c:a", "flac"],
    "tone.mp3": ["-f", "lavfi", "-i", "sine=frequency=997:sample_rate=8000:duration=0.45", "-metadata",
                 "replaygain_track_gain=-9.99 dB", "-id3v2_version", "3", "-c:a", "libmp3lame", "-b:a", "32k"],
    "tone.ogg": ["-f", "lavfi", "-i", "sine=frequency=997:sample_rate=8000:duration=0.45", "-c:a", "libvorbis",
                 "-q:a", "0"],
    "tone.opus": ["-f", "lavfi", "-i", "sine=frequency=997:sample_rate=8000:duration=0.45", "-c:a", "libopus",
                  "-b:a", "16k"],
    "tone.m4a": ["-f", "lavfi", "-i", "sine=frequency=997:sample_rate=8000:duration=0.45", "-c:a", "aac", "-b:a",
                 "32k"],
    "tone-id3.aac": ["-f", "lavfi", "-i", "sine=frequency=997:sample_rate=8000:duration=0.45", "-metadata",
                     "title=Kept", "-c:a", "aac", "-b:a", "32k", "-f", "adts", "-write_id3v2", "1"],
}


def encoded(name):
    with tempfile.TemporaryDirectory() as folder:
        target = pathlib.Path(folder) / name
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y"] + ENCODINGS[name] + ["-fflags", "+bitexact",
                                                                                         str(target)], check=True)
        return target.read_bytes()


def main(folder):
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    audio.RATE = 8000
    mono = audio.tone(3600, 1, 0.5)
    listing = audio.riff_chunk(b"LIST", b"INFOINAM" + audio.struct.pack("<I", 5) + b"tone\0\0")
    seeds = {
        "wav-bext-v1-in-place.wav": selector(".wav", "--write-bext")
        + audio.wav_with_chunks(mono, 1, audio.riff_chunk(b"bext", audio.bext(1))),
        "wav-junk-room.wav": selector(".wav", "--write-bext")
        + audio.wav_with_chunks(mono, 1, listing + audio.riff_chunk(b"JUNK", b"\0" * 1024)),
        "wav-pad-too-small-rewritten.wav": selector(".wav", "both")
        + audio.wav_with_chunks(mono, 1, audio.riff_chunk(b"PAD ", b"\0" * 100), audio.riff_chunk(b"odd ", b"abc")),
        "flac-made-here.flac": selector(".flac", "--tag=replaygain") + audio.flac(mono, 1),
    }
    if shutil.which("ffmpeg") is None:
        print("ffmpeg is missing: only the WAV and FLAC seeds made here are written", file=sys.stderr)
    else:
        for name in ENCODINGS:
            extension = pathlib.Path(name).suffix
            seeds[name] = selector(extension, "--tag=replaygain") + encoded(name)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else HERE / "seeds" / "loudness-writing")

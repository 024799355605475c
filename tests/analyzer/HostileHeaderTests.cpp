// Files whose headers lie, through the built vorlund-meter with its memory
// capped: chunks that claim far more bytes than the file holds, and AIFF
// files without sound data. Each must give a prompt error line or the same
// measurement as the honest file, and real metadata must still be read.
#include "MeterBinary.h"
#include "TestSignals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;

constexpr std::uint32_t claims1600MB = 1600u * 1000u * 1000u;

juce::MemoryBlock chunk (const char* id, const juce::MemoryBlock& body, std::uint32_t claimedLength, bool bigEndian)
{
    juce::MemoryOutputStream out;
    out.write (id, 4);
    if (bigEndian)
        out.writeIntBigEndian (static_cast<int> (claimedLength));
    else
        out.writeInt (static_cast<int> (claimedLength));
    out << body;
    return out.getMemoryBlock();
}

juce::MemoryBlock littleEndianWords (std::initializer_list<std::uint32_t> words)
{
    juce::MemoryOutputStream out;
    for (auto word : words)
        out.writeInt (static_cast<int> (word));
    return out.getMemoryBlock();
}

// A RIFF WAVE or FORM AIFF container around the chunks, its own length honest.
juce::MemoryBlock container (FileFormat format, const std::vector<juce::MemoryBlock>& chunks)
{
    juce::MemoryOutputStream body;
    body.write (format == FileFormat::wav ? "WAVE" : "AIFF", 4);
    for (const auto& c : chunks)
        body << c;
    juce::MemoryOutputStream out;
    out.write (format == FileFormat::wav ? "RIFF" : "FORM", 4);
    if (format == FileFormat::wav)
        out.writeInt (static_cast<int> (body.getDataSize()));
    else
        out.writeIntBigEndian (static_cast<int> (body.getDataSize()));
    out << body.getMemoryBlock();
    return out.getMemoryBlock();
}

// An AIFF COMM chunk: channels, frames, bits, 48 kHz as an 80-bit float.
juce::MemoryBlock aiffComm (int channels, std::uint32_t frames, int bits)
{
    juce::MemoryOutputStream body;
    body.writeShortBigEndian (static_cast<short> (channels));
    body.writeIntBigEndian (static_cast<int> (frames));
    body.writeShortBigEndian (static_cast<short> (bits));
    const std::uint8_t rate48k[10] = { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };
    body.write (rate48k, sizeof (rate48k));
    return chunk ("COMM", body.getMemoryBlock(), static_cast<std::uint32_t> (body.getDataSize()), true);
}

juce::File writeBytes (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    const auto file = folder.getChildFile (name);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// The file's bytes with the chunks appended after its audio data, where the
// readers look for more metadata, and the container's length taking them in.
juce::MemoryBlock withChunksAppended (const juce::File& file, FileFormat format,
                                      const std::vector<juce::MemoryBlock>& chunks)
{
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData (bytes))
        return {};
    for (const auto& c : chunks)
        bytes.append (c.getData(), c.getSize());
    const auto length = static_cast<std::uint32_t> (bytes.getSize() - 8);
    const auto stored = format == FileFormat::aiff ? juce::ByteOrder::swapIfLittleEndian (length)
                                                   : juce::ByteOrder::swapIfBigEndian (length);
    bytes.copyFrom (&stored, 4, sizeof (stored));
    return bytes;
}

// A file's JSON report without its name, to compare two files' readings.
juce::String readingsOf (const std::string& json)
{
    auto report = juce::JSON::parse (juce::String (json))["files"][0];
    if (auto* object = report.getDynamicObject())
        object->removeProperty ("file");
    return juce::JSON::toString (report, true);
}

// ------------------------------------------------- small files that lie

struct LyingFileCase
{
    const char* name;
    const char* fileName;
    std::function<juce::MemoryBlock()> bytes;
    std::string reason;
};

void PrintTo (const LyingFileCase& c, std::ostream* os) { *os << c.name; }

const std::string noAudio = "contains no audio (0 samples)";
const std::string notAudio = "not an audio or video file in any known format";
const std::string damagedAiff =
    "damaged or cut off: its AIFF header cannot be read (Invalid data found when processing input)";

const LyingFileCase lyingFileCases[] = {
    { "WavSmplChunkClaims1600MB", "smpl.wav",
      [] { return container (FileFormat::wav, { chunk ("smpl", littleEndianWords ({ 0 }), claims1600MB, false) }); },
      notAudio },
    // Left to FFmpeg, which takes a block for the coding history it claims.
    { "WavBextBeforeFmtClaims1600MB", "bext-first.wav",
      []
      { return container (FileFormat::wav, { chunk ("bext", juce::MemoryBlock (700, true), claims1600MB, false) }); },
      "damaged or cut off: its WAV header cannot be read (a size in it is far too large)" },
    { "AiffInstChunkClaims1600MB", "inst.aif",
      [] { return container (FileFormat::aiff, { chunk ("INST", littleEndianWords ({ 0 }), claims1600MB, true) }); },
      damagedAiff },
    // Two billion frames announced and no SSND chunk to hold them; with no
    // bits per sample there is not even a read that could come up short.
    { "AiffCommWithoutSsnd", "no-ssnd.aif",
      [] { return container (FileFormat::aiff, { aiffComm (2, 2000000000u, 16) }); }, noAudio },
    { "AiffCommWithoutSsndOrBits", "no-bits.aif",
      [] { return container (FileFormat::aiff, { aiffComm (2, 2000000000u, 0) }); }, noAudio },
    // A sample size with its top bit set, which JUCE's reader took for four
    // billion bits: a frame of half a gigabyte, more than it reads in one go,
    // so it read no frame and tried again for ever.
    { "AiffFrameOfHalfAGigabyte", "huge-frame.aif",
      []
      {
          const auto sound = chunk ("SSND", juce::MemoryBlock (8200, true), claims1600MB, true);
          return container (FileFormat::aiff, { aiffComm (1, 960, 0xf910), sound });
      },
      damagedAiff },
};

class LyingFile : public ::testing::TestWithParam<LyingFileCase>
{
protected:
    TemporaryFolder folder;
};

TEST_P (LyingFile, NamedErrorWithinLimitedMemory)
{
    const auto& c = GetParam();
    const auto file = pathOf (writeBytes (folder.path(), c.fileName, c.bytes()));
    const auto outcome = runMeterBinaryWithMemoryLimit ({ file });

    EXPECT_EQ (outcome.exitCode, 2);
    EXPECT_EQ (outcome.err, "vorlund-meter: " + file + ": " + c.reason + "\n");
    EXPECT_EQ (outcome.out, "");
}

INSTANTIATE_TEST_SUITE_P (GeneratedFiles, LyingFile, ::testing::ValuesIn (lyingFileCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// ------------------------------------- honest audio, a lying chunk after it

struct LyingChunkCase
{
    const char* name;
    FileFormat format;
    const char* id;
    std::function<juce::MemoryBlock()> body;
    std::uint32_t claimedLength;
};

void PrintTo (const LyingChunkCase& c, std::ostream* os) { *os << c.name; }

// smpl: 36 bytes of fields, the loop count last but one.
juce::MemoryBlock smplWithLoops (std::uint32_t loops) { return littleEndianWords ({ 0, 0, 0, 60, 0, 0, 0, loops, 0 }); }

juce::MemoryBlock adtlWithEmptyLabel()
{
    juce::MemoryOutputStream out;
    out.write ("adtl", 4);
    out << chunk ("labl", {}, 0, false);
    return out.getMemoryBlock();
}

const LyingChunkCase lyingChunkCases[] = {
    { "WavSmplClaims1600MBWithEndlessLoops", FileFormat::wav, "smpl", [] { return smplWithLoops (0x7fffffffu); },
      claims1600MB },
    // Small enough to be allocated, but its cue count fills the memory with
    // entries unless the chunk ends with the file.
    { "WavCueClaims200MBWithEndlessCues", FileFormat::wav, "cue ", [] { return littleEndianWords ({ 0x7fffffffu }); },
      200u * 1000u * 1000u },
    { "WavBextClaims1600MB", FileFormat::wav, "bext", [] { return juce::MemoryBlock (16, true); }, claims1600MB },
    { "WavInstClaims1600MB", FileFormat::wav, "inst", [] { return juce::MemoryBlock (8, true); }, claims1600MB },
    { "WavIxmlClaims1600MB", FileFormat::wav, "iXML", [] { return juce::MemoryBlock (8, true); }, claims1600MB },
    // Not UTF-8: a lead byte cut short by the ';' that ends the text. Its
    // length leaves JUCE's copy no spare bytes for a step past the end.
    { "WavIxmlWithACharacterCutShort", FileFormat::wav, "iXML",
      [] { return juce::MemoryBlock ("<BWFXML>abcd&\xf0;", 15); }, 15 },
    // Read at the end of the file for ever, unless the chunk ends there.
    { "WavListAdtlClaims1600MB", FileFormat::wav, "LIST", adtlWithEmptyLabel, claims1600MB },
    { "AiffInstClaims1600MB", FileFormat::aiff, "INST", [] { return juce::MemoryBlock (20, true); }, claims1600MB },
};

class LyingChunk : public ::testing::TestWithParam<LyingChunkCase>
{
protected:
    TemporaryFolder folder;
};

TEST_P (LyingChunk, MeasuredAsWithoutItWithinLimitedMemory)
{
    const auto& c = GetParam();
    const auto audio = ProgrammeBuilder (testRate, 2).noise (2.0, -20.0, 5).build();
    const auto honest = writeAudioFile (folder.path(), "honest", audio, testRate, c.format);

    const auto bytes = withChunksAppended (honest, c.format,
                                           { chunk (c.id, c.body(), c.claimedLength, c.format == FileFormat::aiff) });
    ASSERT_GT (bytes.getSize(), 0u);
    const auto lying = writeBytes (folder.path(), juce::String ("lying") + extensionFor (c.format), bytes);

    const auto expected = runMeterBinary ({ "--json", pathOf (honest) });
    ASSERT_EQ (expected.exitCode, 0) << expected.err;
    const auto outcome = runMeterBinaryWithMemoryLimit ({ "--json", pathOf (lying) });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ (readingsOf (outcome.out), readingsOf (expected.out));
}

INSTANTIATE_TEST_SUITE_P (GeneratedFiles, LyingChunk, ::testing::ValuesIn (lyingChunkCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// ------------------------- a chunk that FFmpeg's WAV reader takes memory for

// Two seconds of mu-law noise, which JUCE's WAV reader leaves to FFmpeg's.
juce::MemoryBlock muLawWav (const std::vector<juce::MemoryBlock>& chunksAfterTheAudio)
{
    constexpr int channels = 2, rate = 48000, seconds = 2;
    juce::MemoryOutputStream format;
    format.writeShort (7); // WAVE_FORMAT_MULAW
    format.writeShort (channels);
    format.writeInt (rate);
    format.writeInt (rate * channels);
    format.writeShort (channels);
    format.writeShort (8);
    juce::MemoryBlock samples (static_cast<size_t> (rate * channels * seconds));
    juce::Random random (11);
    for (size_t i = 0; i < samples.getSize(); ++i)
        samples[i] = static_cast<char> (random.nextInt (256));
    std::vector<juce::MemoryBlock> chunks{
        chunk ("fmt ", format.getMemoryBlock(), static_cast<std::uint32_t> (format.getDataSize()), false),
        chunk ("data", samples, static_cast<std::uint32_t> (samples.getSize()), false)
    };
    chunks.insert (chunks.end(), chunksAfterTheAudio.begin(), chunksAfterTheAudio.end());
    return container (FileFormat::wav, chunks);
}

// FFmpeg sized and zeroed a block by the length an INFO entry claims, checked
// only against the LIST chunk's own claim: this 200 kB file took 1.5 GB.
TEST (FfmpegRead, AListInfoEntryThatClaimsGigabytesTakesNone)
{
    TemporaryFolder folder;
    juce::MemoryOutputStream info;
    info.write ("INFO", 4);
    info << chunk ("INAM", juce::MemoryBlock (16, true), 1500u * 1000u * 1000u, false);
    const auto lie = chunk ("LIST", info.getMemoryBlock(), 1600u * 1000u * 1000u, false);
    const auto honest = writeBytes (folder.path(), "honest.wav", muLawWav ({}));
    const auto lying = writeBytes (folder.path(), "lying.wav", muLawWav ({ lie }));

    const auto expected = runMeterBinary ({ "--json", pathOf (honest) });
    ASSERT_EQ (expected.exitCode, 0) << expected.err;
    ASSERT_THAT (expected.out, ::testing::HasSubstr ("\"codec\": \"pcm_mulaw\""));
    ASSERT_GT (expected.peakResidentBytes, 0u) << "the runner reports no memory to compare";
    const auto outcome = runMeterBinary ({ "--json", pathOf (lying) });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ (readingsOf (outcome.out), readingsOf (expected.out));
    EXPECT_LT (outcome.peakResidentBytes, expected.peakResidentBytes + (256u << 20));
}

// ------------------------------------------------- real metadata still read

juce::File writeWithMetadata (const juce::File& folder, const juce::String& name, FileFormat format,
                              const juce::AudioBuffer<float>& audio, const juce::StringPairArray& metadata)
{
    const auto file = folder.getChildFile (name + extensionFor (format));
    std::unique_ptr<juce::AudioFormat> audioFormat;
    if (format == FileFormat::wav)
        audioFormat = std::make_unique<juce::WavAudioFormat>();
    else
        audioFormat = std::make_unique<juce::AiffAudioFormat>();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (audioFormat->createWriterFor (
        stream.get(), testRate, static_cast<unsigned int> (audio.getNumChannels()), 24, metadata, 0));
    if (writer == nullptr)
        return {};
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

juce::StringPairArray metadataOf (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return reader != nullptr ? reader->metadataValues : juce::StringPairArray();
}

juce::StringPairArray instrumentWithCues()
{
    juce::StringPairArray metadata;
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{ { "MidiUnityNote", "62" },
                                                                                      { "LowNote", "36" },
                                                                                      { "HighNote", "96" },
                                                                                      { "NumSampleLoops", "2" },
                                                                                      { "Loop0Start", "4800" },
                                                                                      { "Loop0End", "9600" },
                                                                                      { "Loop1Start", "24000" },
                                                                                      { "Loop1End", "72000" },
                                                                                      { "NumCuePoints", "2" },
                                                                                      { "Cue0Identifier", "1" },
                                                                                      { "Cue0Offset", "4800" },
                                                                                      { "Cue1Identifier", "2" },
                                                                                      { "Cue1Offset", "48000" },
                                                                                      { "NumCueLabels", "2" },
                                                                                      { "CueLabel0Identifier", "1" },
                                                                                      { "CueLabel0Text", "verse" },
                                                                                      { "CueLabel1Identifier", "2" },
                                                                                      { "CueLabel1Text", "chorus" } })
        metadata.set (key, value);
    return metadata;
}

TEST (RealMetadata, StillReadAndMeasuredAsWithout)
{
    TemporaryFolder folder;
    const auto audio = ProgrammeBuilder (testRate, 2).noise (2.0, -20.0, 7).build();
    const auto written = instrumentWithCues();

    for (const auto format : { FileFormat::wav, FileFormat::aiff })
    {
        SCOPED_TRACE (extensionFor (format));
        const auto plain = writeWithMetadata (folder.path(), "plain", format, audio, {});
        const auto tagged = writeWithMetadata (folder.path(), "tagged", format, audio, written);
        ASSERT_TRUE (plain.existsAsFile() && tagged.existsAsFile());

        // AIFF keeps no loop positions.
        const auto read = metadataOf (tagged);
        auto keys = std::vector<const char*>{ "MidiUnityNote", "LowNote",       "HighNote",
                                              "Cue1Offset",    "CueLabel0Text", "CueLabel1Text" };
        if (format == FileFormat::wav)
            for (const auto* key : { "NumSampleLoops", "Loop0Start", "Loop1End", "NumCuePoints", "Cue0Identifier" })
                keys.push_back (key);
        for (const auto* key : keys)
            EXPECT_EQ (read.getValue (key, "(missing)"), written[key]) << key;

        const auto expected = runMeterBinary ({ "--json", pathOf (plain) });
        ASSERT_EQ (expected.exitCode, 0) << expected.err;
        const auto outcome = runMeterBinaryWithMemoryLimit ({ "--json", pathOf (tagged) });
        ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ (readingsOf (outcome.out), readingsOf (expected.out));
    }
}

// AIFF MARK and COMT chunks of honest length whose counts claim 65,535
// entries but hold one: read past the chunk, a 1 kB file listed 160,000
// metadata entries and took seconds.
juce::MemoryBlock aiffChunkClaimingAllEntries (const char* id, const std::function<void (juce::OutputStream&)>& entry)
{
    juce::MemoryOutputStream body;
    body.writeShortBigEndian (static_cast<short> (0xffff));
    entry (body);
    return chunk (id, body.getMemoryBlock(), static_cast<std::uint32_t> (body.getDataSize()), true);
}

TEST (AiffMarkersAndNotes, OnlyThoseTheChunkHoldsAreRead)
{
    TemporaryFolder folder;
    const auto audio = ProgrammeBuilder (testRate, 2).noise (2.0, -20.0, 9).build();
    const auto plain = writeWithMetadata (folder.path(), "plain", FileFormat::aiff, audio, {});
    ASSERT_TRUE (plain.existsAsFile());

    const auto marker = aiffChunkClaimingAllEntries ("MARK",
                                                     [] (juce::OutputStream& out)
                                                     {
                                                         out.writeShortBigEndian (1);  // identifier
                                                         out.writeIntBigEndian (4800); // position
                                                         out.writeByte (5); // Pascal string, odd: no pad byte
                                                         out.write ("verse", 5);
                                                     });
    const auto note = aiffChunkClaimingAllEntries ("COMT",
                                                   [] (juce::OutputStream& out)
                                                   {
                                                       out.writeIntBigEndian (0);   // time stamp
                                                       out.writeShortBigEndian (1); // marker
                                                       out.writeShortBigEndian (6); // text length, even: no pad byte
                                                       out.write ("chorus", 6);
                                                   });
    const auto tagged =
        writeBytes (folder.path(), "tagged.aif", withChunksAppended (plain, FileFormat::aiff, { marker, note }));

    const auto read = metadataOf (tagged);
    const std::pair<const char*, const char*> expected[] = {
        { "NumCuePoints", "1" }, { "Cue0Offset", "4800" },     { "CueLabel0Text", "verse" },
        { "NumCueNotes", "1" },  { "CueNote0Text", "chorus" }, { "CueNote0Identifier", "1" },
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ (read.getValue (key, "(missing)"), juce::String (value)) << key;
    EXPECT_FALSE (read.containsKey ("CueNote1Text"));
    EXPECT_LT (read.size(), 20);

    const auto honest = runMeterBinary ({ "--json", pathOf (plain) });
    ASSERT_EQ (honest.exitCode, 0) << honest.err;
    const auto outcome = runMeterBinaryWithMemoryLimit ({ "--json", pathOf (tagged) });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ (readingsOf (outcome.out), readingsOf (honest.out));
}

} // namespace
} // namespace vorlund::analyzer

// vorlund-meter writing into a user's file never loses or damages it: a file
// still being recorded, its hard links and extended attributes, its write
// permission, stale gains and what a file is called in the report, each run
// through the built binary on real files.
#include "FfmpegFixtures.h"
#include "MeterBinary.h"
#include "RiffTestFiles.h"
#include "TestSignals.h"
#include "tagging/BextWriter.h"
#include "tagging/ExtendedAttributes.h"
#include "tagging/InPlaceEdit.h"
#include "tagging/TagWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;
using namespace vorlund::analyzer::riff;
using ::testing::HasSubstr;
using ::testing::Not;

// Follows symbolic links, as stat does. The check is an EXPECT because GoogleTest's ASSERT macros
// return without a value and so cannot be used in a function that returns one.
struct stat statusOf (const juce::File& file)
{
    struct stat status
    {
    };
    EXPECT_EQ (::stat (file.getFullPathName().toRawUTF8(), &status), 0) << pathOf (file);
    return status;
}

// The value of an extended attribute, or "(none)" if it cannot be read. That includes a value
// longer than the 256-byte buffer, for which getxattr fails instead of cutting it short.
std::string attribute (const juce::File& file, const char* name)
{
    char value[256]{};
    const auto size = ::getxattr (file.getFullPathName().toRawUTF8(), name, value, sizeof (value));
    // Attribute values carry no terminating zero, so the string is built from the returned size.
    return size < 0 ? std::string ("(none)") : std::string (value, static_cast<std::size_t> (size));
}

// Creates the attribute or replaces its value, as flags of 0 allow. A failed ASSERT leaves this
// helper only; the calling test runs on with the failure recorded.
void setAttribute (const juce::File& file, const char* name, const std::string& value)
{
    ASSERT_EQ (::setxattr (file.getFullPathName().toRawUTF8(), name, value.data(), value.size(), 0), 0)
        << std::strerror (errno);
}

// The kinds of WAV file, by where the loudness would go.
enum class WavRoom
{
    bextChunk, // a version 1 chunk of full size: its fields are updated in place
    junkChunk, // a JUNK chunk before the audio with room for a new chunk
    noRoom     // neither: the file must be rewritten
};

// Builds the input files in a folder of the test's own and counts what is in it afterwards. The
// tests run the meter binary on these files or call the writers directly, then compare bytes,
// inodes, attributes and messages.
class SafeWriting : public ::testing::Test
{
protected:
    // A -23 LUFS programme with a LIST chunk, and whatever room is asked for,
    // before its audio, which is the last chunk, as a recorder leaves it.
    juce::File wav (const juce::String& name, WavRoom room, double seconds = 2.0)
    {
        const auto audio = ProgrammeBuilder (testRate, 2).sine (seconds, -23.0, 997.0).build();
        const auto file = writeAudioFile (folder.path(), name, audio, testRate, FileFormat::wav);
        auto chunks = splitRiff (loadBytes (file)).chunks;
        // Whatever else the audio writer put in the file is dropped, so that the room asked for is
        // the only room there is.
        std::erase_if (chunks, [] (const TestChunk& c) { return c.id != "fmt " && c.id != "data"; });
        // The IART size of 5 counts "Band" and its terminating zero; the second zero is the
        // padding that brings the entry to an even length.
        std::vector<TestChunk> before{ { "LIST",
                                         std::string ("INFO") + "IART" + littleEndian (5, 4) + "Band" + '\0' + '\0' } };
        // 602 fixed bytes and 29 of coding history make an odd 631, so riffFile adds a pad byte
        // after this chunk.
        if (room == WavRoom::bextChunk)
            before.push_back ({ "bext", bextPayload (1, "A=PCM,F=48000,W=16,M=stereo\r\n") });
        // 1024 bytes are more than the 602 that a bext payload without coding history takes.
        if (room == WavRoom::junkChunk)
            before.push_back ({ "JUNK", std::string (1024, '\0') });
        // The data chunk is the last one left, so inserting before it puts the new chunks ahead of
        // the audio. Recorder relies on data staying last: it appends at the end of the file and
        // grows that chunk's size.
        chunks.insert (chunks.end() - 1, before.begin(), before.end());
        saveBytes (file, riffFile (chunks));
        return file;
    }

    juce::File flac (const juce::String& name, double level)
    {
        const auto audio = ProgrammeBuilder (testRate, 2).sine (2.0, level, 997.0).build();
        return writeAudioFile (folder.path(), name, audio, testRate, FileFormat::flac);
    }

    // Directories count too. Tests compare this with the number of files they made, so a temporary
    // file left behind by a writer shows up as one too many.
    int filesInFolder() const { return folder.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"); }

    TemporaryFolder folder;
};

// ------------------------------------------------------------------ a recording still going on

// Appends audio to a WAV file and rewrites its RIFF and data sizes, as a
// recorder does after each block, through its own open file; it keeps what
// the file must hold.
class Recorder
{
public:
    // The starting contents are read before any block is added; from then on expected follows each
    // write, and is what the file must equal at the end.
    explicit Recorder (const juce::File& file) : expected (loadBytes (file))
    {
        // Opened without truncating. O_CLOEXEC keeps the descriptor out of the meter started
        // later, which would otherwise hold the file open for writing itself.
        fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
        EXPECT_GE (fd, 0);
        // The size field comes straight after the four letters of the chunk's id.
        dataSizeAt = expected.rfind ("data") + 4;
    }
    // Closes the file when a failed ASSERT ends the test before it calls stop.
    ~Recorder() { stop(); }

    // Adds 480 stereo frames of 16 bits, 1920 bytes, at the end of the file. The audio is written
    // before the two sizes, so the header never claims bytes that are not there yet.
    void appendBlock()
    {
        std::string block;
        for (int i = 0; i < 480 * 2; ++i)
            block += littleEndian (static_cast<std::uint16_t> ((i * 131) % 3000), 2);
        // Taken before expected grows, since this is where the block goes.
        const auto end = static_cast<off_t> (expected.size());
        ASSERT_EQ (::pwrite (fd, block.data(), block.size(), end), static_cast<ssize_t> (block.size()));
        expected += block;
        // The RIFF size leaves out its own id and size field, 8 bytes. The data size counts what
        // follows its size field, which runs to the end of the file because data is the last
        // chunk.
        const auto riffSize = littleEndian (expected.size() - 8, 4);
        const auto dataSize = littleEndian (expected.size() - dataSizeAt - 4, 4);
        expected.replace (4, 4, riffSize);
        expected.replace (dataSizeAt, 4, dataSize);
        ASSERT_EQ (::pwrite (fd, riffSize.data(), 4, 4), 4);
        ASSERT_EQ (::pwrite (fd, dataSize.data(), 4, static_cast<off_t> (dataSizeAt)), 4);
    }

    // Everything it wrote, in order.
    const std::string& stop()
    {
        if (fd >= 0)
            ::close (fd);
        // Makes a second call harmless: the destructor calls stop again, and must not close a
        // descriptor number that may by then belong to another file.
        fd = -1;
        return expected;
    }

private:
    std::string expected;
    std::size_t dataSizeAt = 0;
    int fd = -1;
};

// How far the process has read into the file, from /proc; nothing while it
// does not have it open.
std::optional<std::int64_t> readPosition (pid_t process, const juce::File& file)
{
    // Each entry in this directory is a link named after a descriptor number and pointing at the
    // open file. The loop looks for the link that leads to the file, then reads the "pos:" line of
    // the fdinfo entry with the same number.
    const auto folder = "/proc/" + std::to_string (process) + "/fd";
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (folder), false, "*", juce::File::findFiles))
    {
        const auto fd = entry.getFile().getFileName();
        if (juce::File (entry.getFile()).getLinkedTarget() != file)
            continue;
        const auto info =
            juce::File ("/proc/" + std::to_string (process) + "/fdinfo/" + fd.toStdString()).loadFileAsString();
        return info.fromFirstOccurrenceOf ("pos:", false, false).trim().getLargeIntValue();
    }
    // Reached before the process has opened the file, after it has closed it, and once it has
    // ended.
    return std::nullopt;
}

// The recorder adds a block while the meter is part way through measuring:
// the file it would write into is not the one it measured.
TEST_F (SafeWriting, AFileStillBeingRecordedIsRefusedAndKeepsEveryByteItsRecorderWrote)
{
    // One round for each kind of room, since updating a chunk, replacing padding and rewriting the
    // file must all refuse.
    for (const auto room : { WavRoom::bextChunk, WavRoom::junkChunk, WavRoom::noRoom })
    {
        // Long enough that the meter is caught well inside its audio.
        const auto file = wav ("take-" + juce::String (static_cast<int> (room)), room, 120.0);
        // Open before the meter starts and until after it ends, as with a real recording in
        // progress.
        Recorder recorder (file);
        RunningProcess meter (VORLUND_METER_BINARY, { "--write-bext", "--no-progress", pathOf (file) });
        ASSERT_TRUE (meter.started());
        // The meter must have read more than 1 MiB, so that it is past the header and into the
        // audio when it is stopped.
        constexpr std::int64_t wellInside = 1 << 20;
        // The state letter follows the command name, which stands in parentheses and may contain
        // some itself, hence the search for the last one. Z marks a process that has ended but has
        // not been waited for; without that check the loop would spin for ever if the meter
        // finished early.
        const auto stat = juce::File ("/proc/" + std::to_string (meter.processId()) + "/stat");
        for (;;)
        {
            const auto position = readPosition (meter.processId(), file);
            const auto ended = stat.loadFileAsString().fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z");
            if (position.value_or (0) > wellInside || ended)
                break;
            std::this_thread::yield();
        }
        // Had the meter already ended, the block would land after the measurement and the test
        // would prove nothing, so that counts as a failure.
        ASSERT_TRUE (meter.pause()) << "the meter ended before it could be stopped inside the file";
        // Written while the meter is stopped, so the change falls inside the measurement whatever
        // the speed of the machine.
        recorder.appendBlock();
        meter.resume();
        const auto outcome = meter.wait();
        // A copy, taken once the last block is in; it is what the file must still hold after the
        // meter's refusal.
        const auto recorded = recorder.stop();

        EXPECT_EQ (outcome.exitCode, 2) << outcome.out;
        EXPECT_THAT (outcome.out, Not (HasSubstr ("Written\n")));
        // Measured before the recorder's latest block: the measurement is not of this file.
        EXPECT_THAT (outcome.err, HasSubstr (pathOf (file)
                                             + ": changed since it was measured (still being "
                                               "written?); nothing written\n"));
        // Compared inside EXPECT_TRUE so that a mismatch prints the two lengths and not megabytes
        // of audio.
        EXPECT_TRUE (loadBytes (file) == recorded) << "room " << static_cast<int> (room) << ": the file holds "
                                                   << loadBytes (file).size() << " bytes of " << recorded.size();
    }
    // One file per round. A fourth would be a temporary file that a refused rewrite left behind.
    EXPECT_EQ (filesInFolder(), 3);
}

// A recorder between two of its writes: the file is the one measured, but it
// is still open for writing, and what comes next must land in the file the
// name leads to.
TEST_F (SafeWriting, AFileOpenForWritingIsUpdatedInPlaceOrRefusedNeverReplaced)
{
    for (const auto room : { WavRoom::bextChunk, WavRoom::junkChunk, WavRoom::noRoom })
    {
        const auto file = wav ("idle-" + juce::String (static_cast<int> (room)), room);
        // Held open across both runs below, without writing, so that the file's contents stay the
        // ones measured.
        const int recorder = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE (recorder, 0);
        // The dry run says beforehand what the run does.
        const auto dryRun = runMeterBinary ({ "--write-bext", "--dry-run", "--no-progress", pathOf (file) });
        const auto outcome = runMeterBinary ({ "--write-bext", "--no-progress", pathOf (file) });
        // Only the exit codes are compared here; the wording is compared below for the refused
        // case.
        EXPECT_EQ (dryRun.exitCode, outcome.exitCode) << dryRun.out << dryRun.err;

        const std::string block (960, '\x11');
        // The end is found through the recorder's own descriptor. Had the meter put a new file
        // under the name, this descriptor would still lead to the old one, and the block would be
        // missing when the file is read by name.
        const auto end = ::lseek (recorder, 0, SEEK_END);
        EXPECT_EQ (::pwrite (recorder, block.data(), block.size(), end), static_cast<ssize_t> (block.size()));
        ::close (recorder);
        const auto bytes = loadBytes (file);
        EXPECT_EQ (bytes.size(), static_cast<std::size_t> (end) + block.size()) << "room " << static_cast<int> (room);
        EXPECT_TRUE (bytes.ends_with (block)) << "room " << static_cast<int> (room) << ": the recorder's block is lost";
        // Without room the loudness needs a rewrite, which would cut the recorder off from the
        // name, so it is refused. The other two kinds are edited within the same file and succeed.
        if (room == WavRoom::noRoom)
        {
            EXPECT_EQ (outcome.exitCode, 2) << outcome.out;
            EXPECT_THAT (outcome.err, HasSubstr (pathOf (file) + ": is open for writing in another program"));
            EXPECT_EQ (dryRun.err, outcome.err);
        }
        else
        {
            EXPECT_EQ (outcome.exitCode, 0) << outcome.err;
            EXPECT_THAT (outcome.out, HasSubstr ("Written\n"));
        }
    }
    EXPECT_EQ (filesInFolder(), 3);

    // Tags are always a rewrite.
    const auto tagged = flac ("held.flac", -20.0);
    const auto before = loadBytes (tagged);
    const int writer = ::open (tagged.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE (writer, 0);
    // The second value merely repeats an option already in the list, which makes that round the
    // real run. Both rounds must refuse.
    for (const auto* dryRun : { "--dry-run", "--no-progress" })
    {
        const auto outcome = runMeterBinary ({ "--tag", "replaygain", dryRun, "--no-progress", pathOf (tagged) });
        EXPECT_EQ (outcome.exitCode, 2) << dryRun << ": " << outcome.out;
        EXPECT_THAT (outcome.err, HasSubstr (pathOf (tagged) + ": is open for writing in another program")) << dryRun;
    }
    ::close (writer);
    EXPECT_TRUE (loadBytes (tagged) == before);
}

// ------------------------------------------------------------------ in place, links and attributes

TEST_F (SafeWriting, InPlaceKeepsHardLinksAndAttributesARewriteKeepsAttributesAndRefusesLinks)
{
    // Each row gives the kind of room, whether the file has a second name, and the exit code and
    // message expected. The last two rows differ only in the link: the same rewrite succeeds
    // without one and is refused with it.
    const struct
    {
        const char* name;
        WavRoom room;
        bool linked;
        int exitCode;
        const char* said;
    } cases[] = {
        { "chunk", WavRoom::bextChunk, true, 0, ": bext chunk raised from version 1 to 2, in place\n" },
        { "junk", WavRoom::junkChunk, true, 0, ": bext chunk added (version 2), in place of padding\n" },
        { "rewritten", WavRoom::noRoom, false, 0, ": bext chunk added (version 2), the file rewritten\n" },
        { "linked", WavRoom::noRoom, true, 2,
          ": has 1 other hard link, which would keep the old contents if it were rewritten; nothing written\n" },
    };
    for (const auto& c : cases)
    {
        const auto file = wav (c.name, c.room);
        // Set before the run, and expected afterwards in every row, the rewritten file included.
        setAttribute (file, "user.take", "3");
        const auto link = file.getSiblingFile (juce::String (c.name) + "-link.wav");
        if (c.linked)
        {
            ASSERT_EQ (::link (file.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
        }
        // The contents and inode from before the run: the first tells whether anything was
        // written, the second whether the name still leads to the same file.
        const auto before = loadBytes (file);
        const auto inode = statusOf (file).st_ino;

        const auto outcome = runMeterBinary ({ "--write-bext", "--no-progress", pathOf (file) });
        EXPECT_EQ (outcome.exitCode, c.exitCode) << c.name << ": " << outcome.err;
        // The two outputs are joined because success is reported on one and refusal on the other.
        EXPECT_THAT (outcome.out + outcome.err, HasSubstr (pathOf (file) + c.said)) << c.name;
        EXPECT_EQ (attribute (file, "user.take"), "3") << c.name;
        if (c.exitCode != 0)
        {
            EXPECT_TRUE (loadBytes (file) == before) << c.name;
        }
        else
        {
            EXPECT_TRUE (loadBytes (file) != before) << c.name;
        }
        // Both names must still share one inode and the same bytes, whether the file was edited in
        // place or refused. A rewrite under one name would leave the link with the old contents.
        if (c.linked)
        {
            EXPECT_EQ (statusOf (file).st_ino, inode) << c.name;
            EXPECT_TRUE (loadBytes (link) == loadBytes (file)) << c.name;
        }
    }
}

TEST_F (SafeWriting, TagsKeepAttributesAndAHardLinkedFileIsRefused)
{
    const auto kept = flac ("kept", -16.0);
    setAttribute (kept, "user.origin", "mastering");
    const auto linked = flac ("linked", -16.0);
    const auto link = linked.getSiblingFile ("linked-link.flac");
    ASSERT_EQ (::link (linked.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    const auto linkedBefore = loadBytes (linked);

    // Both files go into one run: the refused one must not keep the other from being tagged, yet
    // the exit code still reports it.
    const auto outcome = runMeterBinary ({ "--tag", "replaygain", "--no-progress", pathOf (kept), pathOf (linked) });
    EXPECT_EQ (outcome.exitCode, 2);
    EXPECT_THAT (outcome.out, HasSubstr (pathOf (kept) + ": FLAC tags\n"));
    EXPECT_EQ (attribute (kept, "user.origin"), "mastering");
    // The whole error output is compared, so a message about the file that was tagged would fail
    // too.
    EXPECT_EQ (outcome.err, "vorlund-meter: " + pathOf (linked)
                                + ": has 1 other hard link, which would keep the old contents if it were rewritten; "
                                  "nothing written\n");
    EXPECT_TRUE (loadBytes (linked) == linkedBefore);
    EXPECT_TRUE (loadBytes (link) == linkedBefore);
}

// ------------------------------------------------------------------ permission

// The tests run as root, whom the kernel lets write anything: a file that
// nobody may write is refused all the same, by its mode.
TEST_F (SafeWriting, AFileWithoutWritePermissionIsRefusedWithThatReason)
{
    // The option and its value form a single argument here, so that every row fits the same
    // argument list.
    const struct
    {
        juce::File file;
        const char* option;
    } cases[] = {
        { wav ("chunk", WavRoom::bextChunk), "--write-bext" },
        { wav ("junk", WavRoom::junkChunk), "--write-bext" },
        { wav ("rewritten", WavRoom::noRoom), "--write-bext" },
        { flac ("song", -16.0), "--tag=replaygain" },
    };
    for (const auto& c : cases)
    {
        // Read permission stays, so the file can be measured and it is the write that is refused.
        ASSERT_EQ (::chmod (c.file.getFullPathName().toRawUTF8(), 0444), 0);
        const auto before = loadBytes (c.file);
        for (const auto* dryRun : { "--dry-run", "--no-progress" })
        {
            const auto outcome = runMeterBinary ({ c.option, dryRun, pathOf (c.file) });
            EXPECT_EQ (outcome.exitCode, 2) << pathOf (c.file);
            EXPECT_EQ (outcome.err, "vorlund-meter: " + pathOf (c.file)
                                        + ": cannot be written: it has no write permission (mode 0444); nothing "
                                          "written\n");
        }
        EXPECT_TRUE (loadBytes (c.file) == before) << pathOf (c.file);
        // The mask drops the file type bits. The mode must not have been changed to get past the
        // refusal, not even for a while and left that way.
        EXPECT_EQ (statusOf (c.file).st_mode & 07777, 0444u);
    }
    EXPECT_EQ (filesInFolder(), 4);
}

// ------------------------------------------------------------------ stale gains

TEST_F (SafeWriting, ASilentFileLosesTheGainAnEarlierMeasurementLeft)
{
    // Silent files in two formats that carry a gain and a peak as if from an earlier run, and a
    // third with no gain tags. The first two must lose those fields and nothing else; the third
    // must not be written at all.
    const auto silent = folder.path().getChildFile ("room-tone.flac");
    const auto silentMp3 = folder.path().getChildFile ("room-tone.mp3");
    for (const auto& file : { silent, silentMp3 })
    {
        const auto made = runProcess ("/usr/bin/ffmpeg",
                                      { "-v", "error", "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo:d=2",
                                        "-metadata", "title=Room tone", "-metadata", "replaygain_track_gain=+12.00 dB",
                                        "-metadata", "replaygain_track_peak=0.000100", pathOf (file) });
        ASSERT_EQ (made.exitCode, 0) << made.err;
    }
    const auto clean = folder.path().getChildFile ("clean.flac");
    ASSERT_EQ (
        runProcess ("/usr/bin/ffmpeg", { "-v", "error", "-f", "lavfi", "-i", "anullsrc=r=48000:d=2", pathOf (clean) })
            .exitCode,
        0);
    // The checksum covers the audio packets and not the tags, so it can be compared across a
    // change of tags.
    const auto audioBefore = audioPacketsMd5 (silent) + audioPacketsMd5 (silentMp3);
    const auto cleanBefore = loadBytes (clean);

    const auto outcome = runMeterBinary (
        { "--tag", "replaygain", "--no-progress", pathOf (silent), pathOf (silentMp3), pathOf (clean) });
    // Removing old gains, and having nothing to write, both count as success.
    EXPECT_EQ (outcome.exitCode, 0) << outcome.err;
    for (const auto& [file, family] : { std::pair{ silent, "FLAC" }, std::pair{ silentMp3, "MP3" } })
        EXPECT_THAT (outcome.out, HasSubstr ("  " + pathOf (file) + ": " + family
                                             + " tags\n"
                                               "    REPLAYGAIN_TRACK_GAIN  removed: no integrated loudness (silent, or "
                                               "under 0.4 s)\n"
                                               "    REPLAYGAIN_TRACK_PEAK  removed: no integrated loudness (silent, or "
                                               "under 0.4 s)\n"));
    EXPECT_THAT (outcome.out, HasSubstr ("  " + pathOf (clean)
                                         + ": nothing written: no integrated loudness (silent, or under 0.4 s), so no "
                                           "gain\n"));

    // Vorbis comment names are case-blind, and ffmpeg writes them in lower case.
    const auto tags = juce::String (runProcess ("/usr/bin/metaflac", { "--export-tags-to=-", pathOf (silent) }).out)
                          .toLowerCase()
                          .toStdString();
    EXPECT_THAT (tags, Not (HasSubstr ("replaygain")));
    // The title shows that the removal was limited to the gain fields.
    EXPECT_THAT (tags, HasSubstr ("title=room tone\n"));
    // metaflac reads FLAC files only, so the MP3's tags are listed with ffprobe.
    const auto probed = runProcess ("/usr/bin/ffprobe", { "-v", "error", "-show_entries", "format_tags", "-of",
                                                          "default=noprint_wrappers=1", pathOf (silentMp3) })
                            .out;
    EXPECT_THAT (juce::String (probed).toLowerCase().toStdString(), Not (HasSubstr ("replaygain")));
    EXPECT_THAT (probed, HasSubstr ("=Room tone\n"));
    EXPECT_EQ (audioPacketsMd5 (silent) + audioPacketsMd5 (silentMp3), audioBefore);
    // Byte for byte the same, since a file without gains to remove needs no rewrite.
    EXPECT_TRUE (loadBytes (clean) == cleanBefore);
}

// ------------------------------------------------------------------ raw AAC

TEST_F (SafeWriting, RawAacWithAnId3TagIsNamedForWhatItIsAndWithoutOneRefused)
{
    const auto tagged = folder.path().getChildFile ("tagged.aac");
    const auto bare = folder.path().getChildFile ("bare.aac");
    // Two streams made alike, except that the ADTS muxer is told to put an ID3v2 tag in front of
    // one and not the other.
    for (const auto& [file, id3] : { std::pair{ tagged, "1" }, std::pair{ bare, "0" } })
    {
        const auto made =
            runProcess ("/usr/bin/ffmpeg",
                        { "-v", "error", "-f", "lavfi", "-i", "sine=frequency=997:sample_rate=48000:duration=2", "-c:a",
                          "aac", "-metadata", "title=Kept", "-f", "adts", "-write_id3v2", id3, pathOf (file) });
        ASSERT_EQ (made.exitCode, 0) << made.err;
    }
    const auto audioBefore = audioPacketsMd5 (tagged);
    const auto bareBefore = loadBytes (bare);

    const auto outcome = runMeterBinary ({ "--tag", "replaygain", "--no-progress", pathOf (tagged), pathOf (bare) });
    EXPECT_EQ (outcome.exitCode, 2);
    // The sine source has one channel, which is why the line also says that mono was measured as
    // dual mono.
    EXPECT_THAT (outcome.out,
                 HasSubstr ("  " + pathOf (tagged)
                            + ": AAC (ADTS) tags (mono measured as dual mono)\n    REPLAYGAIN_TRACK_GAIN  "));
    EXPECT_THAT (outcome.err,
                 HasSubstr ("vorlund-meter: " + pathOf (bare)
                            + ": a raw AAC (ADTS) stream without an ID3v2 tag: one added in front would make it start "
                              "with no AAC frame"));
    const auto probed = runProcess ("/usr/bin/ffprobe", { "-v", "error", "-show_entries", "format_tags", "-of",
                                                          "default=noprint_wrappers=1", pathOf (tagged) })
                            .out;
    EXPECT_THAT (juce::String (probed).toLowerCase().toStdString(), HasSubstr ("replaygain_track_gain="));
    // The title that was there before must survive beside the new gain fields.
    EXPECT_THAT (probed, HasSubstr ("=Kept\n"));
    EXPECT_EQ (audioPacketsMd5 (tagged), audioBefore);
    EXPECT_TRUE (loadBytes (bare) == bareBefore);
}

// ------------------------------------------------------------------ the writers' own checks

// What another program may have done to a file between its measurement and
// the write: each leaves the file as it made it, and the writer refuses.
TEST_F (SafeWriting, EveryWriterRefusesAFileThatChangedSinceItWasMeasured)
{
    // Each change leaves a different trace: appending alters the length, the rewrite keeps length
    // and inode but moves the time, and the replacement puts another inode under the same name
    // with the same bytes.
    const struct
    {
        const char* name;
        std::function<void (const juce::File&)> change;
    } changes[] = {
        { "appended", [] (const juce::File& file) { ASSERT_TRUE (file.appendText ("more")); } },
        // A rewrite of the same length, seen by its time (set, so as not to
        // depend on how finely the file system keeps it).
        { "rewritten",
          [] (const juce::File& file)
          {
              // In place: the same inode, so that only the times tell.
              const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR);
              ASSERT_GE (fd, 0);
              struct stat status
              {
              };
              ASSERT_EQ (::fstat (fd, &status), 0);
              unsigned char last = 0;
              ASSERT_EQ (::pread (fd, &last, 1, status.st_size - 1), 1);
              // Flipping a bit guarantees that the contents differ while the length stays the
              // same.
              last ^= 1;
              ASSERT_EQ (::pwrite (fd, &last, 1, status.st_size - 1), 1);
              ASSERT_EQ (::close (fd), 0);
              // Read again after the write, so that the time set below is later than the one the
              // write itself left.
              ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &status), 0);
              // The access time is passed back as it was, and the modification time is moved on by
              // one whole second.
              const timespec times[2] = { status.st_atim, { status.st_mtim.tv_sec + 1, status.st_mtim.tv_nsec } };
              ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
          } },
        { "replaced",
          [] (const juce::File& file)
          {
              // The copy is moved over the original, so no extra file stays behind to upset the
              // count below.
              const auto copy = file.getSiblingFile ("copy");
              ASSERT_TRUE (file.copyFileTo (copy));
              ASSERT_TRUE (copy.moveFileTo (file));
          } },
    };
    const BextLoudness figures{ -2300, 0, -2300, -2300, -2300 };
    const TagChanges tags{ { { "REPLAYGAIN_TRACK_GAIN", "-2.00 dB" } }, {} };
    for (const auto& change : changes)
    {
        // Made afresh for each change: one file for each way of writing loudness into a WAV, and
        // one for tags.
        const juce::File files[] = { wav ("chunk", WavRoom::bextChunk), wav ("junk", WavRoom::junkChunk),
                                     wav ("rewritten", WavRoom::noRoom), flac ("song", -16.0) };
        for (const auto& file : files)
        {
            // The order matters: identify, change, then write. The writer gets the identity from
            // before the change, as it would after a measurement that another program overtook.
            const auto measured = identifyFile (file);
            ASSERT_TRUE (measured.has_value());
            change.change (file);
            // Read after the change, because a refusal must preserve the other program's version
            // and not the measured one.
            const auto changed = loadBytes (file);

            juce::String whyNot;
            // Both writers report failure through their return value and the reason through
            // whyNot, and both must give the same words.
            const bool written = file.hasFileExtension ("wav")
                                     ? writeBextLoudness (file, figures, false, whyNot, measured).has_value()
                                     : writeTagFields (file, TagFamily::flac, tags, whyNot, measured);
            EXPECT_FALSE (written) << change.name << " " << pathOf (file);
            EXPECT_EQ (whyNot, "changed since it was measured (still being written?); nothing written");
            EXPECT_TRUE (loadBytes (file) == changed) << change.name << " " << pathOf (file);
        }
        EXPECT_EQ (filesInFolder(), 4) << change.name;
        // Clears the folder so that the next change starts from the same names and the count of
        // four holds again.
        for (const auto& file : files)
            file.deleteFile();
    }
}

TEST_F (SafeWriting, AnInPlaceEditStopsWhenAnotherProgramWritesMeanwhile)
{
    const auto file = folder.path().getChildFile ("take.wav");
    saveBytes (file, std::string (4096, 'a'));
    juce::String whyNot;

    {
        // The edit is tied to the file's identity at this moment; later calls are expected to
        // notice that the file has moved on.
        auto edit = InPlaceEdit::open (file, *identifyFile (file), whyNot);
        ASSERT_NE (edit, nullptr) << whyNot;
        ASSERT_TRUE (edit->write (10, "bb", 2, whyNot)) << whyNot;
        // Stands in for the other program: it goes through its own descriptor, not through the
        // edit.
        ASSERT_TRUE (file.appendText ("c"));
        // Another write is refused; what was written is said to hold for a shorter file.
        EXPECT_FALSE (edit->write (20, "dd", 2, whyNot));
        EXPECT_EQ (whyNot, "changed while it was being written (still being written?); nothing written");
        // The refused write does not settle the matter: finish must fail as well, so a caller that
        // looks only at the end still learns of it.
        EXPECT_FALSE (edit->finish (whyNot));
        EXPECT_THAT (whyNot.toStdString(), HasSubstr ("changed while its loudness was being written"));
    }
    // The first write stays, the refused one left no trace at offset 20, and the other program's
    // byte is kept: 10 + 2 + 4084 + 1 = 4097 bytes.
    EXPECT_EQ (loadBytes (file), std::string (10, 'a') + "bb" + std::string (4084, 'a') + "c");

    // Opened on a snapshot the file no longer matches: nothing is opened for writing.
    const auto old = identifyFile (file);
    // The identity in old was taken just before this and now describes a file one byte shorter.
    ASSERT_TRUE (file.appendText ("d"));
    EXPECT_EQ (InPlaceEdit::open (file, *old, whyNot), nullptr);
    EXPECT_EQ (whyNot, "changed since it was measured (still being written?); nothing written");
}

// An attribute the new file cannot take (a pipe takes none) is named, with the reason.
TEST_F (SafeWriting, AttributesThatCannotBeCopiedAreNamed)
{
    const auto file = folder.path().getChildFile ("take.wav");
    saveBytes (file, "bytes");
    setAttribute (file, "user.take", "3");
    setAttribute (file, "user.scene", "12A");
    const int from = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    int pipeEnds[2]{};
    ASSERT_EQ (::pipe (pipeEnds), 0);

    // Both attributes are expected back in the list, so the first failure must not end the
    // copying.
    auto lost = copyExtendedAttributes (from, pipeEnds[1]);
    // The order in which a file system lists attributes is not fixed; sorted, scene comes before
    // take.
    lost.sort (false);
    ASSERT_EQ (lost.size(), 2);
    EXPECT_THAT (lost[0].toStdString(), ::testing::StartsWith ("extended attribute user.scene: "));
    EXPECT_THAT (lost[1].toStdString(), ::testing::StartsWith ("extended attribute user.take: "));

    const auto copy = folder.path().getChildFile ("copy.wav");
    saveBytes (copy, "bytes");
    // The same source, now copied to an ordinary file, gives an empty list and the values arrive,
    // so the failures above came from the pipe.
    const int to = ::open (copy.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
    EXPECT_TRUE (copyExtendedAttributes (from, to).isEmpty());
    EXPECT_EQ (attribute (copy, "user.scene"), "12A");
    for (const int fd : { from, to, pipeEnds[0], pipeEnds[1] })
        ::close (fd);
}

} // namespace
} // namespace vorlund::analyzer

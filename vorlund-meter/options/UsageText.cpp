// The text of --help, which help2man also turns into the man page.
#include "CommandLine.h"

#include "reading/AudioFileTypes.h"
#include "reading/ChannelLayout.h"

namespace vorlund::analyzer
{

namespace
{
// Words on lines of at most `width` characters, each line indented.
juce::String wrapWords (const juce::String& words, int indent, int width)
{
    // The margin becomes part of the line itself, so the indent counts towards the width. The
    // layout list, with an indent of 22 and a width of 78, has 56 characters a line for its words
    // and the spaces between them; the extension list, with an indent of 2, has 76. The indent has
    // to stay well below the width: at or above it no second word would ever fit, and every word
    // would get a line of its own. An indent of 0 works too and gives an empty margin.
    const auto margin = juce::String::repeatedString (" ", indent);
    // The finished lines gather in text, each closed by its newline, while line holds the one
    // still being filled, margin included. At the top of the loop the two together are everything
    // laid out so far. An empty line is the only sign that a new line is about to start: the width
    // test and the choice between margin and space both depend on it.
    juce::String text, line;
    // The split is at single spaces, and the empty set of quote characters makes a quotation mark
    // an ordinary character, so a quoted phrase can be broken across lines. Two spaces in a row
    // give an empty word between them, which comes out as an extra space: "a  b" gives "a", "" and
    // "b". A newline inside a word would be counted as one more character and upset the width, so
    // the lists passed in should be separated by single spaces. Empty input gives no words, and
    // the result is then empty.
    for (const auto& word : juce::StringArray::fromTokens (words, " ", ""))
    {
        // The 1 is the space that would go before the word. A line may fill the width exactly: at
        // a width of 78, a line of 27 characters (the margin of 22 and a word of 5) still takes a
        // word of 50, since 27 + 1 + 50 is 78, but one of 51 makes 79 and moves to the next line.
        // The test for an empty line keeps a very long first word from putting out a blank line
        // before it. A word too long for the room after the margin is not split; it stands alone
        // on a line that runs past the width.
        if (line.isNotEmpty() && line.length() + 1 + word.length() > width)
        {
            // Only a line that already holds a word gets here, and the word that did not fit is
            // not part of it yet. The space between two words is added together with the second
            // one, so at a break it is never written and the finished line does not end in a
            // separator.
            text << line << "\n";
            // This has to come before the word is added below. Emptying the line makes the word
            // start with the margin instead of a space; without it the words already moved to text
            // would be printed again, and the line would stay too long, so that each later word
            // caused another break.
            line.clear();
        }
        // Each word is added here, whether or not a break came just before it. The choice is made
        // on the line as it stands before the word goes in: the first word gets the margin, later
        // ones a single space. With an indent of 4, the words "mono" and "stereo" build up four
        // spaces and "mono", then " stereo", 15 characters in all.
        line << (line.isEmpty() ? margin : juce::String (" ")) << word;
    }
    // The last line is still in line when the loop ends, because a line moves to text only when
    // another word follows it. It gets no newline, so the caller has to end it: the literal after
    // the layout list opens with a line break for this, and the extension list is followed by
    // "\n". A newline added here as well would leave a blank line between the layouts and --mono.
    return text + line;
}
} // namespace

// The help is put together anew on each call from two fixed pieces of text and two lists, the
// layout names and the file extensions. The lists come from functions, so a change in what those
// return shows up here by itself. Everything else is prose: defaults, ranges and exit statuses,
// such as the block size of 512 from 16 to 8192, are repeated by hand and have to be edited here
// when the behaviour changes. The sum works from left to right, and the first list turns it into a
// juce::String to which the rest is added.
juce::String usageText()
{
    // Inside the raw literals every space and line break is printed as it stands, so they must not
    // be reindented with the code. The text starts right after the opening bracket, so that
    // "Usage:" is the first thing printed, and a closing bracket directly followed by a double
    // quote would end the literal early. Keep to ASCII, as JUCE expects of plain char strings.
    // help2man goes by the layout: it looks for the leading "Usage:" and for two or more spaces,
    // or a line break, between an option and its description. Descriptions start after 22
    // characters, which the layout list's indent matches.
    return R"(Usage: vorlund-meter [OPTIONS] FILE|FOLDER|-...
       vorlund-meter --demo [OPTIONS]
       vorlund-meter --summarise-results [OPTIONS] RESULTS...

Measures audio files with Vorlund's own metering engine, fed in host-sized
blocks, several files at once (one per core): WAV, AIFF and FLAC, and every
container and codec FFmpeg's libraries decode (MP3, AAC and M4A, Ogg Vorbis,
Opus, MP4, MOV, MXF, Matroska, WebM, AC-3, ...), one audio stream of each
(or several as one, --streams), 1 to 24 channels (mono, stereo, 5.1, 7.1,
7.1.4, 22.2, ...), at any sample rate from 8 to 768 kHz. '-' reads
standard input, so that pipes work. It prints per file, in the order given:
integrated loudness, maximum momentary and short-term loudness, loudness range
(EBU Tech 3342), maximum true peak and overs, sample peak and RMS per channel,
correlation, duration (h:mm:ss), and the deviation of the integrated loudness
from a delivery target; for files read through FFmpeg also the stream
measured, its codec and channel layout. A folder stands for the audio files
in it and its subfolders (by extension, hidden ones skipped), in sorted
order. After two or more files comes a summary table: file, integrated
loudness, loudness range, maximum true peak and pass or fail.

Options:
  --target LUFS       delivery target: -23 (EBU R128, the default), -14, -8 or
                      any loudness from -70 to 0
  --tolerance LU      how far the integrated loudness may lie from the target
                      and still meet it (default 1.0: within +-1.0 LU)
  --require-target    exit with 1 when a file misses the target, i.e. its
                      integrated loudness lies more than the tolerance above
                      or below it (a silent file always misses)
  --spec NAME         check each file against a published delivery spec
                      instead of the target: integrated loudness within the
                      spec's tolerance of its target, maximum true peak at or
                      under its ceiling, each with pass or fail and the
                      margin, and a gain that brings the file to the target,
                      capped so that the true peak stays at or under the
                      ceiling (the report says when the cap binds). A file
                      that fails exits with 1, as with --require-target.
                      Sets the target and tolerance (no --target or
                      --tolerance with it)
  --list-specs        list the known delivery specs with their figures and
                      sources: ebu-r128 (-23 LUFS +-0.5 LU, -1 dBTP),
                      ebu-r128-live (+-1 LU), atsc-a85 (-24 LKFS +-2 LU,
                      -2 dBTP)
  --json              print one JSON document for all files on standard output
  --csv PATH          write the loudness over time to a CSV file (- for
                      standard output): a header, then one row per closed
                      100 ms block of every file, in the order of the reports:
                      file,time_s,momentary_lufs,short_term_lufs,
                      integrated_lufs,true_peak_dbtp
                      (time at the block's end; integrated so far; the true
                      peak of the host blocks within those 100 ms; silence is
                      an empty field). The readings are those the plug-in
                      shows at that moment.
  --ndjson            print the same rows on standard output as JSON, one
                      object per line, instead of the reports: {"file",
                      "timeSeconds", "momentaryLufs", "shortTermLufs",
                      "integratedLufs", "truePeakDbtp"} (silence is null)
  --plot PATH         draw each file's loudness over time: momentary,
                      short-term and running integrated loudness, the final
                      integrated value, the target band, true-peak overs on
                      the time axis and the file's figures. PATH is a .png,
                      .svg or .pdf file (for one file), or a folder (an
                      existing one, or a path ending in '/'), which gets a
                      PNG per file named after it (mix.wav -> mix.png)
  --stream N          measure the Nth audio stream of each file, counted from 0
                      as ffmpeg's -map 0:a:N counts them (default: the stream
                      FFmpeg calls best, such as the one flagged default)
  --streams LIST      measure several audio streams of each file as one
                      programme, their channels side by side in the order
                      given: 0-5 or 0,1,2,3,4,5, counted as --stream counts
                      (the six mono tracks of an MXF or MOV that make a 5.1
                      mix). The channels take --layout, else the usual order
                      of their count; the streams must share a sample rate,
                      and the programme ends with the shortest (the report
                      says by how much the others run on)
  --layout NAME       take each file's channels as this layout, in its order:
                      for files whose channels name no loudspeakers (a WAV
                      file without a channel mask, of a count with no usual
                      order), or name them wrongly. One of
)" + wrapWords (namedLayoutList(), 22, 78)
           + R"(
  --mono MODE         how a mono file is measured: dual (default), as the two
                      loudspeakers of a pair play it and as the plug-in
                      measures a mono track (+3.01 dB against one channel);
                      or single, as one channel at weight 1.0, as loudgain
                      and rsgain measure it for ReplayGain
  --block-size N      host block size in samples (default 512, 16 to 8192);
                      overs are counted once per run of blocks above -1 dBTP,
                      as in the plug-in, so their count depends on it
  --no-progress       no progress bars (drawn on standard error, one line for
                      each file of 30 s or more being analysed, only when that
                      is a terminal; a pipe, whose length is unknown, shows
                      the time read once 30 s have been)
  --album             also measure all files as one programme: integrated
                      loudness gated over the gating blocks of all of them,
                      loudness range over all their short-term readings, the
                      highest true peak; the album's verdict then decides the
                      exit status of --require-target
  --write-bext        write the loudness into each WAV file's bext chunk (EBU
                      Tech 3285 version 2): LoudnessValue, LoudnessRange,
                      MaxTruePeakLevel, MaxMomentaryLoudness and
                      MaxShortTermLoudness in hundredths, unset (7FFFh) for
                      silence and for readings beyond -99.99 to 99.99. A file
                      without a bext chunk gets one (version 2, before its
                      audio data); a chunk of version 0 or 1 is raised to 2,
                      its other fields kept. Every other byte stays as it
                      was. A chunk is updated in place, and a new one takes
                      the room of a JUNK, PAD or FLLR chunk before the audio;
                      only without such room is the file rewritten beside it
                      and put in its place atomically (a file with other
                      hard links is then refused). RF64 and BW64 files are
                      refused
  --check-bext        compare each WAV file's bext loudness with the
                      measurement, field by field; the file fails (exit 1)
                      when a value lies more than 0.1 LU (0.1 dB for the true
                      peak; for the integrated loudness a --spec's tolerance
                      where that is wider) from the reading, or when it has
                      no bext loudness
  --tag replaygain    write ReplayGain 2.0 tags: REPLAYGAIN_TRACK_GAIN (the
                      gain to -18 LUFS) and REPLAYGAIN_TRACK_PEAK (the true
                      peak as a ratio to full scale), and with --album the
                      ALBUM pair, to FLAC and Ogg Vorbis (Vorbis comments),
                      MP3 (ID3v2 TXXX frames) and M4A files (iTunes freeform
                      atoms); Opus files get R128_TRACK_GAIN (and
                      R128_ALBUM_GAIN), the gain to -23 LUFS in 1/256 dB on
                      top of the header's output gain, which stays. Other
                      tags and the audio stay as they are; a silent file's
                      earlier gains are removed. Raw AAC (ADTS) gets ID3v2
                      frames if it already has an ID3v2 tag. The file is
                      rewritten beside it and put in its place atomically (a
                      file with other hard links is refused). With
                      --write-bext too, WAV files get the bext chunk and the
                      others tags. Both writers refuse a file without write
                      permission (even for root) and one that changed since
                      it was measured (still being recorded), and rewrite
                      none that another program holds open for writing;
                      they keep its extended attributes, saying which they
                      could not
  --dry-run           with --write-bext or --tag: print what would be written
                      into each file, and change none
  --files-from PATH   also measure the files (or folders) listed in PATH, one
                      a line (- for standard input; blank lines are skipped,
                      a CR before a line's end dropped); the list is read as
                      the work goes, so that a list of a million paths costs
                      no more memory than the paths. A path listed twice is
                      measured once, and reported again as listed twice; a
                      name that is not UTF-8 is reported, not measured
  --shard K/N         measure only this worker's share of the files, K of N:
                      a file falls to share K when the FNV-1a 64-bit hash of
                      its path's bytes, as given (a folder's files: the
                      folder joined with the path inside it), modulo N is
                      K - 1. N workers given the same files so measure each
                      once between them, in shares of about the same size,
                      without talking to each other
  --results PATH      add a line of JSON to PATH for each file as soon as it
                      is done: the members of its --json entry, with its
                      size and modification time ("fileSize",
                      "fileModified") after its name and the figures a
                      summary judges to the last bit ("exact"), each line
                      written whole with one write, so that a run that is
                      stopped leaves at most its last line torn. A run given
                      a results file skips the files it already holds with
                      the same path, size and modification time, so that a
                      stopped worker started again resumes; a torn last line
                      is cut off first. A file that is missing is tried
                      again. A name that is not UTF-8 has its bytes in
                      "fileBytes", in hex. One file for each worker; not
                      with --album, --write-bext or --tag, which wait for
                      every file
  --quiet             print only the catalogue's summary on standard output:
                      files, hours of audio, how many passed, failed and were
                      not measured against the target or --spec, and each
                      failure with its reason (with --results, the files it
                      already held count too)
  --summarise-results FILE...
                      read the results files given instead of audio files
                      (a worker's or many: a file in several lines counts as
                      its last line says) and print the catalogue's summary,
                      judged against --target or --spec; the exit status is
                      that of one run over all of them
  --demo              analyse a built-in demo programme generated in memory
  -h, --help          show this help
  --version           show the version

Readings: momentary 400 ms, short-term 3 s, integrated gated after ITU-R
BS.1770. Maximum momentary and short-term are taken over complete windows on
a 10 ms hop; a programme shorter than a window reports the loudness of what
there is. The loudness range uses one short-term reading a second. Sample
peak, RMS and correlation cover the whole file. A mono file is measured as
the plug-in on a mono track measures it, as dual mono (see --mono). Up to 24
channels are weighted after BS.1770-4 by their loudspeakers' positions in
ITU-R BS.2051: 1.41 (+1.5 dB) below 30 degrees of elevation from 60 to 120
degrees either side (the surrounds of 5.1, the sides of 7.1), none for an
LFE, 1.0 for every other main and height channel (the backs of 7.1 too;
ffmpeg's ebur128 filter weights them 1.41). The loudspeakers come from a WAV
file's channel mask or FFmpeg's channel layout, else --layout, else the
usual order of the count (3.0, quad, 5.0, 5.1, 6.1, 7.1). Beyond stereo the
report gives true peak, sample peak and RMS per channel, and no correlation.
Decoded audio is measured as decoded, in float, never resampled or remixed.
-inf stands for silence.

Exit status:
  0  every file was analysed (and, with --require-target or --spec, met the
     target or passed; with --check-bext, its bext loudness held)
  1  with --require-target, --spec or --check-bext: every file was analysed,
     at least one missed or failed (with --album: the album missed)
  2  bad usage, or at least one file could not be read (missing, not audio,
     empty, truncated, damaged or undecodable, no audio stream or not the
     one asked for, no decoder for its codec, a layout the meter does not
     know and --layout does not name, a folder without audio files) or
     written (--write-bext, --tag, --check-bext on a file that cannot carry
     the loudness); the other files are still analysed and reported

Folders are searched for files ending in:
)" + wrapWords (audioFileExtensions(), 2, 78)
           + "\n";
}

} // namespace vorlund::analyzer

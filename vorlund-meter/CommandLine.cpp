#include "CommandLine.h"

#include <cmath>
#include <optional>

namespace vorlund::analyzer
{

namespace
{
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || !trimmed.containsOnly ("+-0123456789.eE"))
        return std::nullopt;
    const char* start = trimmed.toRawUTF8();
    char* end = nullptr;
    const double value = std::strtod (start, &end);
    if (end == start || *end != '\0' || !std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<int> parseInteger (const juce::String& text)
{
    const auto number = parseNumber (text);
    if (!number.has_value() || std::abs (*number) > 1.0e9 || std::floor (*number) < *number)
        return std::nullopt;
    return static_cast<int> (*number);
}
} // namespace

ParsedCommandLine parseCommandLine (const std::vector<std::string>& arguments)
{
    ParsedCommandLine parsed;
    auto& options = parsed.options;
    bool onlyFilesFollow = false;

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto argument = juce::String::fromUTF8 (arguments[i].c_str());

        if (onlyFilesFollow || !argument.startsWith ("-") || argument == "-")
        {
            options.files.push_back (argument);
            continue;
        }

        // Options that take a value accept it as the next argument or after '='.
        auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        std::optional<juce::String> inlineValue;
        if (argument.containsChar ('='))
            inlineValue = argument.fromFirstOccurrenceOf ("=", false, false);

        const auto takeValue = [&]() -> std::optional<juce::String>
        {
            if (inlineValue.has_value())
                return inlineValue;
            if (i + 1 < arguments.size())
                return juce::String::fromUTF8 (arguments[++i].c_str());
            return std::nullopt;
        };
        const auto fail = [&parsed] (const juce::String& message)
        {
            parsed.error = message;
            return parsed;
        };
        const auto refuseValue = [&]() { return inlineValue.has_value(); };

        if (name == "--")
            onlyFilesFollow = true;
        else if ((name == "-h" || name == "--help") && !refuseValue())
            options.help = true;
        else if (name == "--version" && !refuseValue())
            options.version = true;
        else if (name == "--json" && !refuseValue())
            options.json = true;
        else if (name == "--demo" && !refuseValue())
            options.demo = true;
        else if (name == "--require-target" && !refuseValue())
            options.requireTarget = true;
        else if (name == "--no-progress" && !refuseValue())
            options.progress = false;
        else if (name == "--target")
        {
            const auto value = takeValue();
            if (!value.has_value())
                return fail ("--target needs a loudness in LUFS, e.g. --target -14");
            const auto lufs = parseNumber (*value);
            if (!lufs.has_value() || *lufs > 0.0 || *lufs < -70.0)
                return fail ("--target must be a loudness from -70 to 0 LUFS, not '" + *value + "'");
            options.target.lufs = *lufs;
        }
        else if (name == "--tolerance")
        {
            const auto value = takeValue();
            if (!value.has_value())
                return fail ("--tolerance needs a number of LU, e.g. --tolerance 0.5");
            const auto lu = parseNumber (*value);
            if (!lu.has_value() || *lu < 0.0 || *lu > 20.0)
                return fail ("--tolerance must be from 0 to 20 LU, not '" + *value + "'");
            options.target.toleranceLu = *lu;
        }
        else if (name == "--block-size")
        {
            const auto value = takeValue();
            if (!value.has_value())
                return fail ("--block-size needs a number of samples, e.g. --block-size 1024");
            const auto frames = parseInteger (*value);
            if (!frames.has_value() || *frames < 16 || *frames > 8192)
                return fail ("--block-size must be a whole number from 16 to 8192, not '" + *value + "'");
            options.hostBlockSize = *frames;
        }
        else
            return fail ("unknown option '" + argument + "'");
    }

    if (!options.help && !options.version && !options.demo && options.files.empty())
        parsed.error = "no audio files given";
    return parsed;
}

juce::String usageText()
{
    return R"(Usage: vorlund-meter [OPTIONS] FILE...
       vorlund-meter --demo [OPTIONS]

Measures WAV, AIFF and FLAC files (mono or stereo, any sample rate from 8 to
768 kHz) with Vorlund's own metering engine, fed in host-sized blocks, several
files at once (one per core), and prints per file, in the order given:
integrated loudness, maximum momentary and short-term loudness, loudness range
(EBU Tech 3342), maximum true peak and overs, sample peak and RMS per channel,
correlation, duration, and the deviation of the integrated loudness from a
delivery target.

Options:
  --target LUFS       delivery target: -23 (EBU R128, the default), -14, -8 or
                      any loudness from -70 to 0
  --tolerance LU      how far the integrated loudness may lie from the target
                      and still meet it (default 1.0: within +-1.0 LU)
  --require-target    exit with 1 when a file misses the target, i.e. its
                      integrated loudness lies more than the tolerance above
                      or below it (a silent file always misses)
  --json              print one JSON document for all files on standard output
  --block-size N      host block size in samples (default 512, 16 to 8192);
                      overs are counted once per run of blocks above -1 dBTP,
                      as in the plug-in, so their count depends on it
  --no-progress       no progress bars (drawn on standard error, one line for
                      each file of 30 s or more being analysed, only when that
                      is a terminal)
  --demo              analyse a built-in demo programme generated in memory
  -h, --help          show this help
  --version           show the version

Readings: momentary 400 ms, short-term 3 s, integrated gated after ITU-R
BS.1770. Maximum momentary and short-term are taken over complete windows on
a 10 ms hop; a programme shorter than a window reports the loudness of what
there is. The loudness range uses one short-term reading a second. Sample
peak, RMS and correlation cover the whole file. A mono file is measured as
the plug-in on a mono track measures it: its one channel feeds both lanes.
-inf stands for silence.

Exit status:
  0  every file was analysed (and, with --require-target, met the target)
  1  with --require-target: every file was analysed, at least one missed
  2  bad usage, or at least one file could not be read (missing, not audio,
     empty, truncated, more than two channels); the other files are still
     analysed and reported
)";
}

} // namespace vorlund::analyzer

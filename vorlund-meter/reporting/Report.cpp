#include "reporting/Report.h"

#include "reporting/Durations.h"
#include "reporting/LoudnessWritingReport.h"

#include <cmath>
#include <limits>

namespace vorlund::analyzer
{

TargetVerdict judgeTarget (double integratedLufs, const TargetSpec& target) noexcept
{
    if (!std::isfinite (integratedLufs))
        return { -std::numeric_limits<double>::infinity(), false };
    const double deviation = integratedLufs - target.lufs;
    return { deviation, std::abs (deviation) <= target.toleranceLu + 1.0e-9 };
}

TargetVerdict judgeTarget (const AnalysisResult& result, const TargetSpec& target) noexcept
{
    return judgeTarget (result.integratedLufs, target);
}

bool passes (double integratedLufs, double maxTruePeakDbtp, const TargetSpec& target, const DeliverySpec* spec) noexcept
{
    return spec != nullptr ? judgeSpec (integratedLufs, maxTruePeakDbtp, *spec).passed
                           : judgeTarget (integratedLufs, target).met;
}

juce::String formatNestedLine (const char* label, const juce::String& value)
{
    return "    " + juce::String (label).paddedRight (' ', 15) + " " + value + "\n";
}

juce::String formatNumber (double value, int decimals, bool explicitPlus)
{
    if (std::isnan (value))
        return "nan";
    if (std::isinf (value))
        return value < 0 ? "-inf" : "+inf";

    // Never print "-0.0": a reading that rounds to zero has no sign.
    const double scale = std::pow (10.0, decimals);
    const double rounded = std::round (value * scale) / scale + 0.0; // + 0.0 turns -0.0 into 0.0
    auto text = juce::String (rounded, decimals);
    if (explicitPlus && rounded > 0.0)
        text = "+" + text;
    return text;
}

juce::String formatTargetLufs (double lufs)
{
    auto text = formatNumber (lufs, 2, false);
    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    return text.endsWithChar ('.') ? text.dropLastCharacters (1) : text;
}

namespace
{
juce::String channelLayoutName (const AnalysisResult& r)
{
    if (r.numChannels == 1)
        return r.singleChannelMono ? "mono (single channel)" : "mono";
    if (r.layoutName.empty())
        return r.numChannels == 2 ? "stereo" : juce::String (r.numChannels) + " channels";
    if (r.speakerLabels.empty())
        return juce::String (r.layoutName);
    juce::StringArray speakers;
    for (const auto& label : r.speakerLabels)
        speakers.add (label);
    return juce::String (r.layoutName) + " (" + speakers.joinIntoString (" ") + ")";
}

juce::String perSpeaker (const AnalysisResult& r, const std::vector<double>& values, const char* unit)
{
    juce::StringArray parts;
    for (size_t c = 0; c < values.size(); ++c)
        parts.add (formatNumber (values[c], 1, true) + " " + unit + " " + juce::String (r.speakerLabels[c]));
    return parts.joinIntoString (", ");
}

juce::String perChannel (const AnalysisResult& result, const std::array<double, 2>& values, const char* unit)
{
    if (result.numChannels == 1)
        return formatNumber (values[0], 1, true) + " " + unit;
    return formatNumber (values[0], 1, true) + " " + unit + " L, " + formatNumber (values[1], 1, true) + " " + unit
           + " R";
}

juce::String overText (int overs)
{
    if (overs == 0)
        return "no overs";
    return juce::String (overs) + (overs == 1 ? " over" : " overs");
}

juce::String line (const char* label, const juce::String& value)
{
    return "  " + juce::String (label).paddedRight (' ', 17) + " " + value + "\n";
}

juce::String targetLine (const TargetVerdict& verdict, const TargetSpec& target)
{
    const auto tolerance = "+-" + formatNumber (target.toleranceLu, 1, false) + " LU";
    const auto targetLabel = "Target " + formatTargetLufs (target.lufs) + " LUFS";
    return "  " + targetLabel.paddedRight (' ', 17) + " " + formatNumber (verdict.deviationLu, 1, true) + " LU, "
           + (verdict.met ? "within " + tolerance : "missed (tolerance " + tolerance + ")") + "\n";
}

juce::String verdictLines (double integratedLufs, double maxTruePeakDbtp, const TargetVerdict& verdict,
                           const TargetSpec& target, const DeliverySpec* spec)
{
    if (spec == nullptr)
        return targetLine (verdict, target);
    return formatSpecSection (judgeSpec (integratedLufs, maxTruePeakDbtp, *spec), integratedLufs, maxTruePeakDbtp,
                              *spec);
}
} // namespace

juce::String describeStream (const SourceStream& stream)
{
    auto codec = stream.codec;
    if (stream.profile.isNotEmpty())
        codec << " (" << stream.profile << ")";
    return "0:a:" + juce::String (stream.audioIndex) + " of " + juce::String (stream.audioStreams)
           + " (#0:" + juce::String (stream.fileIndex) + "), " + codec + ", " + stream.channelLayout;
}

juce::String formatTextReport (const ReportEntry& entry, const TargetSpec& target, const DeliverySpec* spec)
{
    jassert (entry.result.has_value());
    const auto& r = *entry.result;
    const auto verdict = judgeTarget (r, target);

    juce::String text;
    text << entry.name << "\n";
    text << line ("Format", entry.format + ", " + juce::String (juce::roundToInt (r.sampleRate)) + " Hz, "
                                + channelLayoutName (r) + ", " + formatClock (r.durationSeconds(), 3));
    if (entry.stream.has_value())
        text << line ("Stream", describeStream (*entry.stream));
    for (const auto& note : entry.notes)
        text << line ("Note", note);
    text << line ("Integrated", formatNumber (r.integratedLufs, 1, false) + " LUFS");
    text << line ("Max momentary", formatNumber (r.maxMomentaryLufs, 1, false) + " LUFS");
    text << line ("Max short-term", formatNumber (r.maxShortTermLufs, 1, false) + " LUFS");
    text << line ("Loudness range", formatNumber (r.loudnessRangeLu, 1, false) + " LU");
    text << line ("Max true peak",
                  formatNumber (r.maxTruePeakDbtp, 1, true) + " dBTP, " + overText (r.overCount) + " above -1 dBTP");
    if (r.speakerLabels.empty())
    {
        text << line ("Sample peak", perChannel (r, r.samplePeakDb, "dBFS"));
        text << line ("RMS", perChannel (r, r.rmsDb, "dBFS"));
        text << line ("Correlation", formatNumber (r.correlation, 2, true));
    }
    else
    {
        text << line ("True peak", perSpeaker (r, r.channelTruePeakDbtp, "dBTP"));
        text << line ("Sample peak", perSpeaker (r, r.channelSamplePeakDb, "dBFS"));
        text << line ("RMS", perSpeaker (r, r.channelRmsDb, "dBFS"));
    }

    text << verdictLines (r.integratedLufs, r.maxTruePeakDbtp, verdict, target, spec);
    if (entry.bextCheck.has_value())
        text << formatBextCheckSection (*entry.bextCheck);
    return text;
}

juce::String formatAlbumReport (const AlbumFigures& album, const TargetSpec& target, const DeliverySpec* spec)
{
    juce::String text;
    text << "Album (" << album.files << (album.files == 1 ? " file, " : " files, ")
         << formatClock (album.durationSeconds, 3) << ")\n";
    text << line ("Integrated", formatNumber (album.integratedLufs, 1, false) + " LUFS");
    text << line ("Max momentary", formatNumber (album.maxMomentaryLufs, 1, false) + " LUFS");
    text << line ("Max short-term", formatNumber (album.maxShortTermLufs, 1, false) + " LUFS");
    text << line ("Loudness range", formatNumber (album.loudnessRangeLu, 1, false) + " LU");
    text << line ("Max true peak", formatNumber (album.maxTruePeakDbtp, 1, true) + " dBTP");
    text << verdictLines (album.integratedLufs, album.maxTruePeakDbtp, judgeTarget (album.integratedLufs, target),
                          target, spec);
    return text;
}

juce::String jsonString (const juce::String& text)
{
    juce::String out ("\"");
    for (auto character : text)
    {
        if (character == '"' || character == '\\')
            out << '\\' << juce::String::charToString (character);
        else if (character < 0x20)
            out << juce::String::formatted ("\\u%04x", static_cast<unsigned> (character));
        else
            out << juce::String::charToString (character);
    }
    return out + "\"";
}

juce::String jsonNumber (double value, int decimals)
{
    return std::isfinite (value) ? formatNumber (value, decimals, false) : juce::String ("null");
}

namespace
{
juce::String jsonPerChannel (const AnalysisResult& r, const std::array<double, 2>& values)
{
    juce::String out ("[");
    for (int c = 0; c < r.numChannels; ++c)
        out << (c > 0 ? ", " : "") << jsonNumber (values[static_cast<size_t> (c)], 2);
    return out + "]";
}

juce::String jsonEntry (const ReportEntry& entry, const TargetSpec& target, const DeliverySpec* spec)
{
    juce::StringArray fields;
    fields.add ("\"file\": " + jsonString (entry.name));
    if (!entry.result.has_value())
    {
        fields.add ("\"analysed\": false");
        fields.add ("\"error\": " + jsonString (entry.error));
    }
    else
    {
        const auto& r = *entry.result;
        const auto verdict = judgeTarget (r, target);
        fields.add ("\"analysed\": true");
        fields.add ("\"format\": " + jsonString (entry.format));
        if (const auto& s = entry.stream)
            fields.add ("\"stream\": { \"index\": " + juce::String (s->fileIndex) + ", \"audioIndex\": "
                        + juce::String (s->audioIndex) + ", \"audioStreams\": " + juce::String (s->audioStreams)
                        + ", \"codec\": " + jsonString (s->codec)
                        + ", \"profile\": " + (s->profile.isEmpty() ? juce::String ("null") : jsonString (s->profile))
                        + ", \"channelLayout\": " + jsonString (s->channelLayout) + " }");
        if (!entry.notes.empty())
        {
            juce::StringArray notes;
            for (const auto& note : entry.notes)
                notes.add (jsonString (note));
            fields.add ("\"notes\": [" + notes.joinIntoString (", ") + "]");
        }
        fields.add ("\"sampleRate\": " + juce::String (juce::roundToInt (r.sampleRate)));
        fields.add ("\"channels\": " + juce::String (r.numChannels));
        fields.add ("\"layout\": " + jsonString (r.layoutName));
        if (r.numChannels == 1)
            fields.add ("\"mono\": " + jsonString (r.singleChannelMono ? "single" : "dual"));
        fields.add ("\"frames\": " + juce::String (r.numFrames));
        fields.add ("\"durationSeconds\": " + jsonNumber (r.durationSeconds(), 3));
        fields.add ("\"integratedLufs\": " + jsonNumber (r.integratedLufs, 2));
        fields.add ("\"maxMomentaryLufs\": " + jsonNumber (r.maxMomentaryLufs, 2));
        fields.add ("\"maxShortTermLufs\": " + jsonNumber (r.maxShortTermLufs, 2));
        fields.add ("\"loudnessRangeLu\": " + jsonNumber (r.loudnessRangeLu, 2));
        fields.add ("\"maxTruePeakDbtp\": " + jsonNumber (r.maxTruePeakDbtp, 2));
        fields.add ("\"overCount\": " + juce::String (r.overCount));
        if (r.speakerLabels.empty())
        {
            fields.add ("\"samplePeakDbfs\": " + jsonPerChannel (r, r.samplePeakDb));
            fields.add ("\"rmsDbfs\": " + jsonPerChannel (r, r.rmsDb));
            fields.add ("\"correlation\": " + jsonNumber (r.correlation, 3));
        }
        else
        {
            juce::StringArray speakers, truePeaks, samplePeaks, rms;
            for (size_t c = 0; c < r.speakerLabels.size(); ++c)
            {
                speakers.add (jsonString (r.speakerLabels[c]));
                truePeaks.add (jsonNumber (r.channelTruePeakDbtp[c], 2));
                samplePeaks.add (jsonNumber (r.channelSamplePeakDb[c], 2));
                rms.add (jsonNumber (r.channelRmsDb[c], 2));
            }
            fields.add ("\"speakers\": [" + speakers.joinIntoString (", ") + "]");
            fields.add ("\"samplePeakDbfs\": [" + samplePeaks.joinIntoString (", ") + "]");
            fields.add ("\"rmsDbfs\": [" + rms.joinIntoString (", ") + "]");
            fields.add ("\"truePeakPerChannelDbtp\": [" + truePeaks.joinIntoString (", ") + "]");
        }
        fields.add ("\"targetDeviationLu\": " + jsonNumber (verdict.deviationLu, 2));
        fields.add ("\"targetMet\": " + juce::String (verdict.met ? "true" : "false"));
        if (spec != nullptr)
            fields.add ("\"spec\": " + formatSpecJson (judgeSpec (r.integratedLufs, r.maxTruePeakDbtp, *spec), *spec));
        if (entry.bextCheck.has_value())
            fields.add ("\"bextCheck\": " + formatBextCheckJson (*entry.bextCheck));
        if (entry.written.has_value())
            fields.add ("\"written\": " + formatWrittenJson (*entry.written));
    }
    return "    {\n      " + fields.joinIntoString (",\n      ") + "\n    }";
}
} // namespace

juce::String formatJsonReport (const std::vector<ReportEntry>& entries, const TargetSpec& target,
                               const std::optional<AlbumFigures>& album, const DeliverySpec* spec)
{
    juce::StringArray items;
    for (const auto& entry : entries)
        items.add (jsonEntry (entry, target, spec));

    juce::String out;
    out << "{\n";
    out << "  \"target\": { \"lufs\": " << jsonNumber (target.lufs, 2)
        << ", \"toleranceLu\": " << jsonNumber (target.toleranceLu, 2) << " },\n";
    out << "  \"files\": [" << (items.isEmpty() ? "" : "\n" + items.joinIntoString (",\n") + "\n  ") << "]";
    if (album.has_value())
    {
        const auto verdict = judgeTarget (album->integratedLufs, target);
        out << ",\n  \"album\": { \"files\": " << album->files
            << ", \"durationSeconds\": " << jsonNumber (album->durationSeconds, 3)
            << ", \"integratedLufs\": " << jsonNumber (album->integratedLufs, 2)
            << ", \"maxMomentaryLufs\": " << jsonNumber (album->maxMomentaryLufs, 2)
            << ", \"maxShortTermLufs\": " << jsonNumber (album->maxShortTermLufs, 2)
            << ", \"loudnessRangeLu\": " << jsonNumber (album->loudnessRangeLu, 2)
            << ", \"maxTruePeakDbtp\": " << jsonNumber (album->maxTruePeakDbtp, 2)
            << ", \"targetDeviationLu\": " << jsonNumber (verdict.deviationLu, 2)
            << ", \"targetMet\": " << (verdict.met ? "true" : "false");
        if (spec != nullptr)
            out << ", \"spec\": "
                << formatSpecJson (judgeSpec (album->integratedLufs, album->maxTruePeakDbtp, *spec), *spec);
        out << " }";
    }
    out << "\n";
    out << "}\n";
    return out;
}

} // namespace vorlund::analyzer

#include "reporting/ReportFields.h"

#include "reporting/Durations.h"
#include "reporting/LoudnessWritingReport.h"

#include <vector>

namespace vorlund::analyzer
{

namespace
{
using Field = std::optional<juce::String>;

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

juce::String targetLine (const TargetVerdict& verdict, const TargetSpec& target)
{
    const auto tolerance = "+-" + formatNumber (target.toleranceLu, 1, false) + " LU";
    return formatReportLine ("Target " + formatTargetLufs (target.lufs) + " LUFS",
                             formatNumber (verdict.deviationLu, 1, true) + " LU, "
                                 + (verdict.met ? "within " + tolerance : "missed (tolerance " + tolerance + ")"));
}

juce::String jsonPerChannel (const AnalysisResult& r, const std::array<double, 2>& values)
{
    juce::String out ("[");
    for (int c = 0; c < r.numChannels; ++c)
        out << (c > 0 ? ", " : "") << jsonNumber (values[static_cast<size_t> (c)], 2);
    return out + "]";
}

juce::String jsonList (const std::vector<double>& values, int decimals)
{
    juce::StringArray items;
    for (const auto value : values)
        items.add (jsonNumber (value, decimals));
    return "[" + items.joinIntoString (", ") + "]";
}

juce::String jsonStreamOf (const SourceStream& s)
{
    return "{ \"index\": " + juce::String (s.fileIndex) + ", \"audioIndex\": " + juce::String (s.audioIndex)
           + ", \"audioStreams\": " + juce::String (s.audioStreams) + ", \"codec\": " + jsonString (s.codec)
           + ", \"profile\": " + (s.profile.isEmpty() ? juce::String ("null") : jsonString (s.profile))
           + ", \"channelLayout\": " + jsonString (s.channelLayout) + " }";
}

bool isSurround (const FieldSource& f) { return !f.result.speakerLabels.empty(); }

// A field shown the same way in both reports, or in one of them.
template <typename Json, typename Text>
ReportField field (const char* key, Json json, Text text)
{
    return { key, json, text };
}

// A text line whose value is read from the programme.
template <typename Value>
std::function<Field (const FieldSource&)> textLine (const char* label, Value value)
{
    return [label, value] (const FieldSource& f) -> Field { return formatReportLine (label, value (f)); };
}

// A value shown only for stereo and mono, or only for layouts of more channels.
template <typename Value>
std::function<Field (const FieldSource&)> when (bool surround, Value value)
{
    return [surround, value] (const FieldSource& f) -> Field
    { return isSurround (f) == surround ? Field (value (f)) : std::nullopt; };
}

juce::String loudness (double lufs) { return formatNumber (lufs, 1, false) + " LUFS"; }

const std::vector<ReportField>& fieldTable()
{
    static const std::vector<ReportField> fields{
        field (
            "format", [] (const FieldSource& f) -> Field { return jsonString (f.entry.format); },
            textLine ("Format",
                      [] (const FieldSource& f)
                      {
                          return f.entry.format + ", " + juce::String (juce::roundToInt (f.result.sampleRate)) + " Hz, "
                                 + channelLayoutName (f.result) + ", " + formatClock (f.result.durationSeconds(), 3);
                      })),
        field (
            "stream",
            [] (const FieldSource& f) -> Field
            { return f.entry.stream.has_value() ? Field (jsonStreamOf (*f.entry.stream)) : std::nullopt; },
            [] (const FieldSource& f) -> Field
            {
                return f.entry.stream.has_value()
                           ? Field (formatReportLine ("Stream", describeStream (*f.entry.stream)))
                           : std::nullopt;
            }),
        field (
            "notes",
            [] (const FieldSource& f) -> Field
            {
                if (f.entry.notes.empty())
                    return std::nullopt;
                juce::StringArray notes;
                for (const auto& note : f.entry.notes)
                    notes.add (jsonString (note));
                return "[" + notes.joinIntoString (", ") + "]";
            },
            [] (const FieldSource& f) -> Field
            {
                if (f.entry.notes.empty())
                    return std::nullopt;
                juce::String lines;
                for (const auto& note : f.entry.notes)
                    lines << formatReportLine ("Note", note);
                return lines;
            }),
        field (
            "sampleRate",
            [] (const FieldSource& f) -> Field { return juce::String (juce::roundToInt (f.result.sampleRate)); },
            nullptr),
        field (
            "channels", [] (const FieldSource& f) -> Field { return juce::String (f.result.numChannels); }, nullptr),
        field (
            "layout", [] (const FieldSource& f) -> Field { return jsonString (f.result.layoutName); }, nullptr),
        field (
            "mono",
            [] (const FieldSource& f) -> Field
            {
                if (f.result.numChannels != 1)
                    return std::nullopt;
                return jsonString (f.result.singleChannelMono ? "single" : "dual");
            },
            nullptr),
        field (
            "frames", [] (const FieldSource& f) -> Field { return juce::String (f.result.numFrames); }, nullptr),
        field (
            "durationSeconds",
            [] (const FieldSource& f) -> Field { return jsonNumber (f.result.durationSeconds(), 3); }, nullptr),
        field (
            "integratedLufs", [] (const FieldSource& f) -> Field { return jsonNumber (f.result.integratedLufs, 2); },
            textLine ("Integrated", [] (const FieldSource& f) { return loudness (f.result.integratedLufs); })),
        field (
            "maxMomentaryLufs",
            [] (const FieldSource& f) -> Field { return jsonNumber (f.result.maxMomentaryLufs, 2); },
            textLine ("Max momentary", [] (const FieldSource& f) { return loudness (f.result.maxMomentaryLufs); })),
        field (
            "maxShortTermLufs",
            [] (const FieldSource& f) -> Field { return jsonNumber (f.result.maxShortTermLufs, 2); },
            textLine ("Max short-term", [] (const FieldSource& f) { return loudness (f.result.maxShortTermLufs); })),
        field (
            "loudnessRangeLu", [] (const FieldSource& f) -> Field { return jsonNumber (f.result.loudnessRangeLu, 2); },
            textLine ("Loudness range",
                      [] (const FieldSource& f) { return formatNumber (f.result.loudnessRangeLu, 1, false) + " LU"; })),
        field (
            "maxTruePeakDbtp", [] (const FieldSource& f) -> Field { return jsonNumber (f.result.maxTruePeakDbtp, 2); },
            textLine ("Max true peak",
                      [] (const FieldSource& f)
                      {
                          return formatNumber (f.result.maxTruePeakDbtp, 1, true) + " dBTP, "
                                 + overText (f.result.overCount) + " above -1 dBTP";
                      })),
        field (
            "overCount", [] (const FieldSource& f) -> Field { return juce::String (f.result.overCount); }, nullptr),
        field ("speakers",
               when (true,
                     [] (const FieldSource& f)
                     {
                         juce::StringArray speakers;
                         for (const auto& label : f.result.speakerLabels)
                             speakers.add (jsonString (label));
                         return "[" + speakers.joinIntoString (", ") + "]";
                     }),
               nullptr),
        field (nullptr, nullptr,
               when (true,
                     [] (const FieldSource& f) {
                         return formatReportLine ("True peak",
                                                  perSpeaker (f.result, f.result.channelTruePeakDbtp, "dBTP"));
                     })),
        field (
            "samplePeakDbfs",
            [] (const FieldSource& f) -> Field
            {
                return isSurround (f) ? jsonList (f.result.channelSamplePeakDb, 2)
                                      : jsonPerChannel (f.result, f.result.samplePeakDb);
            },
            textLine ("Sample peak",
                      [] (const FieldSource& f)
                      {
                          return isSurround (f) ? perSpeaker (f.result, f.result.channelSamplePeakDb, "dBFS")
                                                : perChannel (f.result, f.result.samplePeakDb, "dBFS");
                      })),
        field (
            "rmsDbfs",
            [] (const FieldSource& f) -> Field {
                return isSurround (f) ? jsonList (f.result.channelRmsDb, 2) : jsonPerChannel (f.result, f.result.rmsDb);
            },
            textLine ("RMS",
                      [] (const FieldSource& f)
                      {
                          return isSurround (f) ? perSpeaker (f.result, f.result.channelRmsDb, "dBFS")
                                                : perChannel (f.result, f.result.rmsDb, "dBFS");
                      })),
        field ("correlation", when (false, [] (const FieldSource& f) { return jsonNumber (f.result.correlation, 3); }),
               when (false, [] (const FieldSource& f)
                     { return formatReportLine ("Correlation", formatNumber (f.result.correlation, 2, true)); })),
        field ("truePeakPerChannelDbtp",
               when (true, [] (const FieldSource& f) { return jsonList (f.result.channelTruePeakDbtp, 2); }), nullptr),
        field (nullptr, nullptr,
               [] (const FieldSource& f) -> Field
               { return formatVerdictLines (f.result.integratedLufs, f.result.maxTruePeakDbtp, f.target, f.spec); }),
        field (
            "targetDeviationLu",
            [] (const FieldSource& f) -> Field { return jsonNumber (judgeTarget (f.result, f.target).deviationLu, 2); },
            nullptr),
        field (
            "targetMet",
            [] (const FieldSource& f) -> Field
            { return juce::String (judgeTarget (f.result, f.target).met ? "true" : "false"); },
            nullptr),
        field (
            "spec",
            [] (const FieldSource& f) -> Field
            {
                if (f.spec == nullptr)
                    return std::nullopt;
                return formatSpecJson (judgeSpec (f.result.integratedLufs, f.result.maxTruePeakDbtp, *f.spec), *f.spec);
            },
            nullptr),
        field (
            "bextCheck",
            [] (const FieldSource& f) -> Field
            { return f.entry.bextCheck.has_value() ? Field (formatBextCheckJson (*f.entry.bextCheck)) : std::nullopt; },
            [] (const FieldSource& f) -> Field {
                return f.entry.bextCheck.has_value() ? Field (formatBextCheckSection (*f.entry.bextCheck))
                                                     : std::nullopt;
            }),
        field (
            "written",
            [] (const FieldSource& f) -> Field
            { return f.entry.written.has_value() ? Field (formatWrittenJson (*f.entry.written)) : std::nullopt; },
            nullptr),
    };
    return fields;
}
} // namespace

juce::String channelLayoutName (const AnalysisResult& r)
{
    if (r.numChannels == 1)
        return r.singleChannelMono ? "mono (single channel)" : "mono (dual mono)";
    if (r.layoutName.empty())
        return r.numChannels == 2 ? "stereo" : juce::String (r.numChannels) + " channels";
    if (r.speakerLabels.empty())
        return juce::String (r.layoutName);
    juce::StringArray speakers;
    for (const auto& label : r.speakerLabels)
        speakers.add (label);
    return juce::String (r.layoutName) + " (" + speakers.joinIntoString (" ") + ")";
}

std::span<const ReportField> reportFields() { return fieldTable(); }

juce::String formatReportLine (const juce::String& label, const juce::String& value)
{
    return "  " + label.paddedRight (' ', 17) + " " + value + "\n";
}

juce::String formatVerdictLines (double integratedLufs, double maxTruePeakDbtp, const TargetSpec& target,
                                 const DeliverySpec* spec)
{
    if (spec == nullptr)
        return targetLine (judgeTarget (integratedLufs, target), target);
    return formatSpecSection (judgeSpec (integratedLufs, maxTruePeakDbtp, *spec), integratedLufs, maxTruePeakDbtp,
                              *spec);
}

} // namespace vorlund::analyzer

#include "reporting/LoudnessWritingReport.h"

#include "reporting/ReportFields.h"

#include <cmath>

namespace vorlund::analyzer
{

namespace
{
juce::String hundredths (double value) { return formatNumber (value, 2, false); }

juce::String measuredText (const BextFieldCheck& field, const BextFieldInfo& info)
{
    auto text = "measured " + hundredths (field.measured) + " " + info.unit;
    if (std::isfinite (field.measured) && !field.measuredFits)
        text << " (outside the field's range)";
    return text;
}

juce::String fieldLine (const BextFieldCheck& field, const BextFieldInfo& info, bool hasFields)
{
    const juce::String verdict (field.passed ? "pass" : "fail");
    if (!hasFields)
        return formatNestedLine (info.label, "no claim, " + measuredText (field, info));
    if (!field.claimed.has_value())
        return formatNestedLine (info.label, "not set, " + measuredText (field, info) + ": " + verdict);

    auto text =
        "claimed " + hundredths (*field.claimed) + " " + info.unit + ", " + measuredText (field, info) + ": " + verdict;
    if (field.measuredFits)
        text << ", " << hundredths (std::abs (*field.claimed - field.measured)) << " "
             << (juce::String (info.unit) == "dBTP" ? "dB" : "LU") << " apart (tolerance "
             << hundredths (field.tolerance) << ")";
    return formatNestedLine (info.label, text);
}

juce::String chunkStatus (const BextCheck& check)
{
    if (!check.hasChunk)
        return "fail: the file has no bext chunk";
    if (!check.hasLoudnessFields())
        return "fail: its bext chunk is of version " + juce::String (check.version)
               + ", which has no loudness fields (version 2 has)";
    return juce::String ("version ") + juce::String (check.version) + ": " + (check.passed ? "pass" : "fail");
}

juce::String bextPlacement (BextPlacement placement)
{
    switch (placement)
    {
        case BextPlacement::inPlace:
            return "in place";
        case BextPlacement::inPadding:
            return "in place of padding";
        case BextPlacement::rewritten:
            return "the file rewritten";
    }
    return {};
}

// The same in the JSON report's words.
const char* bextPlacementKey (BextPlacement placement)
{
    switch (placement)
    {
        case BextPlacement::inPlace:
            return "inPlace";
        case BextPlacement::inPadding:
            return "padding";
        case BextPlacement::rewritten:
            return "rewritten";
    }
    return "";
}

juce::String bextAction (const BextWrite& bext)
{
    juce::String action;
    if (bext.addsChunk)
        action = "bext chunk added (version 2)";
    else if (bext.previousVersion < bextLoudnessVersion)
        action = "bext chunk raised from version " + juce::String (bext.previousVersion) + " to 2";
    else
        action = "bext chunk updated (version " + juce::String (bext.previousVersion) + ")";
    return action + ", " + bextPlacement (bext.placement);
}

const char* const noGain = "no integrated loudness (silent, or under 0.4 s)";

juce::String jsonStrings (const juce::StringArray& texts)
{
    juce::StringArray quoted;
    for (const auto& text : texts)
        quoted.add (jsonString (text));
    return "[" + quoted.joinIntoString (", ") + "]";
}

juce::String storedText (std::int16_t stored, const BextFieldInfo& info)
{
    if (const auto value = decodeBextValue (stored, info))
        return hundredths (*value) + " " + info.unit;
    return "unset (7FFFh)";
}

juce::String jsonBool (bool value) { return value ? "true" : "false"; }

juce::String jsonOptional (const std::optional<double>& value)
{
    return value.has_value() ? jsonNumber (*value, 2) : juce::String ("null");
}
} // namespace

juce::String formatBextCheckSection (const BextCheck& check)
{
    juce::String text;
    text << formatReportLine ("Bext loudness", chunkStatus (check));
    const auto fields = bextLoudnessFields();
    for (std::size_t i = 0; i < bextFieldCount; ++i)
        text << fieldLine (check.fields[i], fields[i], check.hasLoudnessFields());
    return text;
}

juce::String formatBextCheckJson (const BextCheck& check)
{
    juce::StringArray fields;
    const auto infos = bextLoudnessFields();
    for (std::size_t i = 0; i < bextFieldCount; ++i)
    {
        const auto& field = check.fields[i];
        fields.add ("{ \"name\": " + jsonString (infos[i].name) + ", \"claimed\": " + jsonOptional (field.claimed)
                    + ", \"measured\": " + jsonNumber (field.measured, 2) + ", \"tolerance\": "
                    + jsonNumber (field.tolerance, 2) + ", \"passed\": " + jsonBool (field.passed) + " }");
    }
    return "{ \"passed\": " + jsonBool (check.passed) + ", \"chunk\": " + jsonBool (check.hasChunk)
           + ", \"version\": " + (check.hasChunk ? juce::String (check.version) : juce::String ("null"))
           + ", \"fields\": [" + fields.joinIntoString (", ") + "] }";
}

juce::String formatWrittenSection (const std::vector<ReportEntry>& entries, bool dryRun)
{
    juce::String text;
    for (const auto& entry : entries)
    {
        if (!entry.written.has_value() || entry.written->error.isNotEmpty())
            continue;
        const auto& written = *entry.written;
        // How a mono file was measured decides the gain written.
        const auto monoNote = entry.result.has_value() && entry.result->numChannels == 1
                                  ? juce::String (entry.result->singleChannelMono ? " (mono measured as one channel)"
                                                                                  : " (mono measured as dual mono)")
                                  : juce::String();
        if (written.bext.has_value())
        {
            text << "  " << entry.name << ": " << bextAction (*written.bext) << monoNote << "\n";
            const auto fields = bextLoudnessFields();
            for (std::size_t i = 0; i < bextFieldCount; ++i)
                text << "    " << juce::String (fields[i].name).paddedRight (' ', 22) << " "
                     << storedText (written.bext->values[i], fields[i]) << "\n";
        }
        if (written.tagFamily.has_value())
        {
            if (written.tags.empty() && written.removedTags.empty())
            {
                text << "  " << entry.name << ": nothing written: " << noGain << ", so no gain\n";
                continue;
            }
            text << "  " << entry.name << ": " << tagFamilyName (*written.tagFamily) << " tags" << monoNote << "\n";
            for (const auto& tag : written.tags)
                text << "    " << tag.key.paddedRight (' ', 22) << " " << tag.value << "\n";
            // A gain from an earlier measurement would be applied to audio it was not measured on.
            for (const auto& key : written.removedTags)
                text << "    " << key.paddedRight (' ', 22) << " removed: " << noGain << "\n";
        }
        for (const auto& lost : written.notKept)
            text << "    " << juce::String ("Not kept").paddedRight (' ', 22) << " " << lost << "\n";
    }
    if (text.isEmpty())
        return {};
    return juce::String (dryRun ? "Would write (dry run: no file is changed)\n" : "Written\n") + text;
}

juce::String formatWrittenJson (const LoudnessWrite& written)
{
    if (written.error.isNotEmpty())
        return "{ \"dryRun\": " + jsonBool (written.dryRun) + ", \"error\": " + jsonString (written.error) + " }";

    juce::String out;
    out << "{ \"dryRun\": " << jsonBool (written.dryRun);
    if (written.bext.has_value())
    {
        const auto& bext = *written.bext;
        out << ", \"bext\": { \"chunkAdded\": " << jsonBool (bext.addsChunk) << ", \"previousVersion\": "
            << (bext.addsChunk ? juce::String ("null") : juce::String (bext.previousVersion))
            << ", \"version\": " << juce::jmax (bext.previousVersion, bextLoudnessVersion)
            << ", \"placement\": " << jsonString (bextPlacementKey (bext.placement));
        const auto fields = bextLoudnessFields();
        for (std::size_t i = 0; i < bextFieldCount; ++i)
            out << ", " << jsonString (fields[i].name) << ": "
                << jsonOptional (decodeBextValue (bext.values[i], fields[i]));
        out << " }";
    }
    if (written.tagFamily.has_value())
    {
        juce::StringArray tags;
        for (const auto& tag : written.tags)
            tags.add (jsonString (tag.key) + ": " + jsonString (tag.value));
        out << ", \"tags\": { \"format\": " << jsonString (tagFamilyName (*written.tagFamily)) << ", \"fields\": { "
            << tags.joinIntoString (", ") << " }, \"removed\": "
            << jsonStrings (
                   juce::StringArray (written.removedTags.data(), static_cast<int> (written.removedTags.size())))
            << " }";
    }
    if (!written.notKept.isEmpty())
        out << ", \"notKept\": " << jsonStrings (written.notKept);
    return out + " }";
}

} // namespace vorlund::analyzer

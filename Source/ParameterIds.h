#pragma once

// The parameter IDs are the plug-in's stable identity towards hosts and saved
// sessions, and the bridge's vocabulary: they never change.
namespace vorlund::ids
{
inline constexpr const char* encoding = "encoding";
inline constexpr const char* peakMode = "peakMode";
inline constexpr const char* showRms = "showRms";
inline constexpr const char* showPeak = "showPeak";
inline constexpr const char* vuRef = "vuRef";
inline constexpr const char* lufsMode = "lufsMode";
inline constexpr const char* target = "target";
inline constexpr const char* skin = "skin";
inline constexpr const char* mute0 = "mute0";
inline constexpr const char* mute1 = "mute1";
inline constexpr const char* solo0 = "solo0";
inline constexpr const char* solo1 = "solo1";
inline constexpr const char* helpTooltips = "helpTooltips";
} // namespace vorlund::ids

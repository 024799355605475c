#pragma once

#include <juce_core/juce_core.h>

namespace vorlund::analyzer
{

// Whether a folder's file is taken for a programme, by its extension in any
// case: WAV, AIFF, FLAC and the audio and video files delivered for loudness
// checks (MP3, AAC and M4A, Ogg, Opus, MP4, MOV, MXF, Matroska, WebM, ...).
bool isAudioFileName (const juce::File& file);

// Those extensions, in the order of the list, for the help ("wav wave ...").
juce::String audioFileExtensions();

} // namespace vorlund::analyzer

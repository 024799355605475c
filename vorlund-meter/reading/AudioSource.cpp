#include "reading/AudioSource.h"

namespace vorlund::analyzer
{

juce::String noSuchAudioStream (int requested, int audioStreams)
{
    return "has no audio stream " + juce::String (requested) + " ("
           + (audioStreams == 1 ? juce::String ("its one audio stream is --stream 0")
                                : "its " + juce::String (audioStreams) + " audio streams are --stream 0 to "
                                      + juce::String (audioStreams - 1))
           + ")";
}

} // namespace vorlund::analyzer

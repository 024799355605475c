#include "reading/OpenAudioSource.h"

#include "reading/AudioFileSource.h"
#include "reading/FfmpegSource.h"

namespace vorlund::analyzer
{

std::unique_ptr<AudioSource> openAudioSource (const juce::String& name, std::optional<int> audioStream,
                                              std::istream* standardInput, juce::String& whyNot)
{
    if (name == standardInputName)
    {
        if (standardInput == nullptr)
        {
            whyNot = "standard input cannot be read here";
            return nullptr;
        }
        return FfmpegSource::openStream (*standardInput, audioStream, whyNot);
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);
    if (auto source = AudioFileSource::open (file, whyNot))
    {
        // These files hold one audio stream.
        if (audioStream.value_or (0) != 0)
        {
            whyNot = noSuchAudioStream (*audioStream, 1);
            return nullptr;
        }
        return source;
    }
    if (whyNot.isNotEmpty())
        return nullptr;

    return FfmpegSource::openFile (file, audioStream, whyNot);
}

} // namespace vorlund::analyzer

#include "reading/OpenAudioSource.h"

#include "reading/AudioFileSource.h"
#include "reading/FfmpegSource.h"
#include "reading/FlacSource.h"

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
    // These files hold one audio stream.
    const auto oneStream = [&] (std::unique_ptr<AudioSource> source) -> std::unique_ptr<AudioSource>
    {
        if (audioStream.value_or (0) == 0)
            return source;
        whyNot = noSuchAudioStream (*audioStream, 1);
        return nullptr;
    };
    if (auto source = AudioFileSource::open (file, whyNot))
        return oneStream (std::move (source));
    if (whyNot.isNotEmpty())
        return nullptr;
    if (auto source = FlacSource::open (file, whyNot))
        return oneStream (std::move (source));
    if (whyNot.isNotEmpty())
        return nullptr;

    return FfmpegSource::openFile (file, audioStream, whyNot);
}

} // namespace vorlund::analyzer

#include "reading/OpenAudioSource.h"

#include "reading/AudioFileSource.h"
#include "reading/FfmpegSource.h"
#include "reading/FlacSource.h"
#include "reading/StreamProgramme.h"

namespace vorlund::analyzer
{

std::unique_ptr<AudioSource> openAudioSource (const juce::String& name, std::optional<int> audioStream,
                                              std::istream* standardInput, juce::String& whyNot,
                                              const std::vector<int>& audioStreams)
{
    if (audioStreams.size() == 1)
        audioStream = audioStreams.front();
    const auto severalStreams = audioStreams.size() > 1;

    if (name == standardInputName)
    {
        if (severalStreams)
        {
            // Each stream is read from the start of the file.
            whyNot = "--streams reads a file, not standard input";
            return nullptr;
        }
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
        if (severalStreams || audioStream.value_or (0) != 0)
        {
            whyNot = noSuchAudioStream (severalStreams ? audioStreams[1] : *audioStream, 1);
            return nullptr;
        }
        return source;
    };
    if (auto source = AudioFileSource::open (file, whyNot))
        return oneStream (std::move (source));
    if (whyNot.isNotEmpty())
        return nullptr;
    if (auto source = FlacSource::open (file, whyNot))
        return oneStream (std::move (source));
    if (whyNot.isNotEmpty())
        return nullptr;

    if (severalStreams)
        return StreamProgramme::open (file, audioStreams, whyNot);
    return FfmpegSource::openFile (file, audioStream, whyNot);
}

} // namespace vorlund::analyzer

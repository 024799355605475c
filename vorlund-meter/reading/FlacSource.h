#pragma once

#include "reading/AudioSource.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace vorlund::analyzer
{

// A FLAC file decoded by the system's libFLAC, every frame checked: a frame
// that does not decode (lost sync, a damaged header, a CRC that does not
// match, a stream that cannot be parsed), a stream that ends before the
// length its STREAMINFO announces, and audio that does not match the MD5
// signature there are errors, never concealed. The samples come out as
// libFLAC decodes them, scaled by 1 / 2^(bits - 1), straight into the
// caller's buffers.
class FlacSource final : public AudioSource
{
public:
    // nullptr with the reason in whyNot (one short clause, no file name); an
    // empty reason when the file is not FLAC, so another reader may try it.
    static std::unique_ptr<FlacSource> open (const juce::File& file, juce::String& whyNot);

    ~FlacSource() override;

    double sampleRate() const noexcept override;
    int numChannels() const noexcept override;
    const ChannelLabels& channelLabels() const noexcept override;
    std::optional<std::int64_t> expectedFrames() const noexcept override;
    juce::String formatName() const override { return "FLAC"; }
    std::optional<SourceStream> stream() const override { return std::nullopt; }

    std::optional<int> read (juce::AudioBuffer<float>& dest, int frames) override;
    juce::String failureReason() const override;
    bool workWhileWaiting() override;

    struct Decoding; // libFLAC's decoder and what its callbacks fill

private:
    explicit FlacSource (std::unique_ptr<Decoding> opened);

    std::unique_ptr<Decoding> decoding;
};

} // namespace vorlund::analyzer

#include "reading/FlacSource.h"

#include "reading/FlacSignatureCheck.h"
#include "reading/SampleRateRange.h"
#include "reading/SecondsText.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorlund::analyzer
{

namespace
{
const char* describeError (FLAC__StreamDecoderErrorStatus status)
{
    switch (status)
    {
        case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC:
            return "bytes that are not FLAC frames";
        case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER:
            return "a damaged frame header";
        case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH:
            return "a frame whose CRC does not match its contents";
        case FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM:
            return "a frame that cannot be parsed";
        case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA:
            return "a damaged metadata block";
    }
    return "a frame that does not decode";
}

// FLAC's marker, or an ID3v2 tag and then the marker. libFLAC itself
// searches past anything for a FLAC stream, which would take FLAC inside
// Matroska or Ogg without their framing.
bool startsLikeFlac (juce::InputStream& stream)
{
    unsigned char start[10] = {};
    const auto got = stream.read (start, sizeof (start));
    bool known = got >= 4 && std::memcmp (start, "fLaC", 4) == 0;
    if (got == 10 && std::memcmp (start, "ID3", 3) == 0)
    {
        // A syncsafe size after the header, and a footer when its flag says so.
        const auto size =
            ((start[6] & 0x7f) << 21) | ((start[7] & 0x7f) << 14) | ((start[8] & 0x7f) << 7) | (start[9] & 0x7f);
        unsigned char marker[4] = {};
        known = stream.setPosition (10 + size + ((start[5] & 0x10) != 0 ? 10 : 0)) && stream.read (marker, 4) == 4
                && std::memcmp (marker, "fLaC", 4) == 0;
    }
    return known;
}
} // namespace

struct FlacSource::Decoding
{
    struct DecoderDeleter
    {
        void operator() (FLAC__StreamDecoder* made) const noexcept { FLAC__stream_decoder_delete (made); }
    };
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder{ FLAC__stream_decoder_new() };

    // From STREAMINFO.
    bool streamInfoSeen = false;
    unsigned rate = 0, channels = 0, bits = 0;
    std::uint64_t totalFrames = 0; // 0: not announced
    // The MD5 signature, checked here rather than by libFLAC, whose check
    // would hash on the decoding thread; none when the signature is all
    // zeros (its encoder computed none).
    std::unique_ptr<FlacSignatureCheck> signature;
    // FLAC keeps the usual order of each channel count and names no loudspeakers.
    ChannelLabels labels;

    // The read in progress: libFLAC's frames go straight into its buffers.
    float* const* dest = nullptr;
    int destFrames = 0;
    int destFilled = 0;

    // The part of a frame that did not fit, handed out first by the next read.
    juce::AudioBuffer<float> rest;
    int restStart = 0, restFrames = 0;

    std::int64_t decodedFrames = 0;
    std::optional<FLAC__StreamDecoderErrorStatus> firstError;
    std::int64_t framesBeforeError = 0;
    bool ended = false;
    juce::String failure;

    double secondsOf (std::int64_t frames) const noexcept
    {
        return rate > 0 ? static_cast<double> (frames) / rate : 0.0;
    }

    bool fail (const juce::String& reason)
    {
        if (failure.isEmpty())
            failure = reason;
        return false;
    }

    juce::String truncated() const
    {
        return "truncated: its header announces " + juce::String (totalFrames) + " samples ("
               + secondsText (secondsOf (static_cast<std::int64_t> (totalFrames))) + ") but the audio data ends early";
    }

    juce::String damaged() const
    {
        return "damaged: its FLAC audio does not decode after " + secondsText (secondsOf (framesBeforeError)) + " ("
               + describeError (*firstError) + ")";
    }

    FLAC__StreamDecoderWriteStatus take (const FLAC__Frame& frame, const FLAC__int32* const samples[])
    {
        // A frame after damage: the damage was within the stream, not at its end.
        if (firstError.has_value())
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        if (frame.header.channels != channels || frame.header.bits_per_sample != bits
            || frame.header.sample_rate != rate)
        {
            fail ("damaged: a FLAC frame after " + secondsText (secondsOf (decodedFrames))
                  + " changes the channels, sample size or rate its header gives");
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        const auto frames = static_cast<int> (frame.header.blocksize);
        if (signature != nullptr)
            signature->add (samples, static_cast<int> (channels), frames);
        // Frames first to first + count of each channel, as floats, into to[c] from toStart on.
        const auto scale = std::ldexp (1.0f, -static_cast<int> (bits - 1));
        const auto intoFloats = [&] (int first, int count, float* const* to, int toStart)
        {
            for (unsigned c = 0; c < channels; ++c)
            {
                const auto* from = samples[c] + first;
                auto* into = to[c] + toStart;
                for (int i = 0; i < count; ++i)
                    into[i] = static_cast<float> (from[i]) * scale;
            }
        };

        const auto intoDest = std::min (frames, destFrames - destFilled);
        intoFloats (0, intoDest, dest, destFilled);
        destFilled += intoDest;

        if (intoDest < frames)
        {
            restStart = 0;
            restFrames = frames - intoDest;
            rest.setSize (static_cast<int> (channels), restFrames, false, false, true);
            intoFloats (intoDest, restFrames, rest.getArrayOfWritePointers(), 0);
        }
        decodedFrames += frames;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void takeStreamInfo (const FLAC__StreamMetadata_StreamInfo& info)
    {
        streamInfoSeen = true;
        rate = info.sample_rate;
        channels = info.channels;
        bits = info.bits_per_sample;
        totalFrames = info.total_samples;
        signature = FlacSignatureCheck::forSignature (static_cast<int> (bits), info.md5sum);
    }

    void noteError (FLAC__StreamDecoderErrorStatus status)
    {
        if (!firstError.has_value())
        {
            firstError = status;
            framesBeforeError = decodedFrames;
        }
    }

    // The stream has ended: it must have ended where its header says, with
    // no damage on the way, and match its MD5 signature.
    bool finish()
    {
        ended = true;
        if (firstError.has_value())
        {
            // Damage the stream ends in, short of its announced length, is
            // the last frame of a file cut off.
            if (totalFrames > 0 && static_cast<std::uint64_t> (decodedFrames) < totalFrames)
                return fail (truncated());
            return fail (damaged());
        }
        if (totalFrames > 0 && static_cast<std::uint64_t> (decodedFrames) < totalFrames)
            return fail (truncated());
        if (totalFrames > 0 && static_cast<std::uint64_t> (decodedFrames) > totalFrames)
            return fail ("damaged: it holds more audio than its header announces (" + juce::String (decodedFrames)
                         + " samples, not " + juce::String (totalFrames) + ")");
        if (decodedFrames == 0)
            return fail ("contains no audio (0 samples)");
        FLAC__stream_decoder_finish (decoder.get());
        if (signature != nullptr && !signature->matches())
            return fail ("damaged: the audio does not match the MD5 signature in its header");
        return true;
    }
};

namespace
{
FLAC__StreamDecoderWriteStatus onFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                        const FLAC__int32* const buffer[], void* client)
{
    return static_cast<FlacSource::Decoding*> (client)->take (*frame, buffer);
}

void onMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
{
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
        static_cast<FlacSource::Decoding*> (client)->takeStreamInfo (metadata->data.stream_info);
}

void onError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
{
    static_cast<FlacSource::Decoding*> (client)->noteError (status);
}
} // namespace

FlacSource::FlacSource (std::unique_ptr<Decoding> opened) : decoding (std::move (opened)) {}

FlacSource::~FlacSource() = default;

std::unique_ptr<FlacSource> FlacSource::open (const juce::File& file, juce::String& whyNot)
{
    whyNot = {};
    {
        juce::FileInputStream stream (file);
        if (stream.failedToOpen() || !startsLikeFlac (stream))
            return nullptr; // not FLAC: another reader may know it
    }

    auto decoding = std::make_unique<Decoding>();
    auto* decoder = decoding->decoder.get();
    if (decoder == nullptr)
    {
        whyNot = "cannot be read: out of memory";
        return nullptr;
    }
    FLAC__stream_decoder_set_md5_checking (decoder, false); // checked as the frames come, see Decoding
    if (FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), onFrame, onMetadata, onError,
                                        decoding.get())
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        whyNot = "cannot be opened";
        return nullptr;
    }

    if (!FLAC__stream_decoder_process_until_end_of_metadata (decoder) || !decoding->streamInfoSeen
        || decoding->firstError.has_value())
    {
        whyNot = "damaged: its FLAC header cannot be read";
        return nullptr;
    }

    if (whyNot = sampleRateProblem (decoding->rate); whyNot.isNotEmpty())
        return nullptr;
    if (decoding->signature != nullptr && !decoding->signature->usable())
    {
        whyNot = "cannot be read: out of memory";
        return nullptr;
    }

    return std::unique_ptr<FlacSource> (new FlacSource (std::move (decoding)));
}

double FlacSource::sampleRate() const noexcept { return decoding->rate; }

int FlacSource::numChannels() const noexcept { return static_cast<int> (decoding->channels); }

const ChannelLabels& FlacSource::channelLabels() const noexcept { return decoding->labels; }

std::optional<std::int64_t> FlacSource::expectedFrames() const noexcept
{
    if (decoding->totalFrames == 0)
        return std::nullopt;
    return static_cast<std::int64_t> (decoding->totalFrames);
}

std::optional<int> FlacSource::read (juce::AudioBuffer<float>& dest, int frames)
{
    auto& d = *decoding;
    if (d.failure.isNotEmpty())
        return std::nullopt;

    int filled = std::min (frames, d.restFrames);
    for (int c = 0; c < numChannels(); ++c)
        std::copy_n (d.rest.getReadPointer (c, d.restStart), filled, dest.getWritePointer (c));
    d.restStart += filled;
    d.restFrames -= filled;

    while (filled < frames && !d.ended)
    {
        d.dest = dest.getArrayOfWritePointers();
        d.destFrames = frames;
        d.destFilled = filled;
        const bool decoded = FLAC__stream_decoder_process_single (d.decoder.get());
        filled = d.destFilled;
        d.dest = nullptr;
        if (d.failure.isNotEmpty())
            return std::nullopt;

        const auto state = FLAC__stream_decoder_get_state (d.decoder.get());
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM)
        {
            if (!d.finish())
                return std::nullopt;
        }
        else if (!decoded || state == FLAC__STREAM_DECODER_ABORTED)
        {
            if (d.firstError.has_value())
                d.fail (d.damaged());
            else
                d.fail ("damaged: its FLAC audio cannot be read after " + secondsText (d.secondsOf (d.decodedFrames)));
            return std::nullopt;
        }
    }
    return filled;
}

juce::String FlacSource::failureReason() const { return decoding->failure; }

bool FlacSource::workWhileWaiting() { return decoding->signature != nullptr && decoding->signature->hashOneWaiting(); }

} // namespace vorlund::analyzer

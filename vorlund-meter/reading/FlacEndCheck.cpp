#include "reading/FlacEndCheck.h"

#include <FLAC/stream_decoder.h>

#include <memory>

namespace vorlund::analyzer
{

namespace
{
FLAC__StreamDecoderWriteStatus ignoreFrame (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[],
                                            void*)
{
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

struct DecoderDeleter
{
    void operator() (FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete (decoder); }
};
} // namespace

FlacEnd checkFlacEnd (const juce::File& file)
{
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder (FLAC__stream_decoder_new());
    if (decoder == nullptr)
        return FlacEnd::unreadable;

    const auto path = file.getFullPathName();
    if (FLAC__stream_decoder_init_file (decoder.get(), path.toRawUTF8(), ignoreFrame, nullptr, ignoreError, nullptr)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return FlacEnd::unreadable;

    if (!FLAC__stream_decoder_process_until_end_of_metadata (decoder.get()))
        return FlacEnd::unreadable;

    const FLAC__uint64 total = FLAC__stream_decoder_get_total_samples (decoder.get());
    if (total == 0)
        return FlacEnd::lengthUnknown;

    return FLAC__stream_decoder_seek_absolute (decoder.get(), total - 1) ? FlacEnd::complete : FlacEnd::truncated;
}

} // namespace vorlund::analyzer

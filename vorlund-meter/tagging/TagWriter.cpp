#include "tagging/TagWriter.h"

#include "tagging/AtomicReplacement.h"
#include "tagging/WriteChecks.h"

#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace vorlund::analyzer
{

namespace
{
constexpr const char* freeformPrefix = "----:com.apple.iTunes:";

TagLib::String tagString (const juce::String& text) { return TagLib::String (text.toRawUTF8(), TagLib::String::UTF8); }

juce::String fromTagString (const TagLib::String& text) { return juce::String::fromUTF8 (text.toCString (true)); }

TagLib::FileName fileName (const juce::File& file) { return file.getFullPathName().toRawUTF8(); }

// The iTunes-style name: players look these up in lower case.
TagLib::String mp4Key (const juce::String& key) { return tagString (freeformPrefix + key.toLowerCase()); }

void setXiphFields (TagLib::Ogg::XiphComment& comment, const TagChanges& changes)
{
    // Vorbis comment names are case-blind; TagLib keeps them in capitals.
    for (const auto& key : changes.remove)
        comment.removeFields (tagString (key.toUpperCase()));
    for (const auto& field : changes.set)
        comment.addField (tagString (field.key), tagString (field.value), true);
}

TagLib::ID3v2::UserTextIdentificationFrame* userTextFrame (TagLib::ID3v2::Frame* frame, const TagLib::String& upperName)
{
    auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*> (frame);
    return text != nullptr && text->description().upper() == upperName ? text : nullptr;
}

// One frame per name, whatever case an earlier tagger wrote it in.
void removeId3Field (TagLib::ID3v2::Tag& tag, const juce::String& key)
{
    const auto name = tagString (key.toUpperCase());
    for (auto* frame : TagLib::ID3v2::FrameList (tag.frameList ("TXXX")))
        if (userTextFrame (frame, name) != nullptr)
            tag.removeFrame (frame);
}

void setId3Fields (TagLib::ID3v2::Tag& tag, const TagChanges& changes)
{
    for (const auto& key : changes.remove)
        removeId3Field (tag, key);
    for (const auto& field : changes.set)
    {
        removeId3Field (tag, field.key);
        auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame (TagLib::String::Latin1);
        frame->setDescription (tagString (field.key));
        frame->setText (tagString (field.value));
        tag.addFrame (frame);
    }
}

void setMp4Fields (TagLib::MP4::Tag& tag, const TagChanges& changes)
{
    for (const auto& key : changes.remove)
    {
        tag.removeItem (tagString (freeformPrefix + key.toUpperCase()));
        tag.removeItem (mp4Key (key));
    }
    for (const auto& field : changes.set)
    {
        tag.removeItem (tagString (freeformPrefix + field.key.toUpperCase()));
        tag.setItem (mp4Key (field.key), TagLib::MP4::Item (TagLib::StringList (tagString (field.value))));
    }
}

bool saveTags (const juce::File& file, TagFamily family, const TagChanges& fields)
{
    switch (family)
    {
        case TagFamily::flac:
        {
            TagLib::FLAC::File flac (fileName (file), false);
            if (!flac.isValid())
                return false;
            setXiphFields (*flac.xiphComment (true), fields);
            return flac.save();
        }
        case TagFamily::oggVorbis:
        {
            TagLib::Ogg::Vorbis::File vorbis (fileName (file), false);
            if (!vorbis.isValid() || vorbis.tag() == nullptr)
                return false;
            setXiphFields (*vorbis.tag(), fields);
            return vorbis.save();
        }
        case TagFamily::opus:
        {
            TagLib::Ogg::Opus::File opus (fileName (file), false);
            if (!opus.isValid() || opus.tag() == nullptr)
                return false;
            setXiphFields (*opus.tag(), fields);
            return opus.save();
        }
        case TagFamily::mp3:
        case TagFamily::adtsAac:
        {
            TagLib::MPEG::File mp3 (fileName (file), false);
            if (!mp3.isValid())
                return false;
            const bool hadTag = mp3.hasID3v2Tag();
            auto* tag = mp3.ID3v2Tag (true);
            // An ID3v2.3 tag stays 2.3, for the players that read no other.
            const auto version = hadTag && tag->header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
            setId3Fields (*tag, fields);
            return mp3.save (TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version, TagLib::File::DoNotDuplicate);
        }
        case TagFamily::mp4:
        {
            TagLib::MP4::File mp4 (fileName (file), false);
            if (!mp4.isValid() || mp4.tag() == nullptr)
                return false;
            setMp4Fields (*mp4.tag(), fields);
            return mp4.save();
        }
    }
    return false;
}

bool startsWith (const std::array<char, 64>& head, std::size_t at, const char* magic)
{
    return std::memcmp (head.data() + at, magic, std::strlen (magic)) == 0;
}

// Where the audio starts after an ID3v2 tag (its size is four 7-bit bytes,
// and a footer adds 10), or 0 without one.
std::uint64_t afterId3v2 (const std::array<char, 64>& head)
{
    if (!startsWith (head, 0, "ID3"))
        return 0;
    std::uint64_t size = 0;
    for (std::size_t i = 6; i < 10; ++i)
        size = size << 7 | (static_cast<unsigned char> (head[i]) & 0x7fu);
    const bool footer = (static_cast<unsigned char> (head[5]) & 0x10u) != 0;
    return 10 + size + (footer ? 10 : 0);
}

// An ADTS frame's sync word: twelve ones, then the version bit and a layer of 00.
bool isAdtsSync (unsigned char first, unsigned char second) { return first == 0xff && (second & 0xf6u) == 0xf0u; }

// Where the audio starts after the ID3v2 tag at the start, if there is one
// that TagLib would rewrite as readers read it, and its first four bytes;
// nothing, with the reason, if not.
std::optional<std::uint64_t> audioAfterId3v2 (const juce::File& file, const std::array<char, 64>& head,
                                              std::array<unsigned char, 4>& audioBytes, juce::String& whyNot)
{
    // Each byte of the size carries 7 bits; TagLib reads one with the eighth
    // set as a plain number, FFmpeg masks it: they would disagree on where
    // the audio starts, and TagLib's tag would overwrite frames FFmpeg plays.
    if (startsWith (head, 0, "ID3")
        && std::any_of (head.begin() + 6, head.begin() + 10, [] (char c) { return (c & 0x80) != 0; }))
    {
        whyNot = "damaged: the size of its ID3v2 tag is not one ID3v2 allows, so where its audio starts is unclear";
        return std::nullopt;
    }
    const auto audioStart = afterId3v2 (head);
    if (audioStart > static_cast<std::uint64_t> (file.getSize()))
    {
        whyNot = "damaged: its ID3v2 tag claims more bytes than the file holds";
        return std::nullopt;
    }
    audioBytes = {};
    {
        juce::FileInputStream in (file);
        if (!in.failedToOpen() && in.setPosition (static_cast<juce::int64> (audioStart)))
            in.read (audioBytes.data(), static_cast<int> (audioBytes.size()));
    }
    if (audioStart > 0)
    {
        // TagLib takes it for padding of the first, and would overwrite its frames.
        if (std::memcmp (audioBytes.data(), "ID3", 3) == 0)
        {
            whyNot = "has a second ID3v2 tag right after its first, which would be lost; nothing written";
            return std::nullopt;
        }
    }
    return audioStart;
}
} // namespace

std::optional<TagFamily> detectTagFamily (const juce::File& file, juce::String& whyNot)
{
    std::array<char, 64> head{};
    {
        juce::FileInputStream in (file);
        if (in.failedToOpen())
        {
            whyNot = "cannot be opened: " + in.getStatus().getErrorMessage();
            return std::nullopt;
        }
        in.read (head.data(), static_cast<int> (head.size()));
    }

    if (startsWith (head, 0, "RIFF") || startsWith (head, 0, "RF64") || startsWith (head, 0, "BW64")
        || startsWith (head, 0, "FORM"))
    {
        whyNot = "players read no ReplayGain tags from WAV or AIFF files; ReplayGain is written to FLAC, "
                 "Ogg Vorbis, Opus, MP3 and M4A files (--write-bext writes a WAV file's loudness)";
        return std::nullopt;
    }

    const auto path = fileName (file);
    if (startsWith (head, 0, "OggS"))
    {
        // The first page holds the codec's identification header.
        if (startsWith (head, 28, "OpusHead") && TagLib::Ogg::Opus::File (path, false).isValid())
            return TagFamily::opus;
        if (startsWith (head, 28, "\x01vorbis") && TagLib::Ogg::Vorbis::File (path, false).isValid())
            return TagFamily::oggVorbis;
        whyNot = "an Ogg stream of a kind that gets no ReplayGain tags here (Vorbis and Opus do)";
        return std::nullopt;
    }
    if (startsWith (head, 4, "ftyp") && TagLib::MP4::File (path, false).isValid())
        return TagFamily::mp4;
    // FLAC may follow an ID3v2 tag, as may MPEG audio: what a file is, is
    // what starts right after it. TagLib would take a file as FLAC on a
    // "fLaC" anywhere past the tag, and write its comments into the audio.
    std::array<unsigned char, 4> magic{};
    const auto audioStart = audioAfterId3v2 (file, head, magic, whyNot);
    if (!audioStart.has_value())
        return std::nullopt;
    if (std::memcmp (magic.data(), "fLaC", 4) == 0 && TagLib::FLAC::File (path, false).isValid())
        return TagFamily::flac;
    const bool adts = isAdtsSync (magic[0], magic[1]);
    if (adts && *audioStart == 0)
    {
        whyNot = "a raw AAC (ADTS) stream without an ID3v2 tag: one added in front would make it start with no "
                 "AAC frame, which decoders that read raw AAC from its first byte take for damage; put it in an "
                 "M4A file (ffmpeg -c copy) for ReplayGain tags";
        return std::nullopt;
    }
    const bool frameSync = magic[0] == 0xff && (magic[1] & 0xe0) == 0xe0;
    if (*audioStart > 0 || frameSync)
    {
        TagLib::MPEG::File mpeg (path, false);
        // TagLib rewrites the tag where it finds it: one it cannot read at the
        // start would get another in front of it, and one it finds further
        // in would be rewritten there, among the frames.
        if (mpeg.isValid() && *audioStart > 0 && !mpeg.hasID3v2Tag())
        {
            whyNot = "damaged: its ID3v2 tag cannot be read, and a new one would go in front of it";
            return std::nullopt;
        }
        if (mpeg.isValid() && (*audioStart > 0 || !mpeg.hasID3v2Tag()))
            return adts ? TagFamily::adtsAac : TagFamily::mp3;
    }

    whyNot = "not a FLAC, Ogg Vorbis, Opus, MP3 or M4A file, which get ReplayGain tags";
    return std::nullopt;
}

bool canRewriteWithTags (const juce::File& file, const std::optional<FileIdentity>& measured, juce::String& whyNot)
{
    const auto identity = checkFileToWrite (file, measured, whyNot);
    if (!identity.has_value())
        return false;
    if (const auto refused = whyNotRewrite (file, *identity))
    {
        whyNot = *refused;
        return false;
    }
    return true;
}

bool writeTagFields (const juce::File& file, TagFamily family, const TagChanges& changes, juce::String& whyNot,
                     const std::optional<FileIdentity>& measured, juce::StringArray* notKept)
{
    // begin() refuses what else canRewriteWithTags would.
    const auto identity = checkFileToWrite (file, measured, whyNot);
    if (!identity.has_value())
        return false;
    auto replacement = AtomicReplacement::begin (file, whyNot, identity);
    if (replacement == nullptr)
        return false;
    if (!replacement->copyFromOriginal (0, identity->size, whyNot))
        return false;
    if (!saveTags (replacement->temporaryFile(), family, changes))
    {
        whyNot = "TagLib could not write its " + tagFamilyName (family) + " tags";
        return false;
    }
    if (!replacement->commit (whyNot))
        return false;
    if (notKept != nullptr)
        notKept->addArray (replacement->notKept());
    return true;
}

juce::String readTagField (const juce::File& file, TagFamily family, const juce::String& key)
{
    const auto path = fileName (file);
    const auto name = tagString (key);
    const auto fromXiph = [upper = name.upper()] (TagLib::Ogg::XiphComment* comment) -> juce::String
    {
        if (comment == nullptr || !comment->contains (upper))
            return {};
        return fromTagString (comment->fieldListMap()[upper].front());
    };
    switch (family)
    {
        case TagFamily::flac:
        {
            TagLib::FLAC::File flac (path, false);
            return fromXiph (flac.xiphComment());
        }
        case TagFamily::oggVorbis:
        {
            TagLib::Ogg::Vorbis::File vorbis (path, false);
            return fromXiph (vorbis.tag());
        }
        case TagFamily::opus:
        {
            TagLib::Ogg::Opus::File opus (path, false);
            return fromXiph (opus.tag());
        }
        case TagFamily::mp3:
        case TagFamily::adtsAac:
        {
            TagLib::MPEG::File mp3 (path, false);
            if (!mp3.hasID3v2Tag())
                return {};
            for (auto* frame : mp3.ID3v2Tag()->frameList ("TXXX"))
                if (auto* text = userTextFrame (frame, name.upper()); text != nullptr && text->fieldList().size() > 1)
                    return fromTagString (text->fieldList()[1]);
            return {};
        }
        case TagFamily::mp4:
        {
            TagLib::MP4::File mp4 (path, false);
            if (mp4.tag() == nullptr)
                return {};
            for (const auto& atom : { mp4Key (key), tagString (freeformPrefix + key.toUpperCase()) })
                if (mp4.tag()->contains (atom))
                {
                    const auto values = mp4.tag()->item (atom).toStringList();
                    return values.isEmpty() ? juce::String() : fromTagString (values.front());
                }
            return {};
        }
    }
    return {};
}

} // namespace vorlund::analyzer

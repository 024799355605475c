#include "tagging/TagWriter.h"

#include "tagging/AtomicReplacement.h"

#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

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

void setXiphFields (TagLib::Ogg::XiphComment& comment, const std::vector<TagField>& fields)
{
    for (const auto& field : fields)
        comment.addField (tagString (field.key), tagString (field.value), true);
}

void setId3Fields (TagLib::ID3v2::Tag& tag, const std::vector<TagField>& fields)
{
    for (const auto& field : fields)
    {
        // One frame per name, whatever case an earlier tagger wrote it in.
        const auto description = tagString (field.key);
        for (auto* frame : TagLib::ID3v2::FrameList (tag.frameList ("TXXX")))
            if (auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*> (frame);
                text != nullptr && text->description().upper() == description)
                tag.removeFrame (frame);
        auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame (TagLib::String::Latin1);
        frame->setDescription (description);
        frame->setText (tagString (field.value));
        tag.addFrame (frame);
    }
}

void setMp4Fields (TagLib::MP4::Tag& tag, const std::vector<TagField>& fields)
{
    for (const auto& field : fields)
    {
        tag.removeItem (tagString (freeformPrefix + field.key.toUpperCase()));
        tag.setItem (mp4Key (field.key), TagLib::MP4::Item (TagLib::StringList (tagString (field.value))));
    }
}

bool saveTags (const juce::File& file, TagFamily family, const std::vector<TagField>& fields)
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
    // FLAC may follow an ID3v2 tag, as may MPEG audio.
    if ((startsWith (head, 0, "fLaC") || startsWith (head, 0, "ID3")) && TagLib::FLAC::File (path, false).isValid())
        return TagFamily::flac;
    const bool frameSync =
        static_cast<unsigned char> (head[0]) == 0xff && (static_cast<unsigned char> (head[1]) & 0xe0) == 0xe0;
    if ((startsWith (head, 0, "ID3") || frameSync) && TagLib::MPEG::File (path, false).isValid())
        return TagFamily::mp3;

    whyNot = "not a FLAC, Ogg Vorbis, Opus, MP3 or M4A file, which get ReplayGain tags";
    return std::nullopt;
}

bool writeTagFields (const juce::File& file, TagFamily family, const std::vector<TagField>& fields,
                     juce::String& whyNot)
{
    auto replacement = AtomicReplacement::begin (file, whyNot);
    if (replacement == nullptr)
        return false;
    const auto size = static_cast<std::uint64_t> (replacement->target().getSize());
    if (!replacement->copyFromOriginal (0, size, whyNot))
        return false;
    if (!saveTags (replacement->temporaryFile(), family, fields))
    {
        whyNot = "TagLib could not write its " + tagFamilyName (family) + " tags";
        return false;
    }
    return replacement->commit (whyNot);
}

juce::String readTagField (const juce::File& file, TagFamily family, const juce::String& key)
{
    const auto path = fileName (file);
    const auto name = tagString (key);
    const auto fromXiph = [&name] (TagLib::Ogg::XiphComment* comment) -> juce::String
    {
        if (comment == nullptr || !comment->contains (name))
            return {};
        return fromTagString (comment->fieldListMap()[name].front());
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
        {
            TagLib::MPEG::File mp3 (path, false);
            if (!mp3.hasID3v2Tag())
                return {};
            auto* frame = TagLib::ID3v2::UserTextIdentificationFrame::find (mp3.ID3v2Tag(), name);
            return frame != nullptr && frame->fieldList().size() > 1 ? fromTagString (frame->fieldList()[1])
                                                                     : juce::String();
        }
        case TagFamily::mp4:
        {
            TagLib::MP4::File mp4 (path, false);
            if (mp4.tag() == nullptr || !mp4.tag()->contains (mp4Key (key)))
                return {};
            const auto values = mp4.tag()->item (mp4Key (key)).toStringList();
            return values.isEmpty() ? juce::String() : fromTagString (values.front());
        }
    }
    return {};
}

} // namespace vorlund::analyzer

#include "running/LoudnessWritingStep.h"

#include "running/Messages.h"
#include "running/ProgrammeNames.h"
#include "tagging/LoudnessWriting.h"

#include <algorithm>

namespace vorlund::analyzer
{

bool writeLoudnessIntoFiles (std::vector<ReportEntry>& entries, const std::optional<AlbumFigures>& album,
                             const MeterOptions& options, std::ostream& err)
{
    const bool wholeAlbum = std::all_of (entries.begin(), entries.end(),
                                         [] (const ReportEntry& entry) { return entry.result.has_value(); });
    if (album.has_value() && !wholeAlbum)
    {
        complain (err, "--album", "nothing written into the files, since not every file of the album could be read");
        return false;
    }

    const LoudnessWriteRequest request{ options.writeBext, options.tagReplayGain, options.dryRun };
    std::optional<LoudnessFigures> albumFigures;
    if (album.has_value())
        albumFigures = LoudnessFigures{ album->integratedLufs, album->maxTruePeakDbtp };

    bool allWritten = true;
    for (auto& entry : entries)
    {
        if (isDemo (entry) || !entry.result.has_value())
            continue;
        entry.written = isStandardInput (entry) ? LoudnessWrite{ {}, {}, {}, noFileBehindStandardInput, options.dryRun }
                                                : writeLoudness (fileNamed (entry.name), *entry.result, albumFigures,
                                                                 request, entry.measuredFile);
        if (entry.written->error.isNotEmpty())
        {
            allWritten = false;
            complain (err, entry.name, entry.written->error);
        }
    }
    return allWritten;
}

} // namespace vorlund::analyzer

#include "running/FileFeed.h"

#include "reading/FolderWalk.h"
#include "reporting/NameBytes.h"
#include "running/Shard.h"

#include <cerrno>
#include <cstring>

namespace vorlund::analyzer
{

namespace
{
bool isBlank (const std::string& line) { return line.find_first_not_of (" \t") == std::string::npos; }
} // namespace

FileFeed::FileFeed (const MeterOptions& meterOptions, std::istream* in) : options (meterOptions), standardInput (in) {}

bool FileFeed::open (juce::String& whyNot)
{
    if (options.filesFrom.isEmpty())
        return true;
    if (options.filesFrom == "-")
    {
        list = standardInput;
        if (list == nullptr)
            whyNot = "standard input cannot be read here";
        return list != nullptr;
    }
    listFile = std::make_unique<std::ifstream> (options.filesFrom.toStdString(), std::ios::binary);
    if (!*listFile)
    {
        whyNot = "cannot read " + options.filesFrom + ": " + juce::String (std::strerror (errno));
        return false;
    }
    list = listFile.get();
    return true;
}

std::optional<std::string> FileFeed::nextPathGiven()
{
    if (nextArgument < options.fileBytes.size())
        return options.fileBytes[nextArgument++];

    std::string line;
    while (list != nullptr && std::getline (*list, line))
    {
        // A list written on Windows ends its lines with CR LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!isBlank (line))
            return line;
    }
    return std::nullopt;
}

void FileFeed::expand (const std::string& path)
{
    if (!isUtf8 (path))
    {
        expanded.push_back ({ path, readableName (path),
                              "its name is not UTF-8 (the report shows such bytes as U+FFFD); rename it to measure it",
                              false, false });
        return;
    }
    if (path.find ('\0') != std::string::npos)
    {
        expanded.push_back (
            { path, readableName (path), "its name holds a NUL byte, which no file's name can", true, false });
        return;
    }
    const auto name = juce::String::fromUTF8 (path.data(), static_cast<int> (path.size()));
    for (auto& file : expandFolders ({ name }))
    {
        auto bytes = file.name == name ? path : file.name.toStdString();
        expanded.push_back ({ std::move (bytes), file.name, file.error, true, false });
    }
}

std::optional<ListedFile> FileFeed::next()
{
    for (;;)
    {
        while (!expanded.empty())
        {
            auto file = std::move (expanded.front());
            expanded.pop_front();
            if (options.shard.has_value() && !shardTakes (*options.shard, file.path))
                continue;
            file.listedBefore = !seen.insert (file.path).second;
            if (file.listedBefore && file.error.isEmpty())
                file.error = "is listed more than once; measured where it is listed first";
            return file;
        }
        const auto path = nextPathGiven();
        if (!path.has_value())
            return std::nullopt;
        expand (*path);
    }
}

} // namespace vorlund::analyzer

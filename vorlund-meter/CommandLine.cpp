#include "CommandLine.h"

#include "options/OptionChecks.h"
#include "options/OptionTable.h"

namespace vorlund::analyzer
{

namespace
{
// The arguments in turn; an option's value may be the next one.
class ArgumentCursor
{
public:
    explicit ArgumentCursor (const std::vector<std::string>& argumentsToRead) : arguments (argumentsToRead) {}

    bool done() const { return next >= arguments.size(); }
    juce::String take() { return juce::String::fromUTF8 (arguments[next++].c_str()); }
    const std::string& lastTaken() const { return arguments[next - 1]; }

private:
    const std::vector<std::string>& arguments;
    std::size_t next = 0;
};

// "--name=value" as its name and value; a value after '=' may be empty.
struct SpelledOption
{
    juce::String name;
    std::optional<juce::String> inlineValue;
};

SpelledOption spell (const juce::String& argument)
{
    SpelledOption spelled{ argument.upToFirstOccurrenceOf ("=", false, false), std::nullopt };
    if (argument.containsChar ('='))
        spelled.inlineValue = argument.fromFirstOccurrenceOf ("=", false, false);
    return spelled;
}

// Sets one option from its argument (and the next, for a value); the usage
// error, or empty.
juce::String applyOption (const juce::String& argument, ArgumentCursor& cursor, OptionContext& context)
{
    const auto spelled = spell (argument);
    const auto* rule = findOptionRule (spelled.name);
    if (rule == nullptr || (!rule->takesValue && spelled.inlineValue.has_value()))
        return "unknown option '" + argument + "'";

    std::optional<juce::String> value;
    if (rule->takesValue)
        value = spelled.inlineValue.has_value() ? spelled.inlineValue
                : cursor.done()                 ? std::nullopt
                                                : std::optional (cursor.take());
    return rule->apply (context, value);
}

// Files and options in any order; after "--" only files. Stops at the first
// usage error.
juce::String readArguments (const std::vector<std::string>& arguments, OptionContext& context)
{
    ArgumentCursor cursor (arguments);
    bool onlyFilesFollow = false;
    while (!cursor.done())
    {
        const auto argument = cursor.take();
        if (onlyFilesFollow || !argument.startsWith ("-") || argument == "-") // "-" is standard input
        {
            context.options.files.push_back (argument);
            context.options.fileBytes.push_back (cursor.lastTaken());
        }
        else if (spell (argument).name == "--")
            onlyFilesFollow = true;
        else if (const auto error = applyOption (argument, cursor, context); error.isNotEmpty())
            return error;
    }
    return {};
}
} // namespace

ParsedCommandLine parseCommandLine (const std::vector<std::string>& arguments)
{
    ParsedCommandLine parsed;
    OptionContext context{ parsed.options };

    parsed.error = readArguments (arguments, context);
    if (parsed.error.isEmpty())
        parsed.error = settleTarget (context);
    if (parsed.error.isEmpty())
        parsed.error = checkCombinations (parsed.options);
    return parsed;
}

} // namespace vorlund::analyzer

#pragma once

#include "ParameterIds.h"

#include <array>

// The page's binds: the names its controls send in "hvparam" events and
// receive through HV.setParam, and what each one stands for here. Both
// directions read this one table.
namespace vorlund::binds
{

enum class Kind
{
    none,            // known, but asks nothing of the plug-in
    switchParameter, // an on/off parameter
    choiceParameter, // a choice parameter, matched by its text
    openManual,
    openWebsite,
    resetPeakHold
};

struct Bind
{
    const char* name;
    Kind kind;
    const char* parameterId; // for the two parameter kinds, otherwise nullptr
};

constexpr bool isAction (Kind kind)
{
    return kind == Kind::openManual || kind == Kind::openWebsite || kind == Kind::resetPeakHold;
}

inline constexpr std::array<Bind, 18> all{ {
    { "__warmup__", Kind::none, nullptr },
    { "show.rms", Kind::switchParameter, ids::showRms },
    { "show.peak", Kind::switchParameter, ids::showPeak },
    { "mute.0", Kind::switchParameter, ids::mute0 },
    { "mute.1", Kind::switchParameter, ids::mute1 },
    { "solo.0", Kind::switchParameter, ids::solo0 },
    { "solo.1", Kind::switchParameter, ids::solo1 },
    { "encoding", Kind::choiceParameter, ids::encoding },
    { "peak.mode", Kind::choiceParameter, ids::peakMode },
    { "vu.ref", Kind::choiceParameter, ids::vuRef },
    { "lufs.mode", Kind::choiceParameter, ids::lufsMode },
    { "target", Kind::choiceParameter, ids::target },
    { "skin", Kind::choiceParameter, ids::skin },
    { "help.tooltips", Kind::switchParameter, ids::helpTooltips },
    { "open.manual", Kind::openManual, nullptr },
    { "open.url", Kind::openWebsite, nullptr },
    // The page follows "help.manual" with an "open.manual" event of its own.
    { "help.manual", Kind::none, nullptr },
    { "peak.reset", Kind::resetPeakHold, nullptr },
} };

} // namespace vorlund::binds

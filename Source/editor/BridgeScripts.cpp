/*
 * Builds the JavaScript text that links the page to the plug-in and keeps it up to date. The
 * wiring text is fixed, the meter script is formatted from a copy of the readings, and the
 * parameter script is assembled by walking the bind table and looking up each parameter's present
 * value. The functions only return text; evaluating it is left to the caller.
 */
#include "BridgeScripts.h"

#include "PageBinds.h"
#include "ParameterIds.h"
#include "ScriptNumbers.h"

#include <string_view>

namespace vorlund::bridge
{

// The text can be evaluated repeatedly: the functions are simply assigned again, and the style is
// added only while no element has its id. The warm-up event goes out each time the backend exists,
// and its bind has the kind none, so dispatch does nothing with it.
juce::String wiringScript()
{
    // Three statements with nothing between them; the page side relies on each
    // text exactly. The product token comes from product.json, like the page's.
    static const juce::String text =
        juce::String (
            "if(window.HV){"
            "window.HV.onParam=function(b,v){window.__JUCE__.backend.emitEvent('hvparam',{bind:b,value:v});};"
            "window.HV.openURL=function(u){window.__JUCE__.backend.emitEvent('hvparam',{bind:'open.url',value:u});};"
            "window.HV.openManual=function(p){window.__JUCE__.backend.emitEvent('hvparam',{bind:'open.manual',value:"
            "true});};"
            "window.HV.productToken='" VORLUND_PRODUCT_TOKEN "';}")
        + "if(window.__JUCE__&&window.__JUCE__.backend)"
          "window.__JUCE__.backend.emitEvent('hvparam',{bind:'__warmup__',value:0});"
        + "if(!document.getElementById('hv-embedfix')){var st=document.createElement('style');st.id='hv-embedfix';"
          "st.textContent='html,body{margin:0!important;padding:0!important;overflow:hidden!important;"
          "background:#0E0F10!important;}::-webkit-scrollbar{width:0!important;height:0!important;display:none!"
          "important;}"
          ":focus{outline:none!important;}[data-skin]{position:fixed!important;left:0!important;top:0!important;"
          "width:100%!important;height:100%!important;margin:0!important;transform:none!important;"
          "border-radius:0!important;box-shadow:none!important;clip-path:none!important;}';"
          "(document.head||document.documentElement).appendChild(st);}";
    return text;
}

// Channel 0 is left and 1 is right. The true-peak values and the over count are separate atomic
// loads, so one set of readings can mix values from neighbouring updates.
MeterReadings readMeters (const MeterSnapshot& meters)
{
    MeterReadings r;
    r.rmsLeft = meters.rmsDb (0);
    r.peakLeft = meters.peakDb (0);
    r.rmsRight = meters.rmsDb (1);
    r.peakRight = meters.peakDb (1);
    r.correlation = meters.correlation();
    r.momentaryLufs = meters.momentaryLufs();
    r.shortTermLufs = meters.shortTermLufs();
    r.integratedLufs = meters.integratedLufs();
    r.truePeak = meters.truePeakDb.load (std::memory_order_relaxed);
    r.truePeakHold = meters.truePeakHoldDb.load (std::memory_order_relaxed);
    r.overCount = meters.overCount.load();
    return r;
}

// The page receives these values by position, so the argument order is part of the contract with
// it. All calls sit inside one test for window.HV.
juce::String meterScript (const MeterReadings& r)
{
    juce::String s;
    // Only spares reallocations while appending; a longer script still fits, because the string
    // grows.
    s.preallocateBytes (256);
    s << "if(window.HV){"
      << "HV.setMeter('L'," << formatLevel (r.rmsLeft) << "," << formatLevel (r.peakLeft) << ");"
      << "HV.setMeter('R'," << formatLevel (r.rmsRight) << "," << formatLevel (r.peakRight) << ");"
      << "HV.setCorr(" << formatCorrelation (r.correlation) << ");"
      << "HV.setLufs(" << formatLevel (r.momentaryLufs) << "," << formatLevel (r.shortTermLufs) << ","
      << formatLevel (r.integratedLufs) << ");"
      << "HV.setTruePeak(" << formatLevel (r.truePeak) << "," << formatLevel (r.truePeakHold) << ","
      << formatInteger (r.overCount) << ");"
      << "}";
    return s;
}

// "-14" sets the negative flag, then builds 1 and 14, and returns -14. "-12.5" stops at the point
// and returns -12, and "Hot" has no digits and returns 0.
long long leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    long long value = 0;
    // The loop keeps consuming digits once the limit is reached but no longer adds them. A value
    // below 10^14 grows to at most 999,999,999,999,999, which a long long holds easily.
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        // Choice names are short; saturate rather than overflow on a silly one.
        if (value < 100000000000000LL)
            value = value * 10 + (*p - '0');
    }
    return negative ? -value : value;
}

namespace
{
// The cast gives nullptr both for an unknown ID and for a parameter that is not a choice, and the
// callers then leave that entry out.
juce::AudioParameterChoice* findChoice (const juce::AudioProcessorValueTreeState& parameters, const char* id)
{
    return dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (id));
}

juce::String currentChoiceName (const juce::AudioParameterChoice& choice)
{
    // StringArray gives empty text for an index out of range.
    return choice.choices[choice.getIndex()];
}
} // namespace

// Names and choice texts are placed between single quotes without escaping, so neither may contain
// a quote or a backslash.
juce::String parameterScript (const juce::AudioProcessorValueTreeState& parameters)
{
    juce::String s;
    s.preallocateBytes (512);
    s << "if(window.HV){";

    // Choices by name, then the reference level as a bare number, then the switches.
    const auto isReferenceLevel = [] (const binds::Bind& bind) { return std::string_view (bind.name) == "vu.ref"; };

    // The reference level is a choice too, but this loop would send it as quoted text, so it is
    // held back for the statement that follows.
    for (const auto& bind : binds::all)
        if (bind.kind == binds::Kind::choiceParameter && !isReferenceLevel (bind))
            if (const auto* choice = findChoice (parameters, bind.parameterId))
                s << "HV.setParam('" << bind.name << "','" << currentChoiceName (*choice) << "');";

    // With "-14" selected this writes HV.setParam('vu.ref',-14), a number on the page's side.
    if (const auto* reference = findChoice (parameters, ids::vuRef))
        s << "HV.setParam('vu.ref'," << formatInteger (leadingInteger (currentChoiceName (*reference))) << ");";

    // Switches are held as 0 or 1 in a float, and the page gets a bare true or false.
    for (const auto& bind : binds::all)
        if (bind.kind == binds::Kind::switchParameter)
            if (const auto* raw = parameters.getRawParameterValue (bind.parameterId))
                s << "HV.setParam('" << bind.name << "'," << (raw->load() > 0.5f ? "true" : "false") << ");";

    s << "}";
    return s;
}

} // namespace vorlund::bridge

#pragma once

#include <juce_core/juce_core.h>

namespace vorlund::bench
{

// The trivial page the face is measured against: one figure and one bar that
// change on every push. It takes the editor's own meter script through the
// same window.HV functions, so the editor, JUCE's relay and WebKit's minimum
// work per push are the same as for the face.
inline const char* referencePage()
{
    return R"page(<!DOCTYPE html><html><head><meta charset="utf-8"></head>
<body style="margin:0;background:#2d2d2d;color:#e4e4e4;font:600 17px sans-serif">
<div data-skin="dark" id="ref-root" style="width:1024px;height:512px;position:relative">
<div id="ref-figure" style="position:absolute;left:80px;top:300px">-16.0</div>
<div id="ref-bar" style="position:absolute;left:134px;top:100px;height:24px;width:400px;background:linear-gradient(90deg,#5E223A,#F4C0D1)"></div>
</div>
<script>
(function(){
  var figure=document.getElementById('ref-figure'),bar=document.getElementById('ref-bar');
  var nothing=function(){};
  window.HV={onParam:nothing,setCorr:nothing,setLufs:nothing,setTruePeak:nothing,setParam:nothing,
    setMeter:function(ch,rms){if(ch!=='L')return;figure.textContent=(rms>=0?'+':'')+rms.toFixed(1);
      bar.style.width=Math.max(0,(rms+40)/46*806).toFixed(1)+'px';}};
})();
</script></body></html>)page";
}

// The trivial page, or for diagnosis another one from a file.
inline juce::String referencePageUrl (const juce::File& instead = {})
{
    const auto page = instead != juce::File() ? instead.loadFileAsString() : juce::String (referencePage());
    return "data:text/html;base64," + juce::Base64::toBase64 (page.toRawUTF8(), page.getNumBytesAsUTF8());
}

// Diagnosis only: page features switched off by a style added to the face.
inline juce::String featureSwitchStyle (bool noTransitions, bool noShadows, const juce::String& extraCss)
{
    juce::String css;
    if (noTransitions)
        css << "*,*::before,*::after{transition:none!important;animation:none!important}";
    if (noShadows)
        css << "*,*::before,*::after{box-shadow:none!important;text-shadow:none!important;filter:none!important}";
    return css + extraCss;
}

} // namespace vorlund::bench

#include "WebUiEditor.h"

#include "../PluginProcessor.h"

WebUiEditor::WebUiEditor (VorlundProcessor& processor) : AudioProcessorEditor (processor) { setSize (1024, 512); }

WebUiEditor::~WebUiEditor() = default;

#include "WebUiEditor.h"

#include "../PluginProcessor.h"

WebUiEditor::WebUiEditor (VorlundProcessor& owner) : AudioProcessorEditor (owner) { setSize (1024, 512); }

WebUiEditor::~WebUiEditor() = default;

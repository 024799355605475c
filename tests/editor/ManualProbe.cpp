// Runs the editor's manual search as the "?" button does and prints the file it
// would open. With --root=DIR every folder searched is taken under DIR, so a
// package unpacked into a staging folder can be searched as if installed.
//
//   vorlund_manual_probe [--root=DIR]
//
// Exit 0 when a manual is found; 1, with the editor's own error line, when not.
#include "editor/ManualSearch.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::File root;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        if (!argument.startsWith ("--root="))
        {
            std::cerr << "usage: vorlund_manual_probe [--root=DIR]\n";
            return 2;
        }
        root = juce::File (argument.fromFirstOccurrenceOf ("=", false, false));
    }

    auto folders = vorlund::manual::systemFolders ("Vorlund");
    if (root != juce::File())
        for (auto* folder : { &folders.machineData, &folders.userData, &folders.packageDocs })
            if (*folder != juce::File())
                *folder = juce::File (root.getFullPathName() + folder->getFullPathName());

    const auto found = vorlund::manual::open (
        folders, "Vorlund", [] (const juce::File& manual) { std::cout << manual.getFullPathName() << "\n"; },
        std::cerr);
    return found ? 0 : 1;
}

#pragma once

// QML loaded from a non-file URL cannot list its directory, so the engine
// finds sibling components only through a qmldir. Folders that ship none get
// one listing their components (files named like types: a capital first
// letter).

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace plix::shell {

// Feature folders keep their C++ beside their screens; that code is built,
// never served.
inline bool isBuildSource(std::string_view fileName) {
    return fileName.ends_with(".h") || fileName.ends_with(".cpp") || fileName == "CMakeLists.txt";
}

// The qmldir text for a folder holding `fileNames`; empty when the folder
// has no components.
inline std::string generatedQmldir(std::vector<std::string> fileNames) {
    std::sort(fileNames.begin(), fileNames.end());
    std::string text;
    for (const auto &name : fileNames) {
        constexpr std::string_view suffix = ".qml";
        if (name.size() <= suffix.size() || !name.ends_with(suffix) || name[0] < 'A' || name[0] > 'Z')
            continue;
        text += name.substr(0, name.size() - suffix.size());
        text += ' ';
        text += name;
        text += '\n';
    }
    return text;
}

} // namespace plix::shell

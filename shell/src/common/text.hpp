#pragma once

// Small text helpers shared by the shell's modules.

#include <string>
#include <string_view>

namespace vt {

// ASCII only, whatever the process locale: the text lowered here (URL
// schemes and hosts, header names, file extensions, key names) is
// case-insensitive in ASCII alone, and GTK sets the locale from the user's
// environment.
inline std::string lower_ascii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

} // namespace vt

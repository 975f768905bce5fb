/*
 * Reads this process's command line from Linux's /proc and splits it into one string per argument.
 */
#include "framework/process_arguments.hpp"

#include <fstream>
#include <iterator>

namespace vt {

std::vector<std::string> process_arguments() {
    // /proc keeps main() free of argument plumbing.
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::string::size_type start = 0;
    while (start < raw.size()) {
        auto end = raw.find('\0', start);
        if (end == std::string::npos)
            end = raw.size();
        arguments.emplace_back(raw.substr(start, end - start));
        // Steps over the NUL, so empty arguments survive: "a\0\0b\0" gives "a", "" and "b".
        start = end + 1;
    }
    return arguments;
}

} // namespace vt

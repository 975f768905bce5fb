#pragma once

// The command line of this process. The shell reads no arguments of its own
// except the development build's "--automation".

#include <string>
#include <vector>

namespace vt {

std::vector<std::string> process_arguments();

} // namespace vt

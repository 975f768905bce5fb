#pragma once

// Printing a document the page made for print, from a web view of its own
// that is never on screen. The page's own view keeps its layout: printing it
// meant restyling and laying out the whole open document for paper and then
// again for the screen, which for a long document cost more than the print.

#include "common/result.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace vt {

// Loads html (UTF-8) as a document of base_uri in a new, hidden web view of
// context, with scripts off, no bridge and no way to navigate or open
// windows, then prints it into path as export_platform_pdf prints. Returns at
// once; done gets the load's failure, or the print job's outcome, once. The
// view is destroyed after that.
Result<void> print_document_pdf(WebKitWebContext* context, const std::string& base_uri,
                                std::vector<std::uint8_t> html, const std::string& path,
                                std::function<void(Result<void>)> done);

} // namespace vt

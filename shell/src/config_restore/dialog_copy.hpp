#pragma once

// The texts of the restore's two confirmations, in the interface language.

#include <string>
#include <string_view>
#include <vector>

namespace vt {

struct RestoreDialogCopy {
    std::string title1;
    std::string message1;
    std::string title2;
    std::string message2;
};

// The first 48 lines as "• ~/" + line, one per line, then "… and N more".
std::string restore_config_paths_text(const std::vector<std::string>& lines);

// "zh", "fr" and "ja" pick their language; anything else gives English.
RestoreDialogCopy restore_config_dialog_copy(std::string_view locale, const std::vector<std::string>& lines,
                                             const std::vector<std::string>& high_risk_lines);

} // namespace vt

#pragma once

// Whether a verified release is the one that was offered. The signature only
// proves that the bytes were released by the key's holder; whoever serves the
// manifest could still offer an older release, validly signed, under a newer
// version number. The signature's trusted comment, which the signature
// covers, is what ties the bytes to a version.

#include "common/result.hpp"

#include <string>
#include <string_view>

namespace vt::updater {

struct OfferedRelease {
    std::string running_version;
    std::string offered_version;
    std::string url; // where the bytes came from
};

// Refuses a release whose offered version is not greater than the running one
// ("update_version_not_newer: ..."), and one whose trusted comment names a
// version other than the offered one, a file other than the download's, or a
// file whose name carries another version ("update_release_mismatch: ...").
// Trusted comments are fields "key:value" separated by tabs, as minisign
// writes them ("timestamp:1700000000\tfile:vantrel-1.2.0.AppImage").
Result<void> check_offered_release(std::string_view trusted_comment, const OfferedRelease& offered);

} // namespace vt::updater

/*
 * Picks the secret store for a backend choice: File brings its directory along, and otherwise
 * libsecret is used.
 */
#include "platform/secret_store.hpp"

#include "platform/secret_store.file.hpp"
#include "platform/secret_store.libsecret.hpp"

namespace vt {

std::unique_ptr<SecretStore> make_secret_store(const SecretBackend& backend) {
    if (const auto* file = std::get_if<secret_backend::File>(&backend))
        return make_file_secret_store(file->dir);
    return make_libsecret_store();
}

} // namespace vt

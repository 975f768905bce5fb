/*
 * Declares the factory for the secret store kept as files in dir.
 */
#pragma once

#include "platform/secret_store.hpp"

namespace vt {

std::unique_ptr<SecretStore> make_file_secret_store(std::filesystem::path dir);

} // namespace vt

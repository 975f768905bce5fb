/*
 * Declares the factory for the secret store backed by libsecret.
 */
#pragma once

#include "platform/secret_store.hpp"

namespace vt {

std::unique_ptr<SecretStore> make_libsecret_store();

} // namespace vt

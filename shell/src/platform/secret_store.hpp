#pragma once

// Named secrets of the application (the session records), kept by the
// system's credential store under one service name. The file backend exists
// for tests and development and is only used when chosen explicitly.

#include "common/result.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vt {

inline constexpr std::string_view secret_service_name = "app.vantrel.desktop";

class SecretStore {
  public:
    virtual ~SecretStore() = default;
    // A missing entry is nullopt, not a failure.
    virtual Result<std::optional<std::string>> get(std::string_view entry) = 0;
    // Creates or replaces the entry.
    virtual Result<void> set(std::string_view entry, std::string_view secret) = 0;
    // Deleting a missing entry succeeds.
    virtual Result<void> remove(std::string_view entry) = 0;
};

namespace secret_backend {
// The desktop's Secret Service (libsecret), the stand-in for the Keychain.
struct Keychain {};
// One file per entry in dir, mode 0600, replaced atomically.
struct File {
    std::filesystem::path dir;
};
} // namespace secret_backend

using SecretBackend = std::variant<secret_backend::Keychain, secret_backend::File>;

std::unique_ptr<SecretStore> make_secret_store(const SecretBackend& backend);

} // namespace vt

/*
 * Keeps secrets in the desktop's Secret Service through libsecret's blocking calls. The three
 * operations identify an item by the same two attributes, the fixed service name and the entry as
 * account, so what set stores is what get and remove find. Errors arrive as GError pointers, which
 * one helper turns into text and frees.
 */
#include "platform/secret_store.libsecret.hpp"

#include <libsecret/secret.h>

namespace vt {

namespace {

// DONT_MATCH_NAME makes a lookup compare the attributes alone and ignore the schema name. The list
// of attributes ends at the entry with the null name.
const SecretSchema* vantrel_schema() {
    // Attributes mirror a Keychain generic password: service and account.
    static const SecretSchema schema = {
        "app.vantrel.desktop.Secret",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// Takes ownership of the error. The message is copied into the result before ErrorPtr frees it; a
// null pointer gives the fallback text.
std::string take_message(GError* raw) {
    ErrorPtr error(raw);
    return error ? error->message : "unknown Secret Service error";
}

class LibsecretStore final : public SecretStore {
  public:
    Result<std::optional<std::string>> get(std::string_view entry) override {
        // The C call needs a terminated string, which a string_view does not promise.
        // secret_service_name can go in directly because it views a whole literal.
        const std::string account(entry);
        GError* error = nullptr;
        gchar* secret =
            secret_password_lookup_sync(vantrel_schema(), nullptr, &error, "service",
                                        secret_service_name.data(), "account", account.c_str(), nullptr);
        if (error)
            return fail(take_message(error));
        // Null without an error means that nothing matched.
        if (!secret)
            return std::optional<std::string>{};
        std::string value(secret);
        // The returned password belongs to the caller and goes back through libsecret's own
        // function, once the copy is made.
        secret_password_free(secret);
        return std::optional<std::string>{std::move(value)};
    }

    Result<void> set(std::string_view entry, std::string_view secret) override {
        const std::string account(entry);
        const std::string value(secret);
        // The label is for people looking at their keyring; lookups go by the attributes.
        const std::string label = std::string(secret_service_name) + " " + account;
        GError* error = nullptr;
        const gboolean stored = secret_password_store_sync(
            vantrel_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr, &error,
            "service", secret_service_name.data(), "account", account.c_str(), nullptr);
        if (!stored)
            return fail(take_message(error));
        return {};
    }

    // secret_password_clear_sync answers FALSE without an error when nothing
    // matched: a missing entry is deleted already.
    Result<void> remove(std::string_view entry) override {
        const std::string account(entry);
        GError* error = nullptr;
        secret_password_clear_sync(vantrel_schema(), nullptr, &error, "service", secret_service_name.data(),
                                   "account", account.c_str(), nullptr);
        if (error)
            return fail(take_message(error));
        return {};
    }
};

} // namespace

std::unique_ptr<SecretStore> make_libsecret_store() {
    return std::make_unique<LibsecretStore>();
}

} // namespace vt

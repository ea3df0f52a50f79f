// The keyring over libsecret: generic items of one schema whose attributes
// "service" and "account" name them, in the default collection of the
// user's Secret Service (gnome-keyring, KWallet). `secret-tool lookup
// service <service> account <account>` shows one.
#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "app/platform/secret_store.h"

namespace platform {
namespace {

const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      "com.harlowen.tessaline.Secret",
      SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &kSchema;
}

// Takes over a GError: the keyring's reason becomes the detail (it names
// the failing call, never an item's bytes).
engine::Error failure(GError* error, const char* what) {
  std::string detail = std::string(what) + ": " + (error ? error->message : "no reason given");
  if (error) g_error_free(error);
  return engine::Error{kSecretStoreFailed, std::move(detail)};
}

class LibsecretStore : public SecretStore {
 public:
  engine::Result<std::optional<std::string>> read(std::string_view service, std::string_view account) override {
    const std::string s(service), a(account);
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service", s.c_str(), "account",
                                                            a.c_str(), nullptr);
    if (error) return failure(error, "keyring lookup");
    if (!value) return std::optional<std::string>();
    std::unique_ptr<SecretValue, decltype(&secret_value_unref)> owned(value, secret_value_unref);
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    return std::optional<std::string>(std::string(bytes, length));
  }

  engine::Status write(std::string_view service, std::string_view account, std::string_view bytes) override {
    const std::string s(service), a(account), label = "Tessaline " + s + " " + a;
    SecretValue* value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), "application/octet-stream");
    std::unique_ptr<SecretValue, decltype(&secret_value_unref)> owned(value, secret_value_unref);
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error,
                                          "service", s.c_str(), "account", a.c_str(), nullptr);
    if (error || !stored) return failure(error, "keyring store");
    return engine::Ok{};
  }

  engine::Status remove(std::string_view service, std::string_view account) override {
    const std::string s(service), a(account);
    GError* error = nullptr;
    // False without an error: there was nothing to delete.
    secret_password_clear_sync(schema(), nullptr, &error, "service", s.c_str(), "account", a.c_str(), nullptr);
    if (error) return failure(error, "keyring delete");
    return engine::Ok{};
  }
};

}  // namespace

SecretStore& system_secret_store() {
  static LibsecretStore store;
  return store;
}

}  // namespace platform

// Runs against the real Secret Service of the test session (label "keyring").
#include "kit/foundation/keychain.h"
#include "kit/foundation/text.h"
#include "kit/foundation/user_defaults.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using namespace kit;

// A fresh service name for each run keeps items from earlier runs out of reach. The two accounts
// under one service are stored apart, so overwriting or removing user leaves other as it was.
TEST(KeychainItems, WriteReadOverwriteRemove) {
    const std::string service = "com.kelva.test." + makeUUID();
    EXPECT_EQ(Keychain::read(service, "user"), std::nullopt);
    ASSERT_TRUE(Keychain::write(service, "user", "first"));
    EXPECT_TRUE(Keychain::write(service, "other", "咔咔"));
    ASSERT_TRUE(Keychain::write(service, "user", "second"));
    EXPECT_EQ(Keychain::read(service, "user"), "second");
    EXPECT_EQ(Keychain::read(service, "other"), "咔咔");
    EXPECT_TRUE(Keychain::remove(service, "user"));
    EXPECT_EQ(Keychain::read(service, "user"), std::nullopt);
    EXPECT_EQ(Keychain::read(service, "other"), "咔咔");
    EXPECT_TRUE(Keychain::remove(service, "other"));
    EXPECT_TRUE(Keychain::remove(service, "other"));  // nothing left to remove is no failure
}

// Each reset, setSecretKeys and loadFrom sequence stands in for a new launch, with setSecretKeys
// always called before loadFrom. The value is first found in the clear in the file. Once it is set
// and synchronized, it stays out of the file while the other keys remain.
TEST(SecretDefaults, SecretKeysGoToTheKeychainNotTheFile) {
    gchar* d = g_dir_make_tmp("kelva-secret-XXXXXX", nullptr);
    std::string dir = d, file = dir + "/defaults.json";
    g_free(d);
    // A unique key for each run keeps keychain items left by earlier runs out of the test.
    const std::string key = "QQToken-" + makeUUID();
    const std::string service = "kelva.test.defaults";
    auto& defaults = UserDefaults::standard();
    {
        // A token stored in the clear by an earlier run moves to the keychain.
        std::ofstream(file) << nlohmann::json{{key, "old-token"}, {"UserID", "1"}}.dump();
    }
    defaults.resetForTesting();
    defaults.setSecretKeys(service, {key});
    defaults.loadFrom(file);
    EXPECT_EQ(defaults.stringForKey(key), "old-token");
    defaults.setString(key, std::string("token-1"));
    defaults.synchronize();
    std::ifstream in(file);
    auto onDisk = nlohmann::json::parse(in);
    // The file held the token in the clear before, but no longer does after synchronize().
    EXPECT_FALSE(onDisk.contains(key));
    EXPECT_EQ(onDisk["UserID"], "1");

    // A fresh start reads it back through the same calls.
    defaults.resetForTesting();
    defaults.setSecretKeys(service, {key});
    defaults.loadFrom(file);
    EXPECT_EQ(defaults.stringForKey(key), "token-1");
    // Read directly, the keychain holds the item under this service and key.
    EXPECT_EQ(Keychain::read(service, key).has_value(), true);

    // Setting nullopt clears the value, so the next fresh start finds none.
    defaults.setString(key, std::nullopt);
    defaults.resetForTesting();
    defaults.setSecretKeys(service, {key});
    defaults.loadFrom(file);
    EXPECT_EQ(defaults.stringForKey(key), std::nullopt);
    defaults.resetForTesting();
    std::filesystem::remove_all(dir);
}

// Runs with a private session bus and an unlocked keyring.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include "kit/foundation/keychain.h"
#include "kit/foundation/paths.h"
#include "kit/foundation/text.h"
#include "kit/foundation/user_defaults.h"
#include "member/RVQUser.h"

TEST(DeviceIdentifier, IsMadeOnceAndReadBackByEveryLaterObject) {
    kit::Keychain::remove("com.kelva.kelva", "user");
    std::string made = RVQUser().getUUID();
    ASSERT_EQ(made.size(), 36u);
    EXPECT_EQ(made, kit::format("%@", made.c_str()));
    for (char c : made)
        EXPECT_TRUE(c == '-' || std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << made;
    EXPECT_EQ(kit::Keychain::read("com.kelva.kelva", "user"), made);

    RVQUser next;  // as on the next launch
    EXPECT_EQ(next.getUUID(), made);
    std::string reset = next.resetUUID();
    EXPECT_NE(reset, made);
    EXPECT_EQ(next.getUUID(), reset);
    EXPECT_EQ(RVQUser().getUUID(), reset);
}

// At launch the identifier is read on a thread while the display opens; the
// first getUUID takes that answer, never one read before a newer write.
TEST(DeviceIdentifier, ReadAheadAnswersTheStoredOneAndNeverAnOutdatedOne) {
    std::string stored = RVQUser().resetUUID();
    RVQUser::readUUIDAhead();
    EXPECT_EQ(RVQUser().getUUID(), stored);

    RVQUser::readUUIDAhead();
    std::string fresh = RVQUser().resetUUID();
    ASSERT_NE(fresh, stored);
    EXPECT_EQ(RVQUser().getUUID(), fresh);
}

TEST(QQTokenDefault, LivesInTheKeyringNotInTheDefaultsFile) {
    auto dir = std::filesystem::temp_directory_path() / ("kelva-member-" + kit::makeUUID());
    std::filesystem::create_directories(dir);
    std::string file = (dir / "defaults.json").string();
    auto& defaults = kit::UserDefaults::standard();
    defaults.resetForTesting();
    defaults.loadFrom(file);
    RVQUser user;  // any member session marks the token secret
    (void)user;

    defaults.setString("QQToken", std::string("SECRET-TOKEN-1"));
    defaults.setString("QQOpenID", std::string("OPEN-1"));
    defaults.synchronize();
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str().find("SECRET-TOKEN-1"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("OPEN-1"), std::string::npos);

    // Another launch finds it again behind the same key.
    defaults.resetForTesting();
    defaults.loadFrom(file);
    RVQUser nextLaunch;
    (void)nextLaunch;
    EXPECT_EQ(defaults.stringForKey("QQToken"), "SECRET-TOKEN-1");
    defaults.removeObject("QQToken");
    defaults.resetForTesting();
    std::filesystem::remove_all(dir);
}

// A client ended between writing the token and its session's open id leaves a
// token nothing owns; the next start removes it, and keeps an owned one.
TEST(QQTokenDefault, ATokenNoStoredSessionOwnsIsRemovedAtStart) {
    auto dir = std::filesystem::temp_directory_path() / ("kelva-member-" + kit::makeUUID());
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "defaults.json").string();
    auto& defaults = kit::UserDefaults::standard();
    for (bool owned : {false, true}) {
        SCOPED_TRACE(owned ? "owned" : "unowned");
        defaults.resetForTesting();
        defaults.loadFrom(file);
        RVQUser::keepSecretsInKeychain();
        defaults.setString("QQToken", std::string("TOKEN"));
        defaults.setString("QQOpenID", owned ? std::optional<std::string>("OPEN") : std::nullopt);
        defaults.synchronize();

        defaults.resetForTesting();  // the next start
        defaults.loadFrom(file);
        RVQUser::keepSecretsInKeychain();
        RVQUser::forgetUnownedToken();
        defaults.resetForTesting();  // read back from the keyring, not from memory
        defaults.loadFrom(file);
        RVQUser::keepSecretsInKeychain();
        EXPECT_EQ(defaults.stringForKey("QQToken"), owned ? std::optional<std::string>("TOKEN") : std::nullopt);
    }
    defaults.removeObject("QQToken");
    defaults.resetForTesting();
    std::filesystem::remove_all(dir);
}

// Two data directories are two clients: the device identifier and the QQ token
// of one are never the other's.
TEST(KeyringItems, BelongToTheirDataDirectory) {
    auto& defaults = kit::UserDefaults::standard();
    struct Profile {
        std::filesystem::path dir;
        std::string token;
        std::string device;
    };
    Profile profiles[2] = {
        {std::filesystem::temp_directory_path() / ("kelva-profile-" + kit::makeUUID()), "TOKEN-OF-A", ""},
        {std::filesystem::temp_directory_path() / ("kelva-profile-" + kit::makeUUID()), "TOKEN-OF-B", ""},
    };
    for (auto& p : profiles) {
        std::filesystem::create_directories(p.dir);
        kit::Paths::setDataDir(p.dir.string());
        defaults.resetForTesting();
        defaults.loadFrom((p.dir / "defaults.json").string());
        RVQUser user;
        p.device = user.getUUID();
        defaults.setString("QQToken", p.token);
        defaults.synchronize();
    }
    EXPECT_NE(profiles[0].device, profiles[1].device);
    for (auto& p : profiles) {
        SCOPED_TRACE(p.dir.string());
        kit::Paths::setDataDir(p.dir.string());
        defaults.resetForTesting();
        defaults.loadFrom((p.dir / "defaults.json").string());
        RVQUser nextLaunch;
        EXPECT_EQ(nextLaunch.getUUID(), p.device);
        EXPECT_EQ(defaults.stringForKey("QQToken"), p.token);
        defaults.removeObject("QQToken");
        kit::Keychain::remove("com.kelva.kelva", "user");
        defaults.resetForTesting();
        std::filesystem::remove_all(p.dir);
    }
}

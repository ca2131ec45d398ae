/*
 * Tests config.json handling in a temporary directory that `TARN_CONFIG_DIR` points at: loading a
 * missing file, saving with private permissions, migrating the older single selection, error
 * wrapping, the view preference, and a save that fails at its last step. It also tests how
 * `config_directory` picks its path from the environment.
 */
#include "config/local_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "config/config_dir.h"
#include "testing/temp_dir.h"
#include "util/files.h"

namespace tarn::config {
namespace {

// Each test gets its own temporary directory. The "state" subdirectory does not exist until a save
// or an explicit `ensure_private_directory` creates it.
class LocalConfigTest : public ::testing::Test {
 protected:
  LocalConfigTest() { env_.set("TARN_CONFIG_DIR", dir_.file("state")); }
  std::string path() const { return dir_.file("state/config.json"); }
  std::string contents() const { return read_file(path()).value(); }

  tarn::testing::TempDir dir_;
  MapEnvironment env_;
};

// Clearing a.example after setting b.example leaves an empty slug for a.example, and the saved
// host is the last one set.
TEST_F(LocalConfigTest, MissingFileIsEmptyAndSaveWritesPrivateFiles) {
  auto empty = load_local_config(env_);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->host.empty());
  EXPECT_FALSE(empty->projects.has_value());

  LocalConfig config;
  config.set_project("https://b.example", "game-b");
  config.set_project("https://a.example", "");
  ASSERT_FALSE(save_local_config(env_, config));
  EXPECT_EQ(contents(),
            "{\n"
            "  \"host\": \"https://a.example\",\n"
            "  \"projects\": {\n"
            "    \"https://a.example\": \"\",\n"
            "    \"https://b.example\": \"game-b\"\n"
            "  }\n"
            "}\n");
  // Saving creates the directory with mode 0700 and the file with mode 0600.
  struct stat st {};
  ASSERT_EQ(::stat(path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(dir_.file("state").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto back = load_local_config(env_);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->project_for("https://b.example"), "game-b");
  // Host lookup is case-sensitive: "B.example" finds nothing.
  EXPECT_EQ(back->project_for("https://B.example"), "");
}

// The "extra" key is ignored. The older project answers only for its own host until another host
// is set, and then stays reachable through the map.
TEST_F(LocalConfigTest, OlderSingleSelectionIsReadAndMigrated) {
  ASSERT_FALSE(ensure_private_directory(dir_.file("state")));
  ASSERT_FALSE(replace_file_atomically(dir_.file("state"), "config.json", "t-", ".json",
                                       R"({"host":"https://old.example","project":"legacy","extra":1})"));
  auto config = load_local_config(env_);
  ASSERT_TRUE(config.ok());
  EXPECT_EQ(config->project_for("https://old.example"), "legacy");
  EXPECT_EQ(config->project_for("https://other.example"), "");

  config->set_project("https://other.example", "new");
  EXPECT_EQ(config->project_for("https://old.example"), "legacy");
  EXPECT_EQ(config->project_for("https://other.example"), "new");
  ASSERT_FALSE(save_local_config(env_, *config));
  // After migration the saved file has no top-level "project" key.
  EXPECT_EQ(contents().find("\"project\":"), std::string::npos);

  // Once per-host selections exist, the older fields are not consulted.
  LocalConfig mixed;
  mixed.host = "https://old.example";
  mixed.project = "legacy";
  mixed.projects.emplace();
  EXPECT_EQ(mixed.project_for("https://old.example"), "");
}

// Both parse errors and type errors carry the "read config" prefix, while a literal null loads
// without error.
TEST_F(LocalConfigTest, DecodingErrorsAreWrapped) {
  ASSERT_FALSE(ensure_private_directory(dir_.file("state")));
  const std::pair<const char*, const char*> cases[] = {
      {"{", "read config: unexpected end of JSON input"},
      {"{\"host\" 1}", "read config: invalid character '1' after object key"},
      {"[1]", "read config: json: cannot unmarshal array into config field config of type object"},
      {"{\"host\": 5}", "read config: json: cannot unmarshal number into config field host of type string"},
  };
  for (const auto& [text, message] : cases) {
    ASSERT_FALSE(replace_file_atomically(dir_.file("state"), "config.json", "t-", ".json", text));
    auto config = load_local_config(env_);
    ASSERT_FALSE(config.ok()) << text;
    EXPECT_EQ(config.error().message(), message);
  }
  ASSERT_FALSE(replace_file_atomically(dir_.file("state"), "config.json", "t-", ".json", "null"));
  EXPECT_TRUE(load_local_config(env_).ok());
}

// An empty view is not written. A non-string view is dropped without error, leaving the rest of
// the file usable.
TEST_F(LocalConfigTest, TheViewIsSavedOnlyWhenChosenAndAnOddOneIsIgnored) {
  LocalConfig config;
  config.set_project("https://api.tarn.example", "my-game");
  ASSERT_FALSE(save_local_config(env_, config));
  EXPECT_EQ(contents().find("view"), std::string::npos);
  config.view = "human";
  ASSERT_FALSE(save_local_config(env_, config));
  EXPECT_EQ(contents(),
            "{\n  \"host\": \"https://api.tarn.example\",\n  \"projects\": {\n    \"https://api.tarn.example\": "
            "\"my-game\"\n  },\n  \"view\": \"human\"\n}\n");
  EXPECT_EQ(load_local_config(env_)->view, "human");

  ASSERT_FALSE(replace_file_atomically(dir_.file("state"), "config.json", "t-", ".json", "{\"view\": 5}"));
  auto odd = load_local_config(env_);
  ASSERT_TRUE(odd.ok()) << odd.error().message();
  EXPECT_EQ(odd->view, "");
}

// Replacing config.json with a non-empty directory makes the final rename fail. The old contents
// survive in "keep", and the loop finds nothing else in "state", so no temporary file is left
// behind.
TEST_F(LocalConfigTest, FailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  LocalConfig config;
  config.set_project("https://a.example", "one");
  ASSERT_FALSE(save_local_config(env_, config));
  const std::string before = contents();

  // A directory where the rename must land makes the last step fail.
  std::filesystem::rename(path(), dir_.file("state/saved.json"));
  std::filesystem::create_directory(path());
  std::filesystem::rename(dir_.file("state/saved.json"), dir_.file("state/config.json/keep"));
  config.set_project("https://a.example", "two");
  Error err = save_local_config(env_, config);
  ASSERT_TRUE(err);
  EXPECT_NE(err.message().find("rename"), std::string::npos) << err.message();
  EXPECT_EQ(read_file(dir_.file("state/config.json/keep")).value(), before);
  for (const auto& entry : std::filesystem::directory_iterator(dir_.file("state"))) {
    EXPECT_EQ(entry.path().filename(), "config.json");
  }
}

// `TARN_CONFIG_DIR` wins and is trimmed; a blank value falls through. A relative $XDG_CONFIG_HOME
// fails, and with no variables at all there is nothing to build the path from.
TEST(ConfigDirectory, FollowsTheEnvironment) {
  struct Case {
    std::map<std::string, std::string, std::less<>> env;
    const char* dir;
    const char* error;
  };
  const Case cases[] = {
      {{{"TARN_CONFIG_DIR", " rel/dir "}, {"HOME", "/home/u"}}, "rel/dir", nullptr},
      {{{"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home/u"}}, "/xdg/tarn", nullptr},
      {{{"HOME", "/home/u"}}, "/home/u/.config/tarn", nullptr},
      {{{"TARN_CONFIG_DIR", "  "}, {"HOME", "/home/u"}}, "/home/u/.config/tarn", nullptr},
      {{{"XDG_CONFIG_HOME", "xdg"}, {"HOME", "/home/u"}}, nullptr, "path in $XDG_CONFIG_HOME is relative"},
      {{}, nullptr, "neither $XDG_CONFIG_HOME nor $HOME are defined"},
  };
  for (const auto& c : cases) {
    auto dir = config_directory(MapEnvironment(c.env));
    if (c.dir != nullptr) {
      ASSERT_TRUE(dir.ok()) << dir.error().message();
      EXPECT_EQ(*dir, c.dir);
    } else {
      ASSERT_FALSE(dir.ok());
      EXPECT_EQ(dir.error().message(), c.error);
    }
  }
}

}  // namespace
}  // namespace tarn::config

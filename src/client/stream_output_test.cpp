#include "client/stream_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "testing/temp_dir.h"

namespace tarn::client {
namespace {

std::function<Result<std::size_t>(char*, std::size_t)> pieces(std::vector<std::string> parts, Error fail_at_end = {}) {
  auto state = std::make_shared<std::pair<std::vector<std::string>, std::size_t>>(std::move(parts), 0);
  return [state, fail_at_end](char* buffer, std::size_t size) -> Result<std::size_t> {
    auto& [list, next] = *state;
    if (next == list.size()) {
      if (fail_at_end) return fail_at_end;
      return std::size_t{0};
    }
    std::string part = list[next++];
    EXPECT_LE(part.size(), size);
    std::memcpy(buffer, part.data(), part.size());
    return part.size();
  };
}

std::string read(const std::string& path) {
  std::stringstream s;
  s << std::ifstream(path).rdbuf();
  return s.str();
}

TEST(StreamOutput, WritesANewPrivateFileAndItsDigest) {
  testing::TempDir dir;
  const std::string path = dir.file("out.csv");
  auto digest = stream_output(path, pieces({"a", "bc"}));
  ASSERT_TRUE(digest) << digest.error().message();
  EXPECT_EQ(*digest, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");  // SHA-256 of "abc"
  EXPECT_EQ(read(path), "abc");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(StreamOutput, NeverOverwritesAndLeavesNoPartialFile) {
  testing::TempDir dir;
  const std::string existing = dir.file("existing");
  std::ofstream(existing) << "keep";
  auto refused = stream_output(existing, pieces({"new"}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "open " + existing + ": file exists");
  EXPECT_EQ(read(existing), "keep");

  const std::string partial = dir.file("partial");
  auto failed = stream_output(partial, pieces({"half"}, Error::plain("connection reset")));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "connection reset");
  struct stat st {};
  EXPECT_NE(::stat(partial.c_str(), &st), 0) << "a partly written file is removed";
}

}  // namespace
}  // namespace tarn::client

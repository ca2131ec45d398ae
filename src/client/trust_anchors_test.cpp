#include "client/trust_anchors.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace tarn::client {
namespace {

using Vars = std::map<std::string, std::string, std::less<>>;

std::string block(const std::string& body) {
  return "-----BEGIN CERTIFICATE-----\n" + body + "\n-----END CERTIFICATE-----";
}

void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

TEST(CertificateSources, VariablesReplaceTheirOwnDefaultOnly) {
  EXPECT_FALSE(certificate_sources(MapEnvironment{}));
  EXPECT_FALSE(certificate_sources(MapEnvironment(Vars{{"SSL_CERT_FILE", ""}, {"SSL_CERT_DIR", ""}})));

  auto file_only = certificate_sources(MapEnvironment(Vars{{"SSL_CERT_FILE", "/corp/ca.pem"}}));
  ASSERT_TRUE(file_only);
  EXPECT_EQ(file_only->files, std::vector<std::string>{"/corp/ca.pem"});
  EXPECT_EQ(file_only->directories, (std::vector<std::string>{"/etc/ssl/certs", "/etc/pki/tls/certs"}));

  auto dirs_only = certificate_sources(MapEnvironment(Vars{{"SSL_CERT_DIR", "/a:/b"}}));
  ASSERT_TRUE(dirs_only);
  EXPECT_EQ(dirs_only->files.front(), "/etc/ssl/certs/ca-certificates.crt");
  EXPECT_EQ(dirs_only->directories, (std::vector<std::string>{"/a", "/b"}));
}

TEST(ReadCertificates, KeepsEachCertificateBlockOnce) {
  testing::TempDir dir;
  ::mkdir(dir.file("certs").c_str(), 0700);
  write(dir.file("bundle.pem"), "comment\n" + block("AAA") + "\n" + block("BBB") + "\n");
  write(dir.file("certs/one.crt"), block("CCC") + "\n-----BEGIN PRIVATE KEY-----\nKKK\n-----END PRIVATE KEY-----\n");
  write(dir.file("certs/again.pem"), block("AAA") + "\n");
  write(dir.file("certs/notes.txt"), "no certificate here\n");
  // c_rehash's hashed names repeat a neighbour and are skipped; links
  // elsewhere are followed.
  ASSERT_EQ(::symlink("one.crt", dir.file("certs/1a2b3c4d.0").c_str()), 0);
  write(dir.file("elsewhere.pem"), block("DDD") + "\n");
  ASSERT_EQ(::symlink(dir.file("elsewhere.pem").c_str(), dir.file("certs/linked.pem").c_str()), 0);

  auto pem = read_certificates({{dir.file("missing.pem"), dir.file("bundle.pem")}, {dir.file("certs"), "/nonexistent"}});
  ASSERT_TRUE(pem) << pem.error().message();
  // The bundle first, then the directory's files in name order.
  EXPECT_EQ(*pem, block("AAA") + "\n" + block("BBB") + "\n" + block("DDD") + "\n" + block("CCC") + "\n");
}

TEST(ReadCertificates, OnlyTheFirstReadableBundleCounts) {
  testing::TempDir dir;
  write(dir.file("first.pem"), block("AAA") + "\n");
  write(dir.file("second.pem"), block("BBB") + "\n");
  auto pem = read_certificates({{dir.file("first.pem"), dir.file("second.pem")}, {}});
  ASSERT_TRUE(pem);
  EXPECT_EQ(*pem, block("AAA") + "\n");
}

TEST(ReadCertificates, NoCertificateIsAnError) {
  testing::TempDir dir;
  write(dir.file("empty.pem"), "\n");
  auto pem = read_certificates({{dir.file("empty.pem")}, {dir.path()}});
  ASSERT_FALSE(pem);
  EXPECT_EQ(pem.error().message(), "no certificate authority found in SSL_CERT_FILE or SSL_CERT_DIR");
}

}  // namespace
}  // namespace tarn::client

// HTTPS against a service whose certificate a private authority signed:
// refused with the system store, accepted once SSL_CERT_FILE or
// SSL_CERT_DIR names that authority, and still refused when they name
// another one. Plain HTTP reads none of them.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "process.h"
#include "support/error_envelope.h"
#include "support/mock_server.h"
#include "support/tarn_env.h"
#include "util/strings.h"

namespace tarn::e2e {
namespace {

// Absolute path to the openssl binary. SetUp checks that it is executable and skips the suite if
// not, so a machine without openssl reports a skip instead of failures.
const char* const kOpenssl = "/usr/bin/openssl";

// Runs openssl with an environment map that names only PATH. A nonzero exit records a non-fatal
// failure with openssl's stderr and also returns false, so callers can chain steps with && and
// wrap the result in ASSERT_TRUE.
bool openssl(const std::vector<std::string>& args) {
  std::vector<std::string> argv{kOpenssl};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessResult r = run_process(argv, {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.exit_code == 0;
}

// A self-signed authority `name` in dir/name.pem with its key in dir/name.key.
bool make_authority(const TempDir& dir, const std::string& name) {
  // -nodes leaves the key unencrypted so the later signing step can read it without a pass phrase.
  // The critical CA:TRUE and keyCertSign extensions let this certificate act as the issuer of the
  // server certificate.
  return openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                  dir.file(name + ".key"), "-out", dir.file(name + ".pem"), "-days", "2", "-subj",
                  "/CN=" + name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                  "keyUsage=critical,keyCertSign,cRLSign"});
}

// A certificate for 127.0.0.1 signed by `authority`: dir/server.pem, dir/server.key.
bool make_server_certificate(const TempDir& dir, const std::string& authority) {
  write_text(dir.file("server.ext"),
             "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
  // First a fresh key and signing request are made, then the authority's key signs them with the
  // extension file; && stops the signing step from running if the request step failed.
  return openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                  dir.file("server.key"), "-out", dir.file("server.csr"), "-subj", "/CN=127.0.0.1"}) &&
         openssl({"x509", "-req", "-in", dir.file("server.csr"), "-CA", dir.file(authority + ".pem"), "-CAkey",
                  dir.file(authority + ".key"), "-set_serial", "1", "-days", "2", "-extfile",
                  dir.file("server.ext"), "-out", dir.file("server.pem")});
}

class TrustE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kOpenssl, X_OK) != 0) GTEST_SKIP() << "needs the openssl command";
    // Only company-ca signs the server certificate. other-ca is a readable authority that does not
    // vouch for the server, so naming it must still be refused.
    ASSERT_TRUE(make_authority(certs, "company-ca"));
    ASSERT_TRUE(make_authority(certs, "other-ca"));
    ASSERT_TRUE(make_server_certificate(certs, "company-ca"));
    // A directory as users keep one: plain names, no c_rehash links.
    ::mkdir(certs.file("dir").c_str(), 0700);
    write_text(certs.file("dir/company.crt"), read_text(certs.file("company-ca.pem")));
    ::mkdir(certs.file("other-dir").c_str(), 0700);
    write_text(certs.file("other-dir/other.crt"), read_text(certs.file("other-ca.pem")));
    mock = std::make_unique<MockServer>(
        MockTls{certs.file("server.pem"), certs.file("server.key"), certs.file("company-ca.pem")});
    ASSERT_TRUE(mock->running());
    tarn = std::make_unique<TarnEnv>(mock->url());
    tarn->store_session(mock->url(), mock->new_session());
  }

  TempDir certs;
  std::unique_ptr<MockServer> mock;
  std::unique_ptr<TarnEnv> tarn;
};

TEST_F(TrustE2E, VariablesReplaceTheSystemStore) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> vars;  // relative paths are in the certificate folder
    bool trusted;
  };
  const Case cases[] = {
      {"system store", {}, false},
      {"SSL_CERT_FILE", {{"SSL_CERT_FILE", "company-ca.pem"}}, true},
      {"SSL_CERT_DIR", {{"SSL_CERT_DIR", "dir"}}, true},
      {"SSL_CERT_DIR, second of a list", {{"SSL_CERT_DIR", "other-dir:dir"}}, true},
      {"SSL_CERT_FILE of another authority", {{"SSL_CERT_FILE", "other-ca.pem"}}, false},
      {"SSL_CERT_DIR of another authority", {{"SSL_CERT_DIR", "other-dir"}}, false},
      {"both, the file trusted", {{"SSL_CERT_FILE", "company-ca.pem"}, {"SSL_CERT_DIR", "other-dir"}}, true},
  };
  // All cases share one TarnEnv, so both variables are erased first; otherwise a variable set by
  // an earlier case would carry over into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TarnEnv& run = *tarn;
    run.env.erase("SSL_CERT_FILE");
    run.env.erase("SSL_CERT_DIR");
    for (const auto& [name, value] : c.vars) {
      std::string paths;
      // Each colon-separated part is resolved in the certificate folder and joined again. For
      // "other-dir:dir" this gives "<certs>/other-dir:<certs>/dir", and no colon is added while
      // paths is still empty.
      for (const std::string& part : split(value, ":")) paths += (paths.empty() ? "" : ":") + certs.file(part);
      run.env[name] = paths;
    }
    ProcessResult r = run.run({"projects", "list"});
    if (c.trusted) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_NE(r.out.find("\"display_name\""), std::string::npos) << r.out;
    } else {
      EXPECT_NE(r.exit_code, 0) << r.out;
      EXPECT_NE(error_message(r).find("certificate"), std::string::npos) << r.err;
    }
  }
}

TEST_F(TrustE2E, NamingNoAuthorityIsAnError) {
  TarnEnv& run = *tarn;
  // Both variables name paths that do not exist, so no authority can be read from either.
  run.env["SSL_CERT_FILE"] = certs.file("missing.pem");
  run.env["SSL_CERT_DIR"] = certs.file("missing-dir");
  ProcessResult r = run.run({"projects", "list"});
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(error_message(r).find("no certificate authority found in SSL_CERT_FILE or SSL_CERT_DIR"),
            std::string::npos)
      << r.err;
}

// Plain HTTP checks no certificate, so authorities that cannot be read
// are no reason to refuse it.
TEST(TrustPlainHttpE2E, NamingNoAuthorityDoesNotStopPlainHttp) {
  MockServer mock;
  ASSERT_TRUE(mock.running());
  TarnEnv run(mock.url());
  run.store_session(mock.url(), mock.new_session());
  // These paths sit in the run's own directory and nothing creates them, so the variables name
  // nothing readable.
  run.env["SSL_CERT_FILE"] = run.path("missing.pem");
  run.env["SSL_CERT_DIR"] = run.path("missing-dir");
  ProcessResult r = run.run({"projects", "list"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"display_name\""), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tarn::e2e

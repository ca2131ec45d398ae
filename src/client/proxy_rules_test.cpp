#include "client/proxy_rules.h"

#include <gtest/gtest.h>

#include <map>

namespace tarn::client {
namespace {

using Vars = std::map<std::string, std::string, std::less<>>;

// The proxy's URL for the library, "" for none, or "error: " and the message.
std::string chosen(const Vars& vars, const std::string& url) {
  auto proxy = ProxyRules::from_environment(MapEnvironment(vars)).proxy_for(url);
  if (!proxy) return "error: " + proxy.error().message();
  return *proxy ? (*proxy)->url : "";
}

TEST(ProxyRules, EachSchemeHasItsOwnVariable) {
  struct Case {
    const char* name;
    Vars vars;
    const char* url;
    const char* proxy;
  };
  const Case cases[] = {
      {"none set", {}, "https://api.tarn.example/x", ""},
      {"http", {{"HTTP_PROXY", "http://web:3128"}}, "http://api.tarn.example/x", "http://web:3128"},
      {"http in lower case", {{"http_proxy", "http://web:3128"}}, "http://api.tarn.example/x", "http://web:3128"},
      {"upper case first", {{"HTTP_PROXY", "http://upper:1"}, {"http_proxy", "http://lower:2"}},
       "http://api.tarn.example/", "http://upper:1"},
      {"an empty value counts as unset", {{"HTTPS_PROXY", ""}, {"https_proxy", "http://lower:2"}},
       "https://api.tarn.example/", "http://lower:2"},
      {"https", {{"HTTPS_PROXY", "http://tls:8080"}}, "https://api.tarn.example/x", "http://tls:8080"},
      {"https in lower case", {{"https_proxy", "http://tls:8080"}}, "https://api.tarn.example/x", "http://tls:8080"},
      {"https never takes the http proxy", {{"HTTP_PROXY", "http://web:3128"}}, "https://api.tarn.example/", ""},
      {"http never takes the https proxy", {{"HTTPS_PROXY", "http://tls:1"}}, "http://api.tarn.example/", ""},
      {"ALL_PROXY is not read", {{"ALL_PROXY", "http://all:1"}, {"all_proxy", "http://all:1"}},
       "https://api.tarn.example/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(chosen(c.vars, c.url), c.proxy) << c.name;
}

TEST(ProxyRules, ProxyValuesAreReadAsGoReadsThem) {
  struct Case {
    const char* value;
    const char* url;   // for the library
    const char* name;  // for messages
  };
  const Case cases[] = {
      {"proxy.corp:3128", "http://proxy.corp:3128", "http://proxy.corp:3128"},
      {"proxy.corp", "http://proxy.corp:80", "http://proxy.corp:80"},
      {"HTTP://Proxy.corp/", "http://Proxy.corp:80", "http://Proxy.corp:80"},
      {"https://proxy.corp", "https://proxy.corp:443", "https://proxy.corp:443"},
      {"socks5://proxy.corp", "socks5h://proxy.corp:1080", "socks5://proxy.corp:1080"},
      {"http://[2001:db8::2]:8080", "http://[2001:db8::2]:8080", "http://[2001:db8::2]:8080"},
      {"http://user:p%40ss@proxy.corp:3128", "http://user:p%40ss@proxy.corp:3128", "http://proxy.corp:3128"},
      {"10.1.1.1:3128", "http://10.1.1.1:3128", "http://10.1.1.1:3128"},
  };
  for (const Case& c : cases) {
    auto proxy = ProxyRules::from_environment(MapEnvironment(Vars{{"HTTPS_PROXY", c.value}}))
                     .proxy_for("https://api.tarn.example/");
    ASSERT_TRUE(proxy && *proxy) << c.value;
    EXPECT_EQ((*proxy)->url, c.url) << c.value;
    EXPECT_EQ((*proxy)->name, c.name) << c.value;
  }
}

TEST(ProxyRules, LoopbackHostsAreNeverProxied) {
  const Vars vars{{"HTTP_PROXY", "http://web:3128"}, {"HTTPS_PROXY", "http://web:3128"}};
  for (const char* url : {"http://localhost:8765/api", "http://LocalHost/", "http://127.0.0.1:8765/api",
                          "https://127.200.3.4/", "http://[::1]:8765/", "https://[::ffff:127.0.0.1]/"}) {
    EXPECT_EQ(chosen(vars, url), "") << url;
  }
  // Names that merely look local still go through it.
  for (const char* url : {"http://localhost.tarn.example/", "http://128.0.0.1/", "http://[::2]/"}) {
    EXPECT_EQ(chosen(vars, url), "http://web:3128") << url;
  }
}

TEST(ProxyRules, NoProxyEntries) {
  struct Case {
    const char* no_proxy;
    const char* url;
    bool proxied;
  };
  const Case cases[] = {
      {"*", "https://api.tarn.example/", false},
      {"tarn.example", "https://tarn.example/", false},
      {"tarn.example", "https://api.tarn.example/", false},
      {"tarn.example", "https://nottarn.example/", true},
      {".tarn.example", "https://api.tarn.example/", false},
      {".tarn.example", "https://tarn.example/", true},
      {"*.tarn.example", "https://api.tarn.example/", false},
      {"*.tarn.example", "https://tarn.example/", true},
      {"tarn.example:8443", "https://api.tarn.example:8443/", false},
      {"tarn.example:8443", "https://api.tarn.example/", true},
      {"tarn.example:443", "https://api.tarn.example/", false},
      {" other.example , API.Tarn.Example ", "https://api.tarn.example/", false},
      {"other.example,,", "https://api.tarn.example/", true},
      {"10.0.0.0/8", "https://10.20.30.40/", false},
      {"10.0.0.0/8", "https://11.0.0.1/", true},
      {"0.0.0.0/0", "https://[2001:db8::1]/", true},
      {"2001:db8::/32", "https://[2001:db8::5]/", false},
      {"2001:db8::/32", "https://[2001:db9::5]/", true},
      {"192.0.2.5", "https://192.0.2.5:9000/", false},
      {"192.0.2.5:8080", "https://192.0.2.5/", true},
      {"192.0.2.5:8080", "https://192.0.2.5:8080/", false},
      {"[2001:db8::1]:443", "https://[2001:db8::1]/", false},
      {"2001:db8::1", "https://[2001:db8::1]:8443/", false},
      {":443", "https://api.tarn.example/", true},
  };
  for (const Case& c : cases) {
    const Vars vars{{"HTTPS_PROXY", "http://tls:1"}, {"NO_PROXY", c.no_proxy}};
    EXPECT_EQ(chosen(vars, c.url), c.proxied ? "http://tls:1" : "") << c.no_proxy << " / " << c.url;
  }
  // Either case; the upper-case variable wins.
  EXPECT_EQ(chosen({{"HTTPS_PROXY", "http://tls:1"}, {"no_proxy", "tarn.example"}}, "https://api.tarn.example/"), "");
  EXPECT_EQ(chosen({{"HTTPS_PROXY", "http://tls:1"}, {"NO_PROXY", "other.example"}, {"no_proxy", "tarn.example"}},
                   "https://api.tarn.example/"),
            "http://tls:1");
}

TEST(ProxyRules, TheHttpProxyIsRefusedToACgiProgram) {
  const Vars cgi{{"REQUEST_METHOD", "GET"}, {"HTTP_PROXY", "http://injected:1"}, {"HTTPS_PROXY", "http://tls:1"}};
  EXPECT_EQ(chosen(cgi, "http://127.0.0.1:8765/"),
            "error: refusing to use HTTP_PROXY value in CGI environment; see golang.org/s/cgihttpproxy");
  EXPECT_EQ(chosen(cgi, "https://api.tarn.example/"), "http://tls:1");
  EXPECT_EQ(chosen({{"REQUEST_METHOD", "GET"}}, "http://127.0.0.1:8765/"), "");
}

}  // namespace
}  // namespace tarn::client

// Running the real tarn binary as a subprocess, as users and agents do.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarn::e2e {

struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

struct Invocation {
  std::vector<std::string> args;
  // The child's whole environment: nothing of the test process leaks in
  // but PATH and LANG.
  std::map<std::string, std::string> env;
  std::string stdin_text;
  std::string cwd;
};

Outcome run_program(const std::string& program, const Invocation& invocation);

// A fresh temporary directory, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_text(const std::string& path);
void write_text(const std::string& path, const std::string& text);

}  // namespace tarn::e2e

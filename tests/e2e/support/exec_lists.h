// The argument and environment lists that execve and posix_spawn take, built
// before a fork so that the child only calls async-signal-safe functions.
// The object owns the text the pointers point into: keep it alive until the
// child has started.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tarn::e2e {

class ExecLists {
 public:
  ExecLists(std::vector<std::string> argv, const std::map<std::string, std::string>& env) : args_(std::move(argv)) {
    for (const auto& [name, value] : env) env_lines_.push_back(name + "=" + value);
    for (std::string& arg : args_) argp_.push_back(arg.data());
    argp_.push_back(nullptr);
    for (std::string& line : env_lines_) envp_.push_back(line.data());
    envp_.push_back(nullptr);
  }
  ExecLists(const ExecLists&) = delete;
  ExecLists& operator=(const ExecLists&) = delete;

  const char* program() const { return args_.at(0).c_str(); }
  char* const* argv() const { return argp_.data(); }
  char* const* envp() const { return envp_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<std::string> env_lines_;
  std::vector<char*> argp_;
  std::vector<char*> envp_;
};

}  // namespace tarn::e2e

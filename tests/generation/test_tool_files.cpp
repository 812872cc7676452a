#include <gtest/gtest.h>

#include <random>

#include "generation/tool_files.h"
#include "platform/process.h"

namespace vx {
namespace {

// Any argument list, quoted into a command line, splits back into the same list: blanks,
// tabs, quotes and backslashes (runs of them, before a quote and at the end) included.
TEST(Quoted_Command, EveryArgumentListComesBackWhole) {
  std::mt19937 rng(20261215);
  const std::string arg_chars[] = {"a", "Z", " ", "\t", "\"", "\\", "\\\\", "/", "é", "Ж", ":", "*"};
  const std::string program_chars[] = {"a", " ", "\\", "/", ".", "é", "Ж"};  // no quote in a program path
  auto word = [&rng](const auto& chars, int max_len) {
    std::string w;
    const int len = std::uniform_int_distribution<int>(0, max_len)(rng);
    for (int i = 0; i < len; ++i)
      w += chars[std::uniform_int_distribution<std::size_t>(0, std::size(chars) - 1)(rng)];
    return w;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string program = "/p" + word(program_chars, 12);
    std::vector<std::string> args;
    const int count = std::uniform_int_distribution<int>(0, 3)(rng);
    for (int k = 0; k < count; ++k) args.push_back(word(arg_chars, 10));
    std::string cmd;
    switch (args.size()) {
      case 0: cmd = Quoted_Command(program, {}); break;
      case 1: cmd = Quoted_Command(program, {args[0]}); break;
      case 2: cmd = Quoted_Command(program, {args[0], args[1]}); break;
      default: cmd = Quoted_Command(program, {args[0], args[1], args[2]}); break;
    }
    std::vector<std::string> expected{program};
    expected.insert(expected.end(), args.begin(), args.end());
    ASSERT_EQ(Command_Line_Split(cmd), expected) << cmd;
  }
}

TEST(Quoted_Command, QuotesAndBackslashesByTheWindowsRules) {
  const struct {
    std::string arg, quoted;
  } cases[] = {
      {"plain", R"("plain")"},
      {"", R"("")"},
      {R"(C:\Out\)", R"("C:\Out\\")"},            // a closing quote after a backslash
      {R"(C:\Out\\)", R"("C:\Out\\\\")"},
      {R"(a"b)", R"("a\"b")"},                    // a quote escaped
      {R"(a\"b)", R"("a\\\"b")"},                 // backslashes before a quote doubled
      {R"(a\b\c)", R"("a\b\c")"},                 // elsewhere left alone
      {R"(/Cartes "Alpes"/x.bgl)", R"("/Cartes \"Alpes\"/x.bgl")"},
  };
  for (const auto& c : cases) EXPECT_EQ(Quoted_Command("/p", {c.arg}), "\"/p\" " + c.quoted) << c.arg;
}

}  // namespace
}  // namespace vx

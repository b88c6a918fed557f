// Every library of the configurator is linked into one program, where two classes
// with the same full name would silently share one set of inline members and one
// virtual table. This check reads the sources and refuses such a pair.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Full names (namespaces joined with "::") of the classes and structs defined at
// namespace level in `text`, each with the line it is on. Classes in an anonymous
// namespace belong to their file alone and are left out.
std::vector<std::pair<std::string, int>> ClassDefinitions(const std::string& text) {
  static const std::regex kOpen(R"(^namespace\s*([A-Za-z_][\w:]*)?\s*\{)");
  static const std::regex kClose(R"(^\}\s*//\s*namespace)");
  static const std::regex kClass(R"(^(?:class|struct)\s+([A-Za-z_]\w*)\s*(?:final\s*)?(?:[:{]|$))");
  std::vector<std::pair<std::string, int>> found;
  std::vector<std::string> scopes;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    std::smatch m;
    if (std::regex_search(line, m, kOpen)) {
      scopes.push_back(m[1].matched ? m[1].str() : std::string());
    } else if (std::regex_search(line, kClose)) {
      if (!scopes.empty()) scopes.pop_back();
    } else if (std::regex_search(line, m, kClass) && line.find(';') == std::string::npos) {
      std::string full;
      bool anonymous = false;
      for (const std::string& s : scopes) {
        anonymous = anonymous || s.empty();
        full += s + "::";
      }
      if (!anonymous) found.emplace_back(full + m[1].str(), number);
    }
  }
  return found;
}

TEST(ClassNames, ReaderSeesNamespacesAndSkipsDeclarationsAndAnonymousOnes) {
  const std::string text =
      "namespace fiscora {\n"
      "class TDeclaredOnly;\n"
      "class TShown : public QWidget {\n"
      "namespace {\n"
      "struct TLocal {\n"
      "}  // namespace\n"
      "namespace proto::ticket {\n"
      "struct TItem : TBase {\n"
      "}  // namespace proto::ticket\n"
      "struct TLast\n"
      "}  // namespace fiscora\n";
  const std::vector<std::pair<std::string, int>> expected = {
      {"fiscora::TShown", 3}, {"fiscora::proto::ticket::TItem", 8}, {"fiscora::TLast", 10}};
  EXPECT_EQ(ClassDefinitions(text), expected);
}

TEST(ClassNames, NoTwoClassesOfTheProgramShareAFullName) {
  const fs::path root = fs::path(FISCORA_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(root)) << root;
  std::map<std::string, std::string> first_seen;  // full name -> where
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    ++files;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& [name, line] : ClassDefinitions(text)) {
      const std::string where =
          fs::relative(entry.path(), root).string() + ":" + std::to_string(line);
      auto [it, inserted] = first_seen.emplace(name, where);
      EXPECT_TRUE(inserted) << name << " is defined in " << it->second << " and in " << where;
    }
  }
  EXPECT_GT(files, 0);
  EXPECT_TRUE(first_seen.count("fiscora::TfrmConfigurator"));  // the reader found the classes
}

}  // namespace

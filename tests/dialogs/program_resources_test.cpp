// What the program's resource script puts into the program besides its dialogs: the version block's
// strings and the manifest's description and DPI awareness, read back as the system reads them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/win32/resources/resources_internal.h"

namespace {

TEST(ProgramResources, VersionBlockStrings) {
  const auto info = platform::rc::LoadVersionInfo();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->fixed.dwFileVersionMS, 0x00030000u);
  EXPECT_EQ(info->fixed.dwFileVersionLS, 0u);
  EXPECT_EQ(info->fixed.dwProductVersionMS, 0x00030000u);
  EXPECT_EQ(info->fixed.dwProductVersionLS, 0u);
  EXPECT_EQ(info->translations, (std::vector<std::pair<WORD, WORD>>{{0x409, 1200}}));
  ASSERT_EQ(info->stringTables.count("040904b0"), 1u);
  const std::map<std::string, std::string> expected = {
      {"CompanyName", "Quenfort"},
      {"FileDescription", "Corvane Blocker"},
      {"FileVersion", "3.0.0.0"},
      {"InternalName", "CorvaneBlocker"},
      {"LegalCopyright", "Copyright \xA9 2026 Quenfort. All rights reserved."},
      {"OriginalFilename", "CorvaneBlocker.exe"},
      {"ProductName", "CorvaneBlocker"},
      {"ProductVersion", "3.0.0.0"},
  };
  EXPECT_EQ(info->stringTables.at("040904b0"), expected);
}

// The text between <tag ...> and </tag>, the first time the tag opens; empty when it does not.
std::string ElementText(std::string_view xml, std::string_view tag) {
  const auto open = xml.find("<" + std::string(tag));
  if (open == std::string_view::npos) return {};
  const auto start = xml.find('>', open);
  const auto end = xml.find("</" + std::string(tag) + ">", start);
  if (start == std::string_view::npos || end == std::string_view::npos) return {};
  return std::string(xml.substr(start + 1, end - start - 1));
}

TEST(ProgramResources, ManifestDescriptionDpiAwarenessAndLevel) {
  const std::string_view manifest = platform::rc::ManifestText();
  ASSERT_FALSE(manifest.empty());
  EXPECT_EQ(ElementText(manifest, "description"), "Free Tool to Quickly Block or Unblock Corvane on Windows");
  EXPECT_EQ(ElementText(manifest, "dpiAware"), "true");
  EXPECT_EQ(platform::rc::RequestedExecutionLevel(manifest), "requireAdministrator");
}

}  // namespace

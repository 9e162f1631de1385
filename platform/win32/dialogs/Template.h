// Internal to the dialog manager: dialog templates (extended and classic) read into plain values,
// with every field checked against the end of the data.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/win32/dialogs/dialogs.h"

namespace platform::dialogs::detail {

// A template string or ordinal (sz_Or_Ord): an ordinal has `isOrdinal` set.
struct NameOrOrdinal {
  bool isOrdinal = false;
  WORD ordinal = 0;
  std::string text;  // code page 1252
};

struct ItemTemplate {
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  NameOrOrdinal windowClass;
  NameOrOrdinal title;
  std::vector<std::uint8_t> extra;
};

struct DialogTemplate {
  bool extended = false;
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu;
  NameOrOrdinal windowClass;
  std::string title;
  bool hasFont = false;
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::string face;
  std::vector<ItemTemplate> items;
};

std::optional<DialogTemplate> ParseTemplate(std::span<const std::uint8_t> data);

}  // namespace platform::dialogs::detail

// Reads DIALOGEX and classic DIALOG templates in their binary layout: WORD-aligned UTF-16 strings
// and ordinals, DWORD-aligned items. A read past the end of the data fails the whole template.
#include "platform/win32/dialogs/Template.h"

namespace platform::dialogs::detail {

namespace {

// A cursor over the bytes with a sticky failure flag: once a read fails, `m_ok` stays false, so
// callers can make a run of reads and test `ok()` once at the end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : m_data(data) {}

  bool ok() const { return m_ok; }

  template <class T>
  T read() {
    T value{};
    // Moving to the end on failure makes every later `read` fail too, and the zero returned here
    // ends the loop in `readString`.
    if (m_pos + sizeof(T) > m_data.size()) {
      m_ok = false;
      m_pos = m_data.size();
      return value;
    }
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      // Builds the value low byte first, so bytes 34 12 give 0x1234 whatever the address alignment
      // or host byte order.
      value = static_cast<T>(value | (static_cast<std::uint64_t>(m_data[m_pos + i]) << (8 * i)));
    }
    m_pos += sizeof(T);
    return value;
  }

  // A zero-terminated UTF-16 string, kept in code page 1252 (other characters become '?').
  std::string readString() {
    std::string out;
    for (;;) {
      const auto ch = read<std::uint16_t>();
      if (!m_ok || ch == 0) return out;
      out += ch < 0x100 ? static_cast<char>(ch) : '?';
    }
  }

  // The first word decides the form: 0 is empty, 0xFFFF announces an ordinal in the next word, and
  // anything else is already the first character, so it is stored before `readString` takes the
  // rest.
  NameOrOrdinal readNameOrOrdinal() {
    NameOrOrdinal name;
    const auto first = read<std::uint16_t>();
    if (!m_ok || first == 0) return name;
    if (first == 0xFFFF) {
      name.isOrdinal = true;
      name.ordinal = read<std::uint16_t>();
      return name;
    }
    name.text += first < 0x100 ? static_cast<char>(first) : '?';
    name.text += readString();
    return name;
  }

  // Rounds up relative to the start of the data, not to a memory address: 18 becomes 20, and 20
  // stays. The result may pass the end, which the next `read` reports as a failure.
  void alignDword() { m_pos = (m_pos + 3) & ~std::size_t{3}; }

  std::vector<std::uint8_t> readBytes(std::size_t count) {
    if (m_pos + count > m_data.size()) {
      m_ok = false;
      return {};
    }
    std::vector<std::uint8_t> out(m_data.begin() + static_cast<std::ptrdiff_t>(m_pos),
                                  m_data.begin() + static_cast<std::ptrdiff_t>(m_pos + count));
    m_pos += count;
    return out;
  }

 private:
  std::span<const std::uint8_t> m_data;
  std::size_t m_pos = 0;
  bool m_ok = true;
};

// The casts restore the sign, so 0xFFFF becomes -1.
void readRect(Reader& r, short& x, short& y, short& cx, short& cy) {
  x = static_cast<short>(r.read<std::uint16_t>());
  y = static_cast<short>(r.read<std::uint16_t>());
  cx = static_cast<short>(r.read<std::uint16_t>());
  cy = static_cast<short>(r.read<std::uint16_t>());
}

// The two layouts differ in field order and width: extended items start with a help id, put the
// extended style before the style and have a 32-bit id.
bool readItem(Reader& r, bool extended, ItemTemplate& item) {
  r.alignDword();
  if (extended) {
    item.helpId = r.read<std::uint32_t>();
    item.exStyle = r.read<std::uint32_t>();
    item.style = r.read<std::uint32_t>();
  } else {
    item.style = r.read<std::uint32_t>();
    item.exStyle = r.read<std::uint32_t>();
  }
  readRect(r, item.x, item.y, item.cx, item.cy);
  item.id = extended ? r.read<std::uint32_t>() : r.read<std::uint16_t>();
  item.windowClass = r.readNameOrOrdinal();
  item.title = r.readNameOrOrdinal();
  const auto extraCount = r.read<std::uint16_t>();
  if (extraCount) item.extra = r.readBytes(extraCount);
  return r.ok();
}

}  // namespace

std::optional<DialogTemplate> ParseTemplate(std::span<const std::uint8_t> data) {
  Reader r(data);
  DialogTemplate t;
  const auto version = r.read<std::uint16_t>();
  const auto signature = r.read<std::uint16_t>();
  t.extended = version == 1 && signature == 0xFFFF;
  if (t.extended) {
    t.helpId = r.read<std::uint32_t>();
    t.exStyle = r.read<std::uint32_t>();
    t.style = r.read<std::uint32_t>();
  } else {
    // Classic header: the two words just read are the low and high halves of the style.
    t.style = static_cast<DWORD>(version) | (static_cast<DWORD>(signature) << 16);
    t.exStyle = r.read<std::uint32_t>();
  }
  const auto count = r.read<std::uint16_t>();
  readRect(r, t.x, t.y, t.cx, t.cy);
  t.menu = r.readNameOrOrdinal();
  t.windowClass = r.readNameOrOrdinal();
  t.title = r.readString();
  // The font fields are present only with this style bit; reading them without it would consume
  // the start of the items.
  if (t.style & DS_SETFONT) {
    t.hasFont = true;
    t.pointSize = r.read<std::uint16_t>();
    if (t.extended) {
      t.weight = r.read<std::uint16_t>();
      t.italic = r.read<std::uint8_t>();
      t.charset = r.read<std::uint8_t>();
    }
    t.face = r.readString();
  }
  if (!r.ok()) return std::nullopt;
  // Each item takes at least 18 bytes, so a count the data cannot hold is refused up front.
  if (static_cast<std::size_t>(count) * 18 > data.size()) return std::nullopt;
  // The check above bounds this allocation: 180 bytes of data allow at most 10 items. It ignores
  // the header's share, so `readItem` can still run out.
  t.items.resize(count);
  for (ItemTemplate& item : t.items) {
    if (!readItem(r, t.extended, item)) return std::nullopt;
  }
  return t;
}

}  // namespace platform::dialogs::detail

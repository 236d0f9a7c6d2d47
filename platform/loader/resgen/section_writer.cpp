/*
 * Flattens a module's declared resource table into one block of bytes. CollectResources turns the
 * table into Items that own copies of their bytes, through FromEntry or, for string tables,
 * StringBlock. WriteSection then lays the Items out in the same order: header and entry array
 * first, names and bytes appended behind. Entries refer to names and bytes by offset from the
 * section's start, never by pointer, so the vector may reallocate while it grows.
 */
#include "section_writer.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "../resource_section.h"

namespace plat_resgen {

namespace {

std::u16string Text(const WCHAR* s) {
  std::u16string out;
  for (; s && *s; ++s) out += *s;
  return out;
}

// Resource names compare as upper case (A-Z), as FindResource takes them.
std::u16string Upper(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  return s;
}

// Each string is a 16-bit length and its units, low byte first, without a terminator. "Hi" becomes
// 02 00 48 00 69 00; an empty slot is just 00 00, which keeps the later slots in place.
std::vector<BYTE> StringBlock(const std::vector<std::u16string>& texts) {
  std::vector<BYTE> blob;
  for (const std::u16string& t : texts) {
    WORD len = WORD(std::min<size_t>(t.size(), 0xFFFF));
    blob.push_back(BYTE(len & 0xFF));
    blob.push_back(BYTE(len >> 8));
    for (size_t i = 0; i < len; ++i) {
      blob.push_back(BYTE(t[i] & 0xFF));
      blob.push_back(BYTE(t[i] >> 8));
    }
  }
  return blob;
}

Item FromEntry(const PLAT_RESOURCE_ENTRY& e) {
  Item r;
  r.typeIsId = e.typeName == nullptr;
  r.typeId = e.typeId;
  if (e.typeName) r.typeName = Upper(Text(e.typeName));
  r.nameIsId = e.nameStr == nullptr;
  r.nameId = e.nameId;
  if (e.nameStr) r.name = Upper(Text(e.nameStr));
  r.language = e.language;
  if (e.kind == PLAT_RES_VERSION) {
    r.typeIsId = true;
    // Version entries get type 16 whatever the entry declares, and e.size is not read: the built
    // blob has its own length.
    r.typeId = 16;
    r.bytes = BuildVersionBlob(*static_cast<const PLAT_VERSION_INFO*>(e.data));
  } else {
    const BYTE* p = static_cast<const BYTE*>(e.data);
    r.bytes.assign(p, p + e.size);
  }
  return r;
}

void Put16(std::vector<BYTE>& b, size_t at, uint16_t v) {
  b[at] = BYTE(v);
  b[at + 1] = BYTE(v >> 8);
}
void Put32(std::vector<BYTE>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = BYTE(v >> (8 * i));
}

uint32_t AppendName(std::vector<BYTE>& b, const std::u16string& name) {
  size_t at = b.size();
  b.resize(at + 2 + 2 * name.size());
  Put16(b, at, uint16_t(name.size()));
  for (size_t i = 0; i < name.size(); ++i) Put16(b, at + 2 + 2 * i, name[i]);
  return uint32_t(at);
}

}  // namespace

std::vector<Item> CollectResources(const PLAT_RESOURCE_TABLE& table) {
  std::vector<Item> items;
  if (table.magic != PLAT_RESOURCE_MAGIC || !table.entries) return items;
  std::map<LANGID, std::map<WORD, std::vector<std::u16string>>> strings;
  struct Pending {
    bool strings;
    const PLAT_RESOURCE_ENTRY* e;
  };
  std::vector<Pending> order;
  for (DWORD i = 0; i < table.count; ++i) {
    const PLAT_RESOURCE_ENTRY& e = table.entries[i];
    if (e.kind != PLAT_RES_STRINGS) {
      order.push_back({false, &e});
      continue;
    }
    // This test has to come before strings[e.language] creates the key. Later tables of the same
    // language then add texts but no second place in the order.
    if (!strings.count(e.language)) order.push_back({true, &e});
    auto& blocks = strings[e.language];
    const auto* list = static_cast<const PLAT_STRING_ENTRY*>(e.data);
    for (DWORD k = 0; k < e.size; ++k) {
      // String 37 goes to block (37 >> 4) + 1 = 3, slot 37 & 15 = 5. The resize changes nothing
      // once the block exists, and a repeated id replaces the earlier text.
      auto& block = blocks[WORD((list[k].id >> 4) + 1)];
      block.resize(16);
      block[list[k].id & 15] = Text(list[k].text);
    }
  }
  for (const Pending& p : order) {
    if (!p.strings) {
      items.push_back(FromEntry(*p.e));
      continue;
    }
    for (auto& [blockId, texts] : strings[p.e->language]) {
      Item r;
      r.typeId = 6;
      r.nameId = blockId;
      r.language = p.e->language;
      r.bytes = StringBlock(texts);
      items.push_back(std::move(r));
    }
  }
  return items;
}

std::vector<BYTE> WriteSection(const std::vector<Item>& items) {
  using namespace plat_loader;
  std::vector<BYTE> b(kResourceHeaderSize + items.size() * kResourceEntrySize, 0);
  std::memcpy(b.data(), kResourceSectionMagic, sizeof kResourceSectionMagic);
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& r = items[i];
    size_t e = kResourceHeaderSize + i * kResourceEntrySize;
    Put16(b, e, uint16_t((r.typeIsId ? 0 : kResourceTypeNamed) | (r.nameIsId ? 0 : kResourceNameNamed)));
    Put16(b, e + 2, r.typeId);
    Put16(b, e + 4, r.nameId);
    Put16(b, e + 6, r.language);
    if (!r.typeIsId) Put32(b, e + 8, AppendName(b, r.typeName));
    if (!r.nameIsId) Put32(b, e + 12, AppendName(b, r.name));
    // Padding goes in before the offset is taken. A single item with the name "AB" puts the name
    // at 48, ends it at 54, and so has its bytes at 56.
    b.resize((b.size() + 7) & ~size_t(7), 0);
    Put32(b, e + 16, uint32_t(b.size()));
    Put32(b, e + 20, uint32_t(r.bytes.size()));
    b.insert(b.end(), r.bytes.begin(), r.bytes.end());
  }
  // Size and count are filled in before the CRC, which covers both. The header's last four bytes
  // stay zero, as ParseResourceSection demands.
  Put32(b, 8, uint32_t(b.size()));
  Put32(b, 12, uint32_t(items.size()));
  Put32(b, kResourceCrcOffset, ResourceSectionCrc(b.data(), b.size()));
  return b;
}

}  // namespace plat_resgen

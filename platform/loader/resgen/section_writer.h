// Turns a module's declared resource table into the bytes of its
// ".plat_res" section (layout in ../resource_section.h): string tables
// become 16-string blocks and version info VS_VERSIONINFO, as Windows keeps
// them.
#pragma once

#include <string>
#include <vector>

#include "platform/resource.h"

namespace plat_resgen {

struct Item {
  bool typeIsId = true;
  WORD typeId = 0;
  std::u16string typeName;  // upper case when named
  bool nameIsId = true;
  WORD nameId = 0;
  std::u16string name;  // upper case when named
  LANGID language = 0;
  std::vector<BYTE> bytes;
};

std::vector<BYTE> BuildVersionBlob(const PLAT_VERSION_INFO& info);
// In table order; the string tables of one language are gathered where that
// language's first table appears.
std::vector<Item> CollectResources(const PLAT_RESOURCE_TABLE& table);
std::vector<BYTE> WriteSection(const std::vector<Item>& items);

}  // namespace plat_resgen

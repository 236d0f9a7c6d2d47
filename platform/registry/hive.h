// Registry hives kept in files under the platform root. Every access runs
// under the hive's file lock and first re-reads the file when another
// process replaced it; a change rewrites the file atomically (temporary file
// and rename) before the lock is released.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat_reg {

struct Value {
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct Key {
  std::u16string name;  // as created
  bool isVolatile = false;
  std::vector<Value> values;                               // in the order first set
  std::map<std::u16string, std::unique_ptr<Key>> subkeys;  // by lower-case name

  Value* FindValue(std::u16string_view name);
  Key* FindSubkey(std::u16string_view name);
};

// Which file: "HKLM" or a user of HKEY_USERS (".DEFAULT", "User", ...).
struct HiveId {
  bool machine = true;
  std::u16string user;
  std::string FilePath() const;    // empty without a platform root
  std::u16string Display() const;  // "HKLM" or "HKU\<user>"
};

// Runs fn on the hive's tree under its lock. fn returns a registry error
// code and sets *changed when it modified the tree; the tree is then written
// back. Read-only access passes write=false (shared lock).
LONG WithHive(const HiveId& id, bool write, const std::function<LONG(Key& root, bool& changed)>& fn);

// Users whose hive file exists, in file-name order.
std::vector<std::u16string> ExistingUsers();
bool HiveExists(const HiveId& id);

}  // namespace plat_reg

// Registry hives kept in files under the platform root. Every access runs
// under the hive's file lock and first catches up with what other processes
// wrote. A hive is a base file (rewritten atomically now and then) and a
// journal of the changes made since, each record appended under the lock;
// both carry checksums, so a damaged file is refused (ERROR_BADDB) and a
// record cut short by a crash is ignored.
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
  std::map<std::u16string, std::unique_ptr<Key>> subkeys;  // by folded (upper-case) name

  Value* FindValue(std::u16string_view name);
  Key* FindSubkey(std::u16string_view name);
};

// The form of a name that subkeys are filed under.
std::u16string FoldName(std::u16string_view name);

using KeyPath = std::vector<std::u16string>;

// One change of a hive, as the journal records it. Every change sets an
// absolute state, so applying a record twice changes nothing more.
struct Change {
  enum Op : char {
    kCreateKey = 'C',    // path (new components take isVolatile)
    kSetValue = 'S',     // path, name, type, data
    kDeleteValue = 'D',  // path, name
    kDeleteKey = 'X',    // path with its subtree
    kClearKey = 'T',     // path: its values and subkeys
  };
  Op op = kCreateKey;
  KeyPath path;
  bool isVolatile = false;
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

// Applies a change to a tree; true when the tree changed.
bool Apply(Key& root, const Change& change);
// The key at a path, or nullptr.
Key* Walk(Key& root, const KeyPath& path);

// Changes made under WithHive: each is applied to the tree and recorded.
class Edit {
 public:
  explicit Edit(Key& root) : root_(root) {}
  Key& root() { return root_; }
  // Applies and records; returns whether the tree changed.
  bool Make(Change change);
  // Writes the hive file even without a change (a new user hive).
  void WriteFile() { writeFile_ = true; }
  const std::vector<Change>& changes() const { return changes_; }
  bool writeFile() const { return writeFile_; }

 private:
  Key& root_;
  std::vector<Change> changes_;
  bool writeFile_ = false;
};

// Which file: "HKLM" or a user of HKEY_USERS (".DEFAULT", "User", ...).
struct HiveId {
  bool machine = true;
  std::u16string user;
  std::string FilePath() const;    // empty without a platform root
  std::u16string Display() const;  // "HKLM" or "HKU\<user>"
};

// Runs fn on the hive's tree under its lock and stores what it changed
// through the Edit. Read-only access passes write=false (shared lock) and
// must not change anything.
LONG WithHive(const HiveId& id, bool write, const std::function<LONG(Edit& edit)>& fn);
// Forces the hive's files to the disk (RegFlushKey).
LONG FlushHive(const HiveId& id);

// Users whose hive file exists, in file-name order.
std::vector<std::u16string> ExistingUsers();
bool HiveExists(const HiveId& id);

}  // namespace plat_reg

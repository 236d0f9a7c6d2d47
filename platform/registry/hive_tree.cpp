// The tree of a hive and the changes applied to it.
#include <algorithm>

#include "hive.h"
#include "platform/internal/host.h"

namespace plat_reg {

// The subkeys map compares its keys exactly, so every lookup, insertion and erasure must go
// through this form.
std::u16string FoldName(std::u16string_view name) {
  return plat::FoldCase(name);
}

Value* Key::FindValue(std::u16string_view n) {
  for (Value& v : values)
    if (plat::EqualsNoCase(v.name, n)) return &v;
  return nullptr;
}

Key* Key::FindSubkey(std::u16string_view n) {
  auto it = subkeys.find(FoldName(n));
  return it == subkeys.end() ? nullptr : it->second.get();
}

Key* Walk(Key& root, const KeyPath& path) {
  Key* k = &root;
  for (const std::u16string& c : path) {
    k = k->FindSubkey(c);
    if (!k) return nullptr;
  }
  return k;
}

namespace {

// Existing components keep their spelling and volatile flag; the flag passed in reaches just those
// created here. An empty path names the root and creates nothing.
bool CreatePath(Key& root, const KeyPath& path, bool isVolatile) {
  Key* k = &root;
  bool created = false;
  for (const std::u16string& c : path) {
    Key* sub = k->FindSubkey(c);
    if (!sub) {
      auto n = std::make_unique<Key>();
      n->name = c;
      n->isVolatile = isVolatile;
      // Taken before the move; the key itself stays put on the heap.
      sub = n.get();
      k->subkeys[FoldName(c)] = std::move(n);
      created = true;
    }
    k = sub;
  }
  return created;
}

bool SetValue(Key& root, const Change& c) {
  // Creates missing keys, so the Walk below finds its key. An existing value keeps its place and
  // the spelling of its name.
  CreatePath(root, c.path, false);
  Key* k = Walk(root, c.path);
  Value* v = k->FindValue(c.name);
  if (!v) {
    k->values.push_back(Value());
    v = &k->values.back();
    v->name = c.name;
  }
  v->type = c.type;
  v->data = c.data;
  // True even when the data is the same as before, so every set is recorded.
  return true;
}

bool DeleteValue(Key& root, const Change& c) {
  Key* k = Walk(root, c.path);
  if (!k) return false;
  auto it = std::find_if(k->values.begin(), k->values.end(),
                         [&](const Value& v) { return plat::EqualsNoCase(v.name, c.name); });
  if (it == k->values.end()) return false;
  k->values.erase(it);
  return true;
}

bool DeleteKey(Key& root, const Change& c) {
  if (c.path.empty()) return false;  // a hive root stays
  Key* parent = Walk(root, KeyPath(c.path.begin(), c.path.end() - 1));
  // Erasing the entry destroys the whole subtree through its unique_ptr.
  return parent && parent->subkeys.erase(FoldName(c.path.back())) > 0;
}

bool ClearKey(Key& root, const Change& c) {
  Key* k = Walk(root, c.path);
  if (!k) return false;
  // Noted before clearing; a key that was already empty counts as unchanged.
  bool had = !k->subkeys.empty() || !k->values.empty();
  k->subkeys.clear();
  k->values.clear();
  return had;
}

}  // namespace

bool Apply(Key& root, const Change& c) {
  switch (c.op) {
    case Change::kCreateKey:
      return CreatePath(root, c.path, c.isVolatile);
    case Change::kSetValue:
      return SetValue(root, c);
    case Change::kDeleteValue:
      return DeleteValue(root, c);
    case Change::kDeleteKey:
      return DeleteKey(root, c);
    case Change::kClearKey:
      return ClearKey(root, c);
  }
  return false;
}

bool Edit::Make(Change change) {
  // A change without effect is not recorded, and the caller learns of it from false.
  if (!Apply(root_, change)) return false;
  changes_.push_back(std::move(change));
  return true;
}

}  // namespace plat_reg

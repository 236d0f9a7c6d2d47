// A record read value by value, seen as one state of the registry.
#pragma once

#include "platform/types.h"

namespace plat_reg {

// While one lives on a thread, reads of a hive after the first on that
// thread take the copy the first read brought up to date, without looking
// at the hive's files again. Writes go through as always and keep the copy
// current. Scopes nest.
class PLATAPI_CPP ReadSnapshot {
 public:
  ReadSnapshot();
  ~ReadSnapshot();
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;
};

}  // namespace plat_reg

// The bytes of the hive files.
//
// Base file: "VRDXREG 2 <id>" (id: 16 hex digits, new on every rewrite),
// then "N <user name>" for user hives, then per key "K <volatile 0|1>
// <path>" (path relative to the hive root, components joined by '\')
// followed by its values "V <type> <hex data or -> <name>", and last
// "E <length> <crc>": the byte count and CRC-32 (8 hex digits) of all that
// precedes the line.
//
// Journal: "VRDXLOG 2 <id>" naming the base file it continues, then one
// line per change: "<op>\t<volatile>\t<type>\t<hex data or ->\t<path>\t
// <name>\t<crc>", the CRC-32 over the line up to its last tab.
//
// Names and paths: '%', control characters and DEL as %XX of their UTF-8
// bytes, so tabs and line ends never occur inside a field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hive.h"

namespace plat_reg {

std::string EncodeHive(const Key& root, const std::u16string& user, uint64_t id);
// False when the bytes are no complete, intact hive file.
bool DecodeHive(std::string_view bytes, Key& root, uint64_t& id);
// The user name a user hive file carries, if any.
bool DecodeHiveUser(std::string_view bytes, std::u16string& user);

std::string EncodeJournalHeader(uint64_t id);
std::string EncodeRecord(const Change& change);

enum class JournalHeader { kValid, kAbsent, kDamaged };
// kAbsent: no complete header line (an empty or just created journal).
JournalHeader DecodeJournalHeader(std::string_view bytes, uint64_t& id, size_t& length);

// Decodes the records in bytes[from, end). *validEnd receives the end of
// the last intact record; a damaged record at the tail (a write cut short)
// is left out. False when a damaged record is followed by an intact one:
// the journal itself is damaged.
bool DecodeRecords(std::string_view bytes, size_t from, std::vector<Change>& out, size_t* validEnd);

}  // namespace plat_reg

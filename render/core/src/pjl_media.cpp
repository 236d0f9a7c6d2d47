// Paper source and media index to the PJL media values and the media name.
#include "pjl_internal.h"
#include "render_core/pjl.h"

namespace {

// Sources that name a media: the page's source kind becomes 7.
struct NamedMediaSource {
  LONG source;
  const char* pszName;
};
// The texts are literals, so pointers handed out in PageMediaInfo stay valid for the life of the
// program.
constexpr NamedMediaSource kNamedSources[] = {
    {512, "Plain"},    {513, "Letterhead"}, {514, "Transparency"}, {515, "Labels"}, {516, "Bond"},
    {517, "Recycled"}, {518, "Card Stock"}, {519, "Rough"},        {520, "Glossy"},
};
constexpr DWORD kNamedMediaKind = 7;

// What a media index does; null fields keep what the source gave.
struct MediaIndexRule {
  bool clearType;
  const char* pszType;
  const char* pszWeight;
  const char* pszName;
};
// Drops the media type only; a weight or name already set stays.
constexpr MediaIndexRule kClear = {true, nullptr, nullptr, nullptr};
constexpr MediaIndexRule kKeep = {false, nullptr, nullptr, nullptr};
constexpr MediaIndexRule Weight(const char* w) {
  return {false, nullptr, w, nullptr};
}
// A null weight leaves the weight alone, while an empty name is not null and does replace the name
// with an empty one.
constexpr MediaIndexRule Type(const char* t, const char* w, const char* name) {
  return {false, t, w, name};
}

// The media index is the position in this array, so a row inserted or removed in the middle shifts
// the meaning of every later index.
constexpr MediaIndexRule kMediaRules[] = {
    kClear,                                         // 0
    Weight("LIGHT"),                                // 1
    Weight("MEDIUMLIGHT"),                          // 2
    Weight("MEDIUM"),                               // 3
    Weight("MEDIUMHEAVY"),                          // 4
    Weight("HEAVY"),                                // 5
    kClear,                                         // 6
    Type("TRANSPARENCY", nullptr, "Transparency"),  // 7
    kClear,                                         // 8
    Weight("ULTRAHEAVY"),                           // 9
    Type("LABELS", "HEAVY", "Labels"),              // 10
    Type("LABELS", "ULTRAHEAVY", "Labels"),         // 11
    Type("GLOSSY", nullptr, "Glossy"),              // 12
    Type("GLOSSY1", "MEDIUM", "Glossy"),            // 13
    Type("GLOSSY1", "ULTRAHEAVY", "Glossy"),        // 14
    Type("GLOSSY1", "HEAVY", "Glossy"),             // 15
    kClear,                                         // 16
    Type("USERTYPE1", nullptr, ""),                 // 17
    Type("USERTYPE2", nullptr, ""),                 // 18
    Type("USERTYPE3", nullptr, ""),                 // 19
    Type("USERTYPE4", nullptr, ""),                 // 20
    kClear,                                         // 21
    Type("USERTYPE5", nullptr, ""),                 // 22
    Weight("ULTRAHEAVY2"),                          // 23
};
constexpr LONG kMediaRuleCount = LONG(sizeof kMediaRules / sizeof kMediaRules[0]);

bool IsPlainTraySource(LONG source) {
  return source == 1 || source == 4 || (source >= 257 && source <= 262);
}

// A named source sets the name and kind 7 and leaves the type null. As PjlTrayNumber gives 0 for
// kind 7, the page setup then writes no media type and sends a weight to all fitted trays. Source
// 513, for example, becomes "Letterhead" with kind 7.
void ApplySource(LONG source, LONG mediaIndex, PageMediaInfo* info) {
  for (const NamedMediaSource& s : kNamedSources) {
    if (s.source == source) {
      info->pszMediaName = s.pszName;
      info->dwSourceKind = kNamedMediaKind;
      return;
    }
  }
  if (IsPlainTraySource(source)) info->pszMediaType = "PLAIN";
  // Source 7 gets a name like the plain trays, but no "PLAIN" type.
  if (IsPlainTraySource(source) || source == 7) info->pszMediaName = mediaIndex != 0 ? "Plain" : "";
}

// Indexes from 24 up act as kClear and negative ones as kKeep, so the array is read only within
// its bounds.
void ApplyMediaIndex(LONG mediaIndex, PageMediaInfo* info) {
  const MediaIndexRule& rule = mediaIndex >= kMediaRuleCount ? kClear
                               : mediaIndex < 0              ? kKeep
                                                             : kMediaRules[mediaIndex];
  // Clearing comes first, so a rule that also named a type would still end up with that type.
  if (rule.clearType) info->pszMediaType = nullptr;
  if (rule.pszType != nullptr) info->pszMediaType = rule.pszType;
  if (rule.pszWeight != nullptr) info->pszMediaWeight = rule.pszWeight;
  if (rule.pszName != nullptr) info->pszMediaName = rule.pszName;
}

}  // namespace

// Sets defaults, then the source's values, then the index's, which win; swapping the last two
// calls would let the source overwrite them. Source 257 with index 5 gives type "PLAIN", weight
// "HEAVY" and name "Plain"; with index 0 the type is cleared again and the name is empty. The
// paper row and custom-size flag are left untouched.
void MapMediaToPjl(LONG source, LONG mediaIndex, LONG /*manualFeed*/, PageMediaInfo* pInfo) {
  pInfo->dwSourceKind = DWORD(source);
  pInfo->dwMediaId = DWORD(mediaIndex);
  pInfo->pszMediaType = nullptr;
  pInfo->pszMediaWeight = nullptr;
  pInfo->pszMediaName = "";
  ApplySource(source, mediaIndex, pInfo);
  ApplyMediaIndex(mediaIndex, pInfo);
}

// The numbers do not follow the order of the source kinds: 259 is tray 3 but 258 is tray 4, and 1
// is tray 2.
DWORD PjlTrayNumber(DWORD sourceKind) {
  switch (sourceKind) {
    case 4:
    case 257:
      return 1;
    case 1:
      return 2;
    case 259:
      return 3;
    case 258:
      return 4;
    case 260:
      return 5;
    case 261:
      return 6;
    case 262:
      return 7;
    default:
      return 0;
  }
}

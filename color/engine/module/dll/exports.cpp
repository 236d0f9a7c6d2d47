// Entry point and exports of VRDXCMSC.DLL. The exports check arguments,
// take and release global memory and delegate.
#include <cstring>

#include "ccm/ccm_tables.h"
#include "color_module/color_module.h"
#include "color_module/logcs_transform.h"
#include "platform/windows.h"

namespace {

// Longest path in characters without the terminator, which is why the buffers have one more byte.
constexpr DWORD kMaxPath = 260;
// Stays null until DllMain has accepted the process attach; CreateColorTransform passes it on to
// BuildProfileTransform.
HMODULE g_module = nullptr;

// The table library's path beside the module's own file; false when the
// name resource is missing or the result is too long.
BOOL FindTableLibrary(HMODULE module) {
  HRSRC info = FindResourceA(module, "IDR_CMDT_DLLNAME", MAKEINTRESOURCEA(10));
  if (info == nullptr) return FALSE;
  HGLOBAL loaded = LoadResource(module, info);
  const char* text = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (text == nullptr) return FALSE;
  // The resource text need not end in a zero byte, so the scan for its end also stops at the
  // resource size.
  const DWORD bytes = SizeofResource(module, info);
  size_t nameLength = 0;
  while (nameLength < bytes && text[nameLength] != '\0') ++nameLength;

  char own[kMaxPath + 1] = "";
  const DWORD got = GetModuleFileNameA(module, own, kMaxPath + 1);
  // A path that does not fit fills the buffer and returns 261, so a result above 260 means it was
  // cut off.
  if (got == 0 || got > kMaxPath) {
    // Without our own name the path stays empty; the load still succeeds.
    CcmSetTableLibraryPath("");
    return TRUE;
  }
  const char* slash = std::strrchr(own, '\\');
  // The folder part keeps its backslash: if the last one is at index 4, five characters are
  // copied. Without a backslash the library name stands alone.
  const size_t folder = slash ? size_t(slash - own) + 1 : 0;
  if (folder + nameLength > kMaxPath) return FALSE;
  char path[kMaxPath + 1];
  std::memcpy(path, own, folder);
  std::memcpy(path + folder, text, nameLength);
  path[folder + nameLength] = '\0';
  CcmSetTableLibraryPath(path);
  return TRUE;
}

// The handle holds a whole transform block: the block's size identity
// against the bytes the handle really has. A profile or any other block
// fails here before a field of it is trusted.
bool IsTransformBlock(HGLOBAL handle, const void* bytes) {
  // GlobalSize can report more than was asked for at allocation, which the validation accepts; it
  // gives 0 for a bad handle.
  const SIZE_T size = GlobalSize(handle);
  return bytes != nullptr && size != 0 && ValidateTransformBlock(bytes, size) == BlockCheck::kOk;
}

}  // namespace

// Returning FALSE on process attach makes the load of the DLL fail, so a missing name resource or
// an overlong path keeps the module from loading. Other notifications need no work.
DLLEXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  if (!FindTableLibrary(instance)) return FALSE;
  g_module = instance;
  return TRUE;
}

// Both kinds of profile end up as a fixed global block with a copy of the profile's bytes. The
// caller owns the handle and releases it with CloseColorProfile; a memory buffer passed in is no
// longer needed after the return. Failures return null.
DLLEXPORT HGLOBAL WINAPI OpenColorProfile(const PROFILE* profile) {
  if (profile == nullptr || profile->cbDataSize == 0 || profile->pProfileData == nullptr) return nullptr;
  if (profile->dwType == PROFILE_MEMBUFFER) {
    HGLOBAL handle = GlobalAlloc(GMEM_FIXED, profile->cbDataSize);
    void* p = handle ? GlobalLock(handle) : nullptr;
    if (p == nullptr) {
      if (handle) GlobalFree(handle);
      return nullptr;
    }
    std::memcpy(p, profile->pProfileData, profile->cbDataSize);
    GlobalUnlock(handle);
    return handle;
  }
  if (profile->dwType != PROFILE_FILENAME) return nullptr;
  // The name is read no further than the size the caller gave.
  const char* given = static_cast<const char*>(profile->pProfileData);
  size_t length = 0;
  while (length < profile->cbDataSize && given[length] != '\0') ++length;
  // An empty name and one over 260 bytes are refused, which leaves room for the terminator added
  // below.
  if (length == 0 || length > kMaxPath) return nullptr;
  char name[kMaxPath + 1];
  std::memcpy(name, given, length);
  name[length] = '\0';
  HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  HGLOBAL handle = nullptr;
  // A nonzero high half means a file of 4 GB or more, which the 32-bit size cannot describe.
  if (size != INVALID_FILE_SIZE && high == 0) {
    handle = GlobalAlloc(GMEM_FIXED, size);
    void* p = handle ? GlobalLock(handle) : nullptr;
    DWORD got = 0;
    // The tests run in order, so nothing is read without a buffer. A read that delivers fewer
    // bytes than the file size counts as failure, and the partly filled block is freed.
    if (p == nullptr || !ReadFile(file, p, size, &got, nullptr) || got != size) {
      if (p) GlobalUnlock(handle);
      if (handle) GlobalFree(handle);
      handle = nullptr;
    } else {
      GlobalUnlock(handle);
    }
  }
  CloseHandle(file);
  return handle;
}

// Null is accepted, and the result is TRUE whatever GlobalFree returns.
DLLEXPORT BOOL WINAPI CloseColorProfile(HGLOBAL profile) {
  if (profile != nullptr) GlobalFree(profile);
  return TRUE;
}

// Source colour space -> target -> destination; blocks ending in RGB or CMY
// get three-ink black tables.
DLLEXPORT HGLOBAL WINAPI CreateColorTransform(const LOGCOLORSPACEA* source, HGLOBAL destination,
                                              HGLOBAL target, DWORD) {
  if (source == nullptr || destination == nullptr) return nullptr;
  HGLOBAL block = nullptr;
  // The locks keep the profile bytes in place while the transform is built from them. A target is
  // optional, but one that was given and cannot be locked stops the build instead of being left
  // out.
  const void* last = GlobalLock(destination);
  const void* middle = target ? GlobalLock(target) : nullptr;
  if (last != nullptr && (target == nullptr || middle != nullptr)) {
    // Profiles are read within the blocks that hold them.
    const ProfileBytes destinationBytes{last, GlobalSize(destination)};
    const ProfileBytes targetBytes{middle, middle ? GlobalSize(target) : 0};
    block = BuildProfileTransform(source, destinationBytes, targetBytes, g_module);
  }
  // Both profiles are unlocked before the result is tested, so a failed build releases them too.
  if (middle != nullptr) GlobalUnlock(target);
  if (last != nullptr) GlobalUnlock(destination);
  if (block == nullptr) return nullptr;

  if (TransformBlock* b = static_cast<TransformBlock*>(GlobalLock(block))) {
    // The colour space of the whole chain's result is that of its last stage.
    const uint32_t space = b->stages[b->stageCount - 1].outputSpace;
    if (space == icc::kSigRGB || space == icc::kSigCMY) SetupBlackTables(b, 3, 0, 0, 0);
    GlobalUnlock(block);
  }
  return block;
}

// Builds the block through CreateColorTransform and then replaces its tone tables. adjust must
// point to two values, lightness first and contrast second; null leaves the block as it was built.
DLLEXPORT HGLOBAL WINAPI CreateColorTransform2(const LOGCOLORSPACEA* source, HGLOBAL destination,
                                               HGLOBAL target, const int32_t* adjust, DWORD flags) {
  HGLOBAL block = CreateColorTransform(source, destination, target, flags);
  if (block != nullptr && adjust != nullptr) {
    if (TransformBlock* b = static_cast<TransformBlock*>(GlobalLock(block))) {
      ApplyToneAdjustments(b, adjust[0], adjust[1]);
      GlobalUnlock(block);
    }
  }
  return block;
}

// Null params end here; the remaining arguments go on to BuildCCMTransform, including the one
// named ignored.
DLLEXPORT HGLOBAL WINAPI CreateColorTransformCCM(const CCMTransformParams* params,
                                                 const ColorAdjustment* adjustment, DWORD ignored) {
  if (params == nullptr) return nullptr;
  return BuildCCMTransform(params, adjustment, ignored, 0);
}

// Frees the block together with the two global handles that may be stored in it. A handle that
// does not hold a valid transform block is unlocked and left allocated, with FALSE as the result.
DLLEXPORT BOOL WINAPI DeleteColorTransform(HGLOBAL transform) {
  if (transform == nullptr) return FALSE;
  uint8_t* block = static_cast<uint8_t*>(GlobalLock(transform));
  if (block == nullptr) return FALSE;
  if (!IsTransformBlock(transform, block)) {
    GlobalUnlock(transform);
    return FALSE;
  }
  const uint32_t offsets[2] = {transform_block::kConsumerHandle2Offset,
                               transform_block::kConsumerHandle1Offset};
  for (uint32_t offset : offsets) {
    HGLOBAL held = nullptr;
    // The handle is copied out bytewise because the block is addressed here as plain bytes at an
    // offset.
    std::memcpy(&held, block + offset, sizeof held);
    if (held != nullptr) {
      GlobalUnlock(held);
      GlobalFree(held);
    }
  }
  // The block may be unlocked only now, since the loop reads the stored handles through its
  // pointer.
  GlobalUnlock(transform);
  // GlobalFree returns null on success.
  return GlobalFree(transform) == nullptr ? TRUE : FALSE;
}

// Meant to be called twice: with *size at 0 it stores the needed size and returns TRUE, then with
// a buffer and its size it copies the block. A buffer that is too small gives FALSE and leaves
// *size unchanged.
DLLEXPORT BOOL WINAPI CopyColorTransformHToM(HGLOBAL transform, void* destination, DWORD* size) {
  if (size == nullptr) return FALSE;
  const TransformBlock* block = static_cast<const TransformBlock*>(GlobalLock(transform));
  if (block == nullptr) return FALSE;
  if (!IsTransformBlock(transform, block)) {
    GlobalUnlock(transform);
    return FALSE;
  }
  BOOL result = FALSE;
  const uint32_t total = block->totalSize;
  if (*size == 0) {
    *size = total;
    result = TRUE;
  } else if (*size >= total && destination != nullptr && total <= GlobalSize(transform)) {
    // CopyTransformBlock also moves the internal pointers to the destination, so the copy does not
    // depend on the global block staying allocated.
    result = CopyTransformBlock(block, destination, *size) ? TRUE : FALSE;
  }
  GlobalUnlock(transform);
  return result;
}

// Arguments are passed on unchecked, so a null params reaches CreateCCMTransformCached, whereas
// CreateColorTransformCCM turns it away itself.
DLLEXPORT HGLOBAL WINAPI CreateColorTransformCCMCache(const CCMTransformParams* params,
                                                      const ColorAdjustment* adjustment, DWORD ignored,
                                                      int evaluateWhiteBlack, const char* path) {
  return CreateCCMTransformCached(params, adjustment, ignored, evaluateWhiteBlack, path);
}

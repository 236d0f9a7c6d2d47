// ZBKCSQMU.DLL: one T.85 encoder per plane over JBIG-KIT's line encoder.
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

extern "C" {
#include <jbig85.h>
}

#include "jbigmod/jbigmod.h"

namespace {

// Codes bi-level planes line by line with JBIG-KIT and hands the result to a callback as chains of
// chunks. Init checks the header and registers an encoder; feeding lines merely counts white ones
// until the first ink, which opens the stream and codes the white lines owed. Coded bytes return
// through a sink into the encoder's chain, from which full chunks leave early and the rest at the
// end. The global lock covers the set of live encoders and the last result, not an encoder's own
// state, so calls on one handle must not overlap.
struct Bih {
  DWORD xd, yd, l0;
  BYTE mx, options;
};

struct Encoder {
  JbigEncoderInfo info{};
  Bih bih{};
  PFN_JBIG_OUTPUT pfnOutput = nullptr;
  void* pContext = nullptr;
  size_t cbLine = 0;  // bytes of one coded line
  BYTE lastMask = 0xFF;
  // The line being coded and the two above it, which the coder uses as context.
  std::vector<BYTE> lines;  // three rotating line buffers
  int cur = 0;
  // Together with cCoded this is the number of lines accepted so far, which is compared with YD.
  DWORD cPendingWhite = 0;  // lines seen before the first ink
  DWORD cCoded = 0;
  bool started = false;
  size_t cbBihToSkip = JBIGMOD_BIH_SIZE;
  jbg85_enc_state state{};
  std::vector<JbigOutputChunk*> chain;  // undelivered output
  // Stays set once an allocation fails: further feeding is refused and the end call returns FALSE.
  bool failed = false;
};

std::mutex g_lock;
std::set<Encoder*> g_live;
std::atomic<LONG> g_failInitAfter{-1};
JbigEncoderInfo g_last{};
bool g_haveLast = false;

DWORD ReadBE32(const BYTE* p) {
  return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | p[3];
}

// Only single-plane, single-layer images in the T.85 subset are coded.
bool ParseBih(const BYTE* p, Bih& out) {
  if (p[0] != 0 || p[1] != 0 || p[2] != 1) return false;
  out.xd = ReadBE32(p + 4);
  out.yd = ReadBE32(p + 8);
  out.l0 = ReadBE32(p + 12);
  out.mx = p[16];
  out.options = p[19];
  const BYTE known = JBG_LRLTWO | JBG_TPBON;
  // The checks run left to right, so yd is known to be small before it is doubled. The limit of
  // 2^20 pixels keeps a line within 131072 bytes.
  return out.xd >= 1 && out.xd <= (1u << 20) && out.yd >= 1 && out.yd <= (1u << 20) && out.l0 >= 1 &&
         out.l0 <= out.yd * 2 + 256 && out.mx <= 127 && p[17] == 0 && (out.options & ~known) == 0;
}

// The handle is looked up by address and not dereferenced, so one that has already ended is
// refused.
bool Lookup(HANDLE h, Encoder*& enc) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = g_live.find(static_cast<Encoder*>(h));
  if (it == g_live.end()) return false;
  enc = *it;
  return true;
}

// Keeps all chunks but the last full and the pNext links in step with the vector. On an empty
// chain, 3000 bytes become chunks of 2048 and 952.
void AppendOutput(Encoder& e, const BYTE* p, size_t n) {
  while (n) {
    if (e.chain.empty() || e.chain.back()->cbData == JBIGMOD_CHUNK_DATA) {
      auto* chunk = new (std::nothrow) JbigOutputChunk;
      if (!chunk) {
        // The sink has no way to return an error to JBIG-KIT, so the flag carries it to the
        // exported calls.
        e.failed = true;
        return;
      }
      chunk->cbData = 0;
      chunk->dwReserved = 0;
      chunk->pNext = nullptr;
      if (!e.chain.empty()) e.chain.back()->pNext = chunk;
      e.chain.push_back(chunk);
    }
    JbigOutputChunk* last = e.chain.back();
    size_t take = std::min<size_t>(n, JBIGMOD_CHUNK_DATA - last->cbData);
    std::memcpy(last->data + last->cbData, p, take);
    last->cbData += DWORD(take);
    p += take;
    n -= take;
  }
}

// JBIG-KIT's sink: drops the BIH it writes first, keeps the rest.
void OnCoded(unsigned char* start, size_t len, void* file) {
  auto& e = *static_cast<Encoder*>(file);
  // The header may arrive in several pieces, so the count of bytes still to drop is kept in the
  // encoder.
  size_t skip = std::min(len, e.cbBihToSkip);
  e.cbBihToSkip -= skip;
  AppendOutput(e, start + skip, len - skip);
}

// Hands the first `count` chunks of the chain to the caller, then frees them.
void Deliver(Encoder& e, size_t count) {
  if (!count) return;
  ULONGLONG total = 0;
  for (size_t i = 0; i < count; ++i) total += e.chain[i]->cbData;
  JbigOutputChunk* cut = e.chain[count - 1]->pNext;
  // Ends the list at the last delivered chunk, so that the callback does not walk into chunks held
  // back.
  e.chain[count - 1]->pNext = nullptr;
  // g_lock is not held here, so the callback may call exports that take it.
  if (total && e.pfnOutput) e.pfnOutput(e.chain[0], total, e.pContext);
  e.chain[count - 1]->pNext = cut;
  for (size_t i = 0; i < count; ++i) delete e.chain[i];
  e.chain.erase(e.chain.begin(), e.chain.begin() + long(count));
  e.info.cbOut += total;
}

// Mid-stream: full chunks go out, but one full chunk stays behind so that the
// final callback never carries a short tail on its own.
void DeliverFullChunks(Encoder& e) {
  // With three full chunks and one of 100 bytes, full is 3 and two chunks go out; a full one and
  // the tail stay.
  size_t full = e.chain.size();
  if (full && e.chain.back()->cbData < JBIGMOD_CHUNK_DATA) --full;
  if (full >= 2) Deliver(e, full - 1);
}

BYTE* LineBuffer(Encoder& e, int back) {
  // Adding 3 keeps the index from going negative: with cur = 0, one line back is buffer 2 and two
  // lines back is buffer 1.
  return e.lines.data() + size_t((e.cur + 3 - back) % 3) * e.cbLine;
}

void CodeLine(Encoder& e) {
  jbg85_enc_lineout(&e.state, LineBuffer(e, 0), LineBuffer(e, 1), LineBuffer(e, 2));
  // The line just coded becomes the previous one, and the oldest buffer is free for the next line.
  e.cur = (e.cur + 1) % 3;
  ++e.cCoded;
}

void CodeWhiteLine(Encoder& e) {
  // The buffer still holds an older line after rotation, so it has to be cleared.
  std::memset(LineBuffer(e, 0), 0, e.cbLine);
  CodeLine(e);
}

// The first ink: the stream opens with the lines comment, then the white
// lines that came before.
void StartStream(Encoder& e) {
  const DWORD yd = e.bih.yd;
  const BYTE comment[JBIGMOD_LINES_COMMENT_SIZE] = {
      0xFF, 0x07, 0, 0, 0, 8, 'K', 'C', 'Y', 'D', BYTE(yd >> 24), BYTE(yd >> 16), BYTE(yd >> 8), BYTE(yd)};
  // Goes straight into the chain, so it precedes the coder's output and is not touched by the
  // header skipping in OnCoded.
  AppendOutput(e, comment, sizeof comment);
  jbg85_enc_init(&e.state, e.bih.xd, e.bih.yd, OnCoded, &e);
  // Options must be set after the init call, which sets defaults, and before the first line is
  // coded.
  jbg85_enc_options(&e.state, e.bih.options, e.bih.l0, e.bih.mx);
  e.started = true;
  std::memset(e.lines.data(), 0, e.lines.size());
  DWORD pending = e.cPendingWhite;
  // The pending lines move over to cCoded as they are coded; leaving the count would make them
  // weigh twice against YD.
  e.cPendingWhite = 0;
  for (DWORD i = 0; i < pending; ++i) CodeWhiteLine(e);
}

// Bits past XD in the last byte are padding, never ink.
bool LineHasInk(const Encoder& e, const BYTE* p) {
  for (size_t i = 0; i + 1 < e.cbLine; ++i)
    if (p[i]) return true;
  return (p[e.cbLine - 1] & e.lastMask) != 0;
}

void FreeEncoder(Encoder* e) {
  for (JbigOutputChunk* c : e->chain) delete c;
  delete e;
}

}  // namespace

DLLEXPORT HANDLE JBIGlibInitEncode(const BYTE* pBih, BYTE bPlaneCode, PFN_JBIG_OUTPUT pfnOutput,
                                   void* pContext, INT) {
  if (!pBih || !pfnOutput) return nullptr;
  // Counts down without a lock: with 2, two calls pass and later ones fail, since the count stays
  // at 0. A negative value skips the loop.
  for (LONG n = g_failInitAfter.load(); n >= 0; n = g_failInitAfter.load()) {
    if (n == 0) return nullptr;
    if (g_failInitAfter.compare_exchange_weak(n, n - 1)) break;
  }
  Bih bih;
  if (!ParseBih(pBih, bih)) return nullptr;
  auto* e = new (std::nothrow) Encoder;
  if (!e) return nullptr;
  e->bih = bih;
  std::memcpy(e->info.bih, pBih, JBIGMOD_BIH_SIZE);
  e->info.bPlaneCode = bPlaneCode;
  e->pfnOutput = pfnOutput;
  e->pContext = pContext;
  e->cbLine = (bih.xd + 7) / 8;
  // Keeps the used high bits of the last byte: xd = 10 shifts by 6 and gives 0xC0. The outer % 8
  // turns a shift of 8 into 0, so xd = 16 gives 0xFF.
  e->lastMask = BYTE(0xFF << ((8 - bih.xd % 8) % 8));
  e->lines.assign(e->cbLine * 3, 0);
  std::lock_guard<std::mutex> guard(g_lock);
  g_live.insert(e);
  return e;
}

DLLEXPORT BOOL JBIGlibDoEncode(HANDLE hEncoder, const BYTE* pData, DWORD cbLine, DWORD cLines, INT) {
  Encoder* e;
  if (!Lookup(hEncoder, e) || e->failed) return FALSE;
  // Input lines may be longer than the coded ones, and cbLine is then the step between them;
  // shorter ones are refused.
  if (cLines && (!pData || cbLine < e->cbLine)) return FALSE;
  for (DWORD i = 0; i < cLines; ++i) {
    ++e->info.cLinesFed;
    // Dropped lines still count as fed: with YD = 1000 and four blocks of 256, 1024 are fed and 24
    // dropped.
    if (e->cCoded + e->cPendingWhite >= e->bih.yd) continue;  // beyond YD: dropped
    const BYTE* src = pData + size_t(i) * cbLine;
    if (!e->started) {
      if (!LineHasInk(*e, src)) {
        ++e->cPendingWhite;
        continue;
      }
      StartStream(*e);
    }
    BYTE* line = LineBuffer(*e, 0);
    // Copied because the coder needs this line again for the next two, when the caller's memory
    // may have changed.
    std::memcpy(line, src, e->cbLine);
    line[e->cbLine - 1] &= e->lastMask;
    CodeLine(*e);
  }
  DeliverFullChunks(*e);
  return e->failed ? FALSE : TRUE;
}

DLLEXPORT BOOL JBIGlibEndEncode(HANDLE hEncoder, INT) {
  Encoder* e;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_live.find(static_cast<Encoder*>(hEncoder));
    if (it == g_live.end()) return FALSE;
    e = *it;
    // Removing the handle under the lock before any other work makes a second end call fail
    // instead of freeing the encoder twice.
    g_live.erase(it);
  }
  // The header promised YD lines, so missing ones are coded white before the last delivery.
  if (e->started) {
    while (e->cCoded < e->bih.yd) CodeWhiteLine(*e);
    e->info.fInk = TRUE;
    e->info.cLinesCoded = e->cCoded;
    Deliver(*e, e->chain.size());
  } else {
    e->info.cLinesCoded = e->bih.yd;
    // Without ink nothing has entered the chain, so the callback receives exactly these three
    // bytes.
    AppendOutput(*e, kJbigBlankPlane, sizeof kJbigBlankPlane);
    Deliver(*e, e->chain.size());
  }
  BOOL ok = e->failed ? FALSE : TRUE;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    // Copied before the encoder is freed, so JBIGmod_LastEncoder can report on a plane that has
    // ended.
    g_last = e->info;
    g_haveLast = true;
  }
  FreeEncoder(e);
  return ok;
}

DLLEXPORT LONG JBIGmod_LiveEncoders(void) {
  std::lock_guard<std::mutex> guard(g_lock);
  return LONG(g_live.size());
}

DLLEXPORT void JBIGmod_FailInitAfter(LONG nCalls) {
  g_failInitAfter = nCalls < 0 ? -1 : nCalls;
}

DLLEXPORT BOOL JBIGmod_LastEncoder(JbigEncoderInfo* pInfo) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!pInfo || !g_haveLast) return FALSE;
  *pInfo = g_last;
  return TRUE;
}

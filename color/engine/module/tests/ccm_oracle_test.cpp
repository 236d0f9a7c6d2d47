// The last stage of a CCM block against Little CMS: the block's samples as a
// lut16 device link, evaluated with cmsDoTransform on 16-bit inputs.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <random>
#include <vector>

#include "ccm/ccm_tables.h"
#include "module_fixture.h"
#include "platform/internal/loader_hooks.h"

using namespace cmsc_test;

namespace {

// Compares the block's last stage with an independent evaluation of the same samples by Little
// CMS. For each ink mode the test builds a transform, copies the stage's table into a device link,
// runs identical inputs through both evaluators and compares every output channel. The fixture's
// table library path and loader hooks outlive a test, so they are set before it and cleared after
// it.
class CcmOracle : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatLoaderResetHooks();
    InstallModules(root_, true);
    CcmSetTableOverride(nullptr);
    CcmSetTableLibraryPath("C:\\drv\\VRDXCMDT.DLL");
  }
  void TearDown() override {
    CcmSetTableLibraryPath("");
    PlatLoaderResetHooks();
  }
};

TEST_F(CcmOracle, LastStageMatchesALut16DeviceLink) {
  for (int ink : {3, 4}) {
    const CCMTransformParams p = Request(ink);
    HGLOBAL h = BuildCCMTransform(&p, nullptr, 3, 0);
    ASSERT_NE(h, nullptr);
    const TransformBlock* b = static_cast<const TransformBlock*>(GlobalLock(h));
    const TransformStage& st = b->stages[1];
    const int outs = int(st.outputChannels);
    ASSERT_EQ(st.gridPoints, 17);

    std::vector<cmsUInt16Number> clut(size_t(17 * 17 * 17) * outs);
    // Nodes hold four bytes even with three outputs, so the source steps by 4 and the packed copy
    // by outs. Multiplying by 257 widens 8 bits exactly: 255 becomes 65535.
    for (size_t n = 0; n < size_t(17 * 17 * 17); ++n)
      for (int c = 0; c < outs; ++c) clut[n * outs + c] = cmsUInt16Number(st.lutData[n * 4 + c] * 257);
    cmsContext ctx = cmsCreateContext(nullptr, nullptr);
    cmsHPROFILE link = cmsCreateProfilePlaceholder(ctx);
    cmsSetProfileVersion(link, 2.1);
    cmsSetDeviceClass(link, cmsSigLinkClass);
    // Declared as RGB so that the three input words reach the table as plain device values,
    // without any Lab encoding step.
    cmsSetColorSpace(link, cmsSigRgbData);
    cmsSetPCS(link, outs == 4 ? cmsSigCmykData : cmsSigCmyData);
    cmsPipeline* pipe = cmsPipelineAlloc(ctx, 3, cmsUInt32Number(outs));
    ASSERT_TRUE(cmsPipelineInsertStage(
        pipe, cmsAT_END, cmsStageAllocCLut16bit(ctx, 17, 3, cmsUInt32Number(outs), clut.data())));
    ASSERT_TRUE(cmsWriteTag(link, cmsSigAToB0Tag, pipe));
    // cmsWriteTag stored its own duplicate, so this pipeline is still ours to free.
    cmsPipelineFree(pipe);
    // Without optimisation Little CMS evaluates this table itself rather than a resampled one.
    cmsHTRANSFORM xf =
        cmsCreateTransformTHR(ctx, link, TYPE_RGB_16, nullptr, outs == 4 ? TYPE_CMYK_16 : TYPE_CMY_16,
                              INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    ASSERT_NE(xf, nullptr);

    // Inputs on the kernel's own nodes (k * 4096, which Little CMS places
    // within 1/4096 of a cell of its nodes) and random ones.
    std::mt19937 rng{uint32_t(ink)};
    std::vector<uint16_t> in;
    for (int k = 0; k <= 16; ++k) {
      // 16 * 4096 is 65536, which would wrap to 0 in 16 bits, so the last step uses 65535.
      const uint16_t v = uint16_t(k == 16 ? 65535 : k * 4096);
      in.insert(in.end(), {v, uint16_t(65535 - v), uint16_t(v / 2), 0});
    }
    for (int i = 0; i < 2000; ++i)
      in.insert(in.end(), {uint16_t(rng()), uint16_t(rng()), uint16_t(rng()), 0});
    const int n = int(in.size() / 4);
    std::vector<uint8_t> ours(in.size());
    ASSERT_EQ(EvaluateLastStage(&st, in.data(), ours.data(), n), n);
    std::vector<uint16_t> rgb(size_t(n) * 3), theirs(size_t(n) * outs);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) rgb[size_t(i) * 3 + c] = in[size_t(i) * 4 + c];
    cmsDoTransform(xf, rgb.data(), theirs.data(), cmsUInt32Number(n));
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < outs; ++c) {
        // Ours truncates, Little CMS rounds, and its grid sits up to 1/4096
        // of a cell away from ours.
        const double want = theirs[size_t(i) * outs + c] / 257.0;
        // Truncation lowers a value by 0 to 1, hence the centre at want - 0.5, with 0.25 more on
        // either side for the grid difference. A want of 100.9 accepts 99.65 to 101.15, so 100
        // passes.
        ASSERT_NEAR(double(ours[size_t(i) * 4 + c]), want - 0.5, 0.75)
            << "ink " << ink << " pixel " << i << " c " << c;
      }
    cmsDeleteTransform(xf);
    cmsCloseProfile(link);
    cmsDeleteContext(ctx);
    GlobalUnlock(h);
    GlobalFree(h);
  }
}

}  // namespace

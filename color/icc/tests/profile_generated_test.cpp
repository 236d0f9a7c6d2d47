// Profiles the free packages lack, generated through Little CMS: a printer,
// an input LUT profile, a device link, colour space, abstract and named
// colour profiles, version-4 tables with an XYZ PCS and an 8-bit table.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "icc/icc.h"
#include "icc_test_util.h"
#include "platform/crtio.h"
#include "platform_testing/root.h"
#include "profile_oracle_util.h"

namespace {

using namespace icc_test;

// Affine device-to-PCS and PCS-to-device functions in the 0..1 table domain,
// one variant per intent so that the tables can be told apart.
void CmykToLab(const double* x, double* y, int variant) {
  // The step of 0.05 per variant changes the first ink's weight on lightness and adds a fourth-ink
  // term to a. With the first ink alone at 1, lightness is 0.75, 0.70 and 0.65 for variants 0, 1
  // and 2, so reading the wrong intent's table shows up as an error of about five L units.
  const double s = 0.05 * variant;
  y[0] = 0.95 - (0.2 + s) * x[0] - 0.25 * x[1] - 0.1 * x[2] - 0.35 * x[3];
  y[1] = 0.5 - 0.15 * x[0] + 0.2 * x[1] - 0.05 * x[2] + s * x[3];
  y[2] = 0.5 - 0.05 * x[0] - 0.1 * x[1] + 0.25 * x[2];
}

void LabToCmyk(const double* x, double* y, int variant) {
  const double s = 0.05 * variant;
  // The product term is what makes this channel sensitive to the interpolation scheme. The other
  // three channels are affine, and linear interpolation between grid nodes reproduces those
  // whatever scheme is used.
  y[0] = 0.1 + 0.4 * (1 - x[0]) + 0.2 * (x[1] - 0.5) * (x[2] - 0.3);  // bilinear in a and b
  y[1] = 0.2 + 0.3 * x[1] + s;
  y[2] = 0.15 + 0.3 * x[2];
  y[3] = 0.5 * (1 - x[0]) + s;
}

// A version-2 'prtr' CMYK profile with A2B0-2, B2A0-2 and 'gamt'.
std::vector<uint8_t> MakePrinter() {
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  // For a profile version below 4, lcms stores pipelines as the older lut8 or lut16 types rather
  // than as 'mAB ' and 'mBA ', and that is the layout these printer tests need.
  cmsSetProfileVersion(h, 2.1);
  cmsSetDeviceClass(h, cmsSigOutputClass);
  cmsSetColorSpace(h, cmsSigCmykData);
  cmsSetPCS(h, cmsSigLabData);
  WriteDescAndWhite(h, "generated printer");
  const cmsTagSignature a2b[3] = {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag};
  const cmsTagSignature b2a[3] = {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag};
  // One pass writes both directions for one intent, with the loop index passed on as the function
  // variant. Keep the two tag arrays in the same intent order, or the comparisons per intent lose
  // their meaning.
  for (int v = 0; v < 3; ++v) {
    cmsPipeline* p =
        Pipeline(4, 3, SampledClut(4, 3, 9, [v](const double* x, double* y) { CmykToLab(x, y, v); }));
    cmsWriteTag(h, a2b[v], p);
    // cmsWriteTag stores its own duplicate of the pipeline, so the caller still owns this one and
    // can free it before the profile is saved.
    cmsPipelineFree(p);
    // This direction uses 17 nodes per axis against 9 for A2B. The difference lets a test see
    // which table a grid count was taken from, and 17 * 17 * 17 gives the 4913 nodes expected from
    // the PCS grid.
    cmsPipeline* q =
        Pipeline(3, 4, SampledClut(3, 4, 17, [v](const double* x, double* y) { LabToCmyk(x, y, v); }));
    cmsWriteTag(h, b2a[v], q);
    cmsPipelineFree(q);
  }
  // With 9 nodes the step is really a ramp. The node at 0.5 still holds 0.5 and the one at 0.625
  // holds 0, so values between them are interpolated. Test points have to stay outside that
  // interval.
  cmsPipeline* g =
      Pipeline(3, 1, SampledClut(3, 1, 9, [](const double* x, double* y) { y[0] = x[0] > 0.5 ? 0.0 : 0.5; }));
  cmsWriteTag(h, cmsSigGamutTag, g);
  cmsPipelineFree(g);
  // The bytes must be taken while the handle is still open, since closing the profile releases its
  // tags.
  std::vector<uint8_t> out = Save(h);
  cmsCloseProfile(h);
  return out;
}

std::vector<float> LabSamples(int count) {
  // Samples are four floats apart even for three channels, so the indices below step by 4 and the
  // fourth float is left as it came.
  std::vector<float> s = DeviceSamples(3, count, 5);
  for (int i = 0; i < count; ++i) {
    // Unit samples are stretched to L 10..95 and to a and b -60..60, well inside the Lab encoding.
    // A sample of 0.5 becomes L 52.5 and a 0.
    s[4 * i] = 10 + 85 * s[4 * i];
    s[4 * i + 1] = -60 + 120 * s[4 * i + 1];
    s[4 * i + 2] = -60 + 120 * s[4 * i + 2];
  }
  return s;
}

TEST(GeneratedPrinter, LoadsAsOutputAndMatchesLcms) {
  std::vector<uint8_t> bytes = MakePrinter();
  ASSERT_FALSE(bytes.empty());
  ICC_Profile p;
  ASSERT_EQ(p.load(bytes.data(), -1, uint32_t(bytes.size())), 0);
  EXPECT_EQ(p.getClassCode(), LutOutput);
  // The expected 17 is the B2A grid; A2B and 'gamt' have 9 nodes per axis here.
  EXPECT_EQ(p.getLutGridPoints(), 17);
  EXPECT_EQ(p.getLutPrecision(), 2);
  std::vector<float> in = DeviceSamples(4, 300);
  // Intent 3, absolute colorimetric, has no table of its own among the three written, so this pass
  // also covers the white point handling on top of a shared table.
  for (int intent = 0; intent <= 3; ++intent) {
    std::vector<double> ref = LcmsLab(bytes, icc::kSigCMYK, intent, in);
    ASSERT_FALSE(ref.empty());
    // toPCS overwrites its samples in place, so each intent starts from a fresh copy of the device
    // values.
    std::vector<float> ours = in;
    p.setIntent(intent);
    ASSERT_EQ(p.toPCS(icc::kSigCMYK, ours.data(), 300, icc::kSigLab), 0);
    EXPECT_LT(MaxDeltaE(ours, ref), 0.5) << "intent " << intent;
  }
}

TEST(GeneratedPrinter, FromPcsMatchesLcmsWithTrilinearLab) {
  std::vector<uint8_t> bytes = MakePrinter();
  ICC_Profile p;
  ASSERT_EQ(p.load(bytes.data(), -1, uint32_t(bytes.size())), 0);
  std::vector<float> lab = LabSamples(300);
  // lcms takes packed Lab triples in double, while the model works on floats with a stride of
  // four, so the same colours are repacked for the reference.
  std::vector<double> labD(3 * 300);
  for (int i = 0; i < 300; ++i)
    for (int c = 0; c < 3; ++c) labD[3 * i + c] = lab[4 * i + c];
  // Absolute colorimetric is left out here; the three passes each select one of the three B2A
  // tables.
  for (int intent = 0; intent <= 2; ++intent) {
    std::vector<float> ref = LcmsDevice(bytes, icc::kSigCMYK, intent, labD);
    ASSERT_FALSE(ref.empty());
    std::vector<float> ours = lab;
    p.setIntent(intent);
    ASSERT_EQ(p.fromPCS(icc::kSigLab, ours.data(), 300, icc::kSigCMYK), 0);
    // Lab tables are interpolated multilinearly, as lcms does for a Lab PCS: the
    // bilinear cyan channel agrees inside cells too.
    for (int i = 0; i < 300; ++i)
      for (int c = 0; c < 4; ++c)
        ASSERT_NEAR(ours[4 * i + c], ref[4 * i + c], 2e-4) << intent << " " << i << " " << c;
  }
}

TEST(GeneratedPrinter, GamutAndPcsGrid) {
  std::vector<uint8_t> bytes = MakePrinter();
  ICC_Profile p;
  ASSERT_EQ(p.load(bytes.data(), -1, uint32_t(bytes.size())), 0);
  ICC_prfBase* cls = p.getClassObject();
  // The gamut table takes values of the table domain (0..1).
  float g[8] = {0.9f, 0.5f, 0.5f, 0, 0.2f, 0.5f, 0.5f, 0};
  // The result replaces the first float of each four-float sample, which is why indices 0 and 4
  // are checked. Lightness 0.9 lies between nodes that both hold 0, and 0.2 between nodes that
  // both hold 0.5, so the ramp plays no part.
  ASSERT_EQ(cls->evaluateGamut(g, 2), 0);
  EXPECT_NEAR(g[0], 0.0f, 1e-3);
  EXPECT_NEAR(g[4], 0.5f, 1e-3);
  float* grid = nullptr;
  int count = 0;
  // With a first argument of 0 the call returns 1 but still reports the node count. The next call
  // passes 1 and receives the samples.
  EXPECT_EQ(cls->samplePcsGrid(0, 0, icc::kSigCMYK, icc::kSigLab, &grid, &count), 1);
  EXPECT_EQ(count, 4913);
  ASSERT_EQ(cls->samplePcsGrid(1, 0, icc::kSigCMYK, icc::kSigLab, &grid, &count), 0);
  ASSERT_NE(grid, nullptr);
  // Sample 0 is Lab (0, -128, -128); every value is a whole 8-bit code.
  float first[4] = {0, -128, -128, 0};
  // The same node is converted through the ordinary path, so the grid is checked against fromPCS
  // and not against a second copy of the formula.
  p.fromPCS(icc::kSigLab, first, 1, icc::kSigCMYK);
  // The grid holds rounded 8-bit codes stored as floats. At this node LabToCmyk gives 0.53 for
  // channel 0, which is 135.15 after scaling and 135 after rounding.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(grid[c], std::floor(std::min(first[c], 1.0f) * 255 + 0.5f)) << c;
  for (int i = 0; i < 4913 * 4; ++i) {
    ASSERT_EQ(grid[i], std::floor(grid[i]));
    ASSERT_GE(grid[i], 0.0f);
    ASSERT_LE(grid[i], 255.0f);
  }
  // The grid was allocated by samplePcsGrid and belongs to the caller, who releases it with the
  // array form of delete.
  delete[] grid;
}

TEST(GeneratedPrinter, BuildSerialiseAndReload) {
  std::vector<uint8_t> bytes = MakePrinter();
  ICC_Profile loaded;
  ASSERT_EQ(loaded.load(bytes.data(), -1, uint32_t(bytes.size())), 0);
  // The downcast relies on the profile having loaded as LutOutput, which is the class of object
  // that carries these tag members.
  ICC_prfOutputColor* src = static_cast<ICC_prfOutputColor*>(loaded.getClassObject());
  OutputProfileTags tags;
  ASSERT_EQ(src->desc->copyTo(tags.desc), 0);
  ASSERT_EQ(src->a2b0->copyTo(tags.a2b0), 0);
  ASSERT_EQ(src->b2a0->copyTo(tags.b2a0), 0);
  // Only A2B0, A2B1 and B2A0 are supplied. The three tables left unset are what produce the
  // sharing that the later checks look for.
  ASSERT_EQ(src->a2b1->copyTo(tags.a2b1), 0);
  ASSERT_EQ(src->gamt.copyTo(tags.gamt), 0);
  ASSERT_EQ(src->wtpt->copyTo(tags.wtpt), 0);
  ASSERT_EQ(src->cprt.copyTo(tags.cprt), 0);
  uint8_t header[128];
  InitHeader(header);
  // This is a view onto the same 128 bytes, so the fields set through it are what
  // buildOutputProfile reads. They have to agree with the channel counts of the tables.
  ICC_Header* h = reinterpret_cast<ICC_Header*>(header);
  h->deviceClass = icc::kClassPrinter;
  h->colorSpace = icc::kSigCMYK;
  h->pcs = icc::kSigLab;
  ICC_Profile built;
  ASSERT_EQ(built.buildOutputProfile(tags, header), 0);
  EXPECT_EQ(built.getClassCode(), LutOutput);
  EXPECT_STREQ(built.getName().getText(), "sample - outputcolor.icc");
  ICC_prfBase* cls = built.getClassObject();
  // Sharing means the same object, so pointers are compared. A2B1 was supplied separately and must
  // stay distinct from A2B0.
  EXPECT_EQ(cls->b2a1, cls->b2a0);  // unset intents share table 0
  EXPECT_NE(cls->a2b1, cls->a2b0);
  float ill[3];
  built.getIlluminant(ill);
  EXPECT_NEAR(ill[0], 0.9642f, 1e-4);
  TagList list;
  ASSERT_EQ(cls->serialize(list), 0);
  // Shared tables are still listed: three descriptive tags, 'gamt' and six table tags make ten
  // entries.
  ASSERT_EQ(list.count, 10u);
  const char* order[10] = {"desc", "wtpt", "cprt", "gamt", "A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2"};
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(list.entries[i].signature, icc::Sig(order[i][0], order[i][1], order[i][2], order[i][3])) << i;
  // sharedFrom holds the index of the entry whose data is reused, or -1 for an entry with data of
  // its own. Index 6 is A2B2 and index 4 is A2B0 in the order above.
  EXPECT_EQ(list.sharedFrom[6], 4);  // A2B2 shares A2B0
  EXPECT_EQ(list.sharedFrom[5], -1);
  EXPECT_EQ(list.sharedFrom[8], 7);
  EXPECT_EQ(list.sharedFrom[9], 7);
  // A shared entry carries no blob but repeats the size of its source, because the tag table needs
  // a size for both signatures.
  EXPECT_EQ(list.blobs[8], nullptr);
  EXPECT_EQ(list.entries[8].size, list.entries[7].size);
  uint32_t size = 0;
  uint8_t* out = LayoutProfile(&built.getHeader(), list, &size);
  ASSERT_NE(out, nullptr);
  // The layout buffer is handed over to the caller, so it is copied into a vector and released at
  // once, before later assertions can leave the test early.
  std::vector<uint8_t> written(out, out + size);
  delete[] out;
  // lcms reads the written profile and evaluates it as the model does.
  std::vector<float> in = DeviceSamples(4, 200);
  // Intents 0 and 1 reach the two separate A2B tables; intent 2 would only repeat table 0.
  for (int intent : {0, 1}) {
    std::vector<double> ref = LcmsLab(written, icc::kSigCMYK, intent, in);
    ASSERT_FALSE(ref.empty()) << "lcms refused the written profile";
    std::vector<float> ours = in;
    built.setIntent(intent);
    ASSERT_EQ(built.toPCS(icc::kSigCMYK, ours.data(), 200, icc::kSigLab), 0);
    EXPECT_LT(MaxDeltaE(ours, ref), 0.5) << intent;
  }
  // The model reloads its own output to the same class, sharing and values.
  ICC_Profile again;
  ASSERT_EQ(again.load(written.data(), -1, uint32_t(written.size())), 0);
  EXPECT_EQ(again.getClassCode(), LutOutput);
  // Two tags that point at the same data must come back as one object, not as two equal copies.
  EXPECT_EQ(again.getClassObject()->a2b2, again.getClassObject()->a2b0);
  std::vector<float> a = in, b = in;
  ASSERT_EQ(again.toPCS(icc::kSigCMYK, a.data(), 200, icc::kSigLab), 0);
  // The loop above left this profile on intent 1, while the reloaded one has never had an intent
  // set. Without the reset the two would read different tables.
  built.setIntent(0);
  ASSERT_EQ(built.toPCS(icc::kSigCMYK, b.data(), 200, icc::kSigLab), 0);
  // No tolerance is allowed, since writing and reloading must keep the table codes bit for bit.
  // The unused fourth float is compared too.
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]);
}

TEST(GeneratedPrinter, BuildChecksTableChannels) {
  OutputProfileTags tags;
  // The arguments are the precision, inputs, outputs and grid points. Two nodes per axis keep the
  // four-input table at 16 nodes, and the contents do not matter because no colour is converted.
  ASSERT_EQ(tags.a2b0.createLut8_16(2, 4, 3, 2), 0);
  ASSERT_EQ(tags.b2a0.createLut8_16(2, 3, 4, 2), 0);
  ASSERT_EQ(tags.gamt.createLut8_16(2, 3, 1, 2), 0);
  tags.desc.setTexts("d", "", "", 0, 0);
  const float w[3] = {0.9642f, 1, 0.8249f};
  tags.wtpt.setValues(1, w);
  tags.cprt.setText("c");
  uint8_t header[128];
  InitHeader(header);
  ICC_Header* h = reinterpret_cast<ICC_Header*>(header);
  h->deviceClass = icc::kClassPrinter;
  h->colorSpace = icc::kSigCMYK;
  h->pcs = icc::kSigLab;
  ICC_Profile p;
  // Calling create again replaces the earlier table, so one tag set can be made invalid and then
  // valid again without being rebuilt.
  ASSERT_EQ(tags.gamt.createLut8_16(2, 3, 2, 2), 0);  // gamt with two outputs
  EXPECT_EQ(p.buildOutputProfile(tags, header), 1);
  // A refused build must leave the object unloaded.
  EXPECT_EQ(p.isLoaded(), 0);
  ASSERT_EQ(tags.gamt.createLut8_16(2, 3, 1, 2), 0);
  h->colorSpace = icc::kSigRGB;  // A2B0 has four inputs
  EXPECT_EQ(p.buildOutputProfile(tags, header), 1);
  h->colorSpace = icc::kSigCMYK;
  // The same object is used after two refusals, which shows that a failed build leaves nothing
  // behind that blocks a later one.
  ASSERT_EQ(p.buildOutputProfile(tags, header), 0);
  EXPECT_EQ(p.getLutGridPoints(), 2);
}

// Input LUT profile ---------------------------------------------------------------------------

std::vector<uint8_t> MakeInputLut() {
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(h, 2.1);
  cmsSetDeviceClass(h, cmsSigInputClass);
  cmsSetColorSpace(h, cmsSigRgbData);
  cmsSetPCS(h, cmsSigLabData);
  WriteDescAndWhite(h, "generated input");
  // All outputs stay inside the table range, so no clipping takes place: lightness runs from 0.1
  // to 0.95, and a and b from 0.3 to 0.7.
  cmsPipeline* p = Pipeline(3, 3, SampledClut(3, 3, 17, [](const double* x, double* y) {
                              y[0] = 0.1 + 0.3 * x[0] + 0.4 * x[1] + 0.15 * x[2];
                              y[1] = 0.5 + 0.2 * (x[0] - x[1]);
                              y[2] = 0.5 + 0.2 * (x[1] - x[2]);
                            }));
  // This is the one conversion table in the profile. With no B2A table there is nothing to convert
  // back with, and the test below depends on that.
  cmsWriteTag(h, cmsSigAToB0Tag, p);
  cmsPipelineFree(p);
  std::vector<uint8_t> out = Save(h);
  cmsCloseProfile(h);
  return out;
}

TEST(GeneratedInput, ConvertsToThePcsOnly) {
  std::vector<uint8_t> bytes = MakeInputLut();
  ICC_Profile p;
  ASSERT_EQ(p.load(bytes.data(), -1, uint32_t(bytes.size())), 0);
  EXPECT_EQ(p.getClassCode(), LutInput);
  std::vector<float> in = DeviceSamples(3, 200);
  std::vector<double> ref = LcmsLab(bytes, icc::kSigRGB, 0, in);
  std::vector<float> ours = in;
  ASSERT_EQ(p.toPCS(icc::kSigRGB, ours.data(), 200, icc::kSigLab), 0);
  EXPECT_LT(MaxDeltaE(ours, ref), 0.5);
  std::vector<float> back = ours;
  // The reverse call still reports success but leaves the samples as they are, so the comparison
  // after it is exact.
  ASSERT_EQ(p.fromPCS(icc::kSigLab, back.data(), 200, icc::kSigRGB), 0);
  EXPECT_EQ(back, ours);
}

// Device link with 'pseq' -------------------------------------------------------------------------

TEST(GeneratedLink, RgbToCmykLinkMatchesLcms) {
  std::vector<uint8_t> printer = MakePrinter();
  LcmsProfile srgb(cmsCreate_sRGBProfile());
  LcmsProfile prt(printer.data(), printer.size());
  // KEEP_SEQUENCE makes lcms remember the profiles it joined. Without it the link would carry no
  // 'pseq' tag for this test to read.
  LcmsTransform t(cmsCreateTransform(srgb.h, TYPE_RGB_16, prt.h, TYPE_CMYK_16, INTENT_PERCEPTUAL,
                                     cmsFLAGS_KEEP_SEQUENCE));
  ASSERT_NE(t.t, nullptr);
  LcmsProfile link(cmsTransform2DeviceLink(t.t, 2.1, 0));
  ASSERT_NE(link.h, nullptr);
  WriteDescAndWhite(link.h, "generated link");
  std::vector<uint8_t> bytes = Save(link.h);
  ASSERT_FALSE(bytes.empty());
  std::vector<uint8_t> pseq;
  ASSERT_TRUE(FindTag(bytes, "pseq", pseq));
  ICC_Profile p;
  ASSERT_EQ(p.load(bytes.data(), -1, uint32_t(bytes.size())), 0);
  EXPECT_EQ(p.getClassCode(), DeviceLink);
  auto* cls = static_cast<ICC_prfDeviceLink*>(p.getClassObject());
  // The sequence names both profiles in the chain, the sRGB one and the printer.
  EXPECT_EQ(cls->sequence.getCount(), 2u);
  std::vector<float> in = DeviceSamples(3, 200);
  LcmsProfile again(bytes.data(), bytes.size());
  // A device link already joins two device spaces, so it is opened as the sole profile with no
  // output profile. Optimisation is off so that lcms evaluates the stored table itself.
  LcmsTransform lt(cmsCreateTransform(again.h, TYPE_RGB_FLT, nullptr, TYPE_CMYK_FLT, INTENT_PERCEPTUAL,
                                      cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
  ASSERT_NE(lt.t, nullptr);
  std::vector<float> rgb = ToLcmsInput(icc::kSigRGB, in), cmyk(4 * 200);
  cmsDoTransform(lt.t, rgb.data(), cmyk.data(), 200);
  // The link has one table, so both intents are held to the same reference values.
  for (int intent : {0, 3}) {
    std::vector<float> ours = in;
    p.setIntent(intent);
    ASSERT_EQ(p.toPCS(icc::kSigRGB, ours.data(), 200, icc::kSigCMYK), 0);
    // lcms expresses floating-point CMYK as ink percentages from 0 to 100 and the model uses 0..1,
    // hence the division.
    for (int i = 0; i < 800; ++i) ASSERT_NEAR(ours[i], cmyk[i] / 100, 3e-4) << intent << " " << i;
  }
  std::vector<float> unchanged = in;
  ASSERT_EQ(p.fromPCS(icc::kSigCMYK, unchanged.data(), 200, icc::kSigRGB), 0);
  EXPECT_EQ(unchanged, in);
}

// Classes that read no tags -------------------------------------------------------------------

std::vector<uint8_t> MakeWithChad(cmsProfileClassSignature cls) {
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(h, 2.4);
  cmsSetDeviceClass(h, cls);
  // The named colour profile is given RGB device values. The other two classes map Lab to Lab, so
  // their device side is Lab as well.
  cmsSetColorSpace(h, cls == cmsSigNamedColorClass ? cmsSigRgbData : cmsSigLabData);
  cmsSetPCS(h, cmsSigLabData);
  WriteDescAndWhite(h, "generated");
  double chad[9] = {1.0479, 0.0229, -0.0502, 0.0296, 0.9904, -0.0171, -0.0092, 0.0151, 0.7519};
  // These three classes are not recognised without 'chad', as the classification table of free
  // profiles also shows, so this tag decides whether the load succeeds.
  cmsWriteTag(h, cmsSigChromaticAdaptationTag, chad);
  if (cls == cmsSigNamedColorClass) {
    // The list holds room for one colour with three device channels, and the prefix and suffix are
    // empty.
    cmsNAMEDCOLORLIST* list = cmsAllocNamedColorList(nullptr, 1, 3, "", "");
    cmsUInt16Number pcs[3] = {32768, 32768, 32768}, dev[3] = {1, 2, 3};
    cmsAppendNamedColor(list, "grey", pcs, dev);
    cmsWriteTag(h, cmsSigNamedColor2Tag, list);
    cmsFreeNamedColorList(list);
  } else {
    // Two nodes per axis are enough for an identity, which is linear. The same pipeline is written
    // under both tags and freed once.
    cmsPipeline* p = Pipeline(3, 3, SampledClut(3, 3, 2, [](const double* x, double* y) {
                                for (int c = 0; c < 3; ++c) y[c] = x[c];
                              }));
    cmsWriteTag(h, cmsSigAToB0Tag, p);
    cmsWriteTag(h, cmsSigBToA0Tag, p);
    cmsPipelineFree(p);
  }
  std::vector<uint8_t> out = Save(h);
  cmsCloseProfile(h);
  return out;
}

TEST(GeneratedClasses, SpaceAbstractAndNamedLeaveSamples) {
  const struct {
    cmsProfileClassSignature cls;
    ProfileClassCode code;
  } cases[] = {{cmsSigColorSpaceClass, ColorSpaceConversion},
               {cmsSigAbstractClass, AbstractProfile},
               {cmsSigNamedColorClass, NamedColor}};
  for (auto& c : cases) {
    std::vector<uint8_t> bytes = MakeWithChad(c.cls);
    ASSERT_FALSE(bytes.empty()) << c.code;
    ICC_Profile p;
    ASSERT_EQ(p.load(bytes.data(), -1, uint32_t(bytes.size())), 0) << c.code;
    EXPECT_EQ(p.getClassCode(), c.code);
    // One Lab sample is reused by both calls below. The first must leave it untouched, so the
    // second still starts from L 50.
    float s[4] = {50, 10, -20, 0};
    ASSERT_EQ(p.toPCS(p.getColorSpace(), s, 1, icc::kSigLab), 0);
    EXPECT_EQ(s[0], 50.0f);
    EXPECT_EQ(s[1], 10.0f);
    ASSERT_EQ(p.toPCS(p.getColorSpace(), s, 1, icc::kSigXYZ), 0);  // only the PCS step
    // Y for L 50 is ((50 + 16) / 116) cubed, about 0.1842. Getting that value shows that the Lab
    // to XYZ step ran with no table in front of it.
    EXPECT_NEAR(s[1], 0.1842f, 1e-3);
  }
}

// Version-4 tables with an XYZ PCS ---------------------------------------------------------------

std::vector<uint8_t> MakeV4Xyz() {
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  // From version 4 on, lcms writes pipelines as 'mAB ' and 'mBA ', which can hold separate curve
  // sets, a matrix and a CLUT.
  cmsSetProfileVersion(h, 4.3);
  cmsSetDeviceClass(h, cmsSigDisplayClass);
  cmsSetColorSpace(h, cmsSigRgbData);
  cmsSetPCS(h, cmsSigXYZData);
  WriteDescAndWhite(h, "generated v4");
  auto curves = [](int entries, double gamma) {
    cmsToneCurve* c[3];
    // Each channel gets a slightly larger exponent, such as 1.8, 1.9 and 2.0, so swapped or
    // misplaced curves change the result.
    for (int i = 0; i < 3; ++i) {
      std::vector<cmsUInt16Number> e(entries);
      for (int k = 0; k < entries; ++k)
        e[k] = cmsUInt16Number(std::lround(65535 * std::pow(k / double(entries - 1), gamma + 0.1 * i)));
      c[i] = cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(entries), e.data());
    }
    cmsStage* s = cmsStageAllocToneCurves(nullptr, 3, c);
    // The stage keeps duplicates of the curves, so the ones built here are released straight away.
    for (cmsToneCurve* t : c) cmsFreeToneCurve(t);
    return s;
  };
  // A to B: A curves (odd length), CLUT, M curves, matrix, B curves; PCS XYZ values
  // in the normalised domain stay below 1.
  cmsPipeline* a2b = cmsPipelineAlloc(nullptr, 3, 3);
  // A curve of 37 entries takes 12 + 74 = 86 bytes, so two bytes of padding follow before the next
  // one. A reader that skips the padding step would go wrong from the second channel on. The
  // shorter curves also have odd lengths.
  cmsPipelineInsertStage(a2b, cmsAT_END, curves(37, 1.8));
  cmsPipelineInsertStage(a2b, cmsAT_END, SampledClut(3, 3, 9, [](const double* x, double* y) {
                           y[0] = 0.05 + 0.5 * x[0] + 0.2 * x[1] + 0.1 * x[2];
                           y[1] = 0.05 + 0.2 * x[0] + 0.6 * x[1] + 0.1 * x[2];
                           y[2] = 0.05 + 0.1 * x[0] + 0.1 * x[1] + 0.6 * x[2];
                         }));
  cmsPipelineInsertStage(a2b, cmsAT_END, curves(3, 1.0));
  const double m[9] = {0.48, 0.02, 0.0, 0.02, 0.5, 0.0, 0.0, 0.02, 0.41}, off[3] = {0, 0, 0};
  // An encoded 1.0 stands for an XYZ value just under 2. The middle row gives at most 0.02 * 0.85
  // + 0.5 * 0.95 = 0.492, so Y stays below 1.
  cmsPipelineInsertStage(a2b, cmsAT_END, cmsStageAllocMatrix(nullptr, 3, 3, m, off));
  cmsPipelineInsertStage(a2b, cmsAT_END, curves(5, 1.0));
  cmsWriteTag(h, cmsSigAToB0Tag, a2b);
  cmsPipelineFree(a2b);
  cmsPipeline* b2a = cmsPipelineAlloc(nullptr, 3, 3);
  cmsPipelineInsertStage(b2a, cmsAT_END, curves(3, 1.0));
  // The factor 1.6 spreads the lower part of the XYZ range over the device range and clips from
  // 0.625 upwards. This table is not the inverse of A2B0, so the test compares with lcms and makes
  // no round trip.
  cmsPipelineInsertStage(b2a, cmsAT_END, SampledClut(3, 3, 17, [](const double* x, double* y) {
                           for (int c = 0; c < 3; ++c) y[c] = std::min(1.0, 1.6 * x[c]);
                         }));
  cmsPipelineInsertStage(b2a, cmsAT_END, curves(37, 0.6));
  cmsWriteTag(h, cmsSigBToA0Tag, b2a);
  cmsPipelineFree(b2a);
  std::vector<uint8_t> out = Save(h);
  cmsCloseProfile(h);
  return out;
}

TEST(GeneratedVersion4, XyzPcsTablesMatchLcms) {
  std::vector<uint8_t> bytes = MakeV4Xyz();
  std::vector<uint8_t> tag;
  ASSERT_TRUE(FindTag(bytes, "A2B0", tag));
  // This makes sure that the version-4 table type was really written; otherwise the comparisons
  // could pass on an older layout.
  ASSERT_EQ(std::string(tag.begin(), tag.begin() + 4), "mAB ");
  ICC_Profile p;
  ASSERT_EQ(p.load(bytes.data(), -1, uint32_t(bytes.size())), 0);
  EXPECT_EQ(p.getClassCode(), LutDisplay);
  // lcms maps the perceptual black of version-4 profiles onto the reference
  // medium; its relative colorimetric path reads the same single table.
  std::vector<float> in = DeviceSamples(3, 300);
  std::vector<double> ref = LcmsLab(bytes, icc::kSigRGB, 1, in);
  ASSERT_FALSE(ref.empty());
  std::vector<float> ours = in;
  ASSERT_EQ(p.toPCS(icc::kSigRGB, ours.data(), 300, icc::kSigLab), 0);
  EXPECT_LT(MaxDeltaE(ours, ref), 0.5);
  std::vector<double> labD(ref);
  std::vector<float> dev = LcmsDevice(bytes, icc::kSigRGB, 1, labD);
  ASSERT_FALSE(dev.empty());
  std::vector<float> back(4 * 300, 0.0f);
  // The reverse direction starts from the lcms Lab values and not from the model's own output, so
  // errors of the forward step do not add up.
  for (int i = 0; i < 300; ++i)
    for (int c = 0; c < 3; ++c) back[4 * i + c] = float(ref[3 * i + c]);
  ASSERT_EQ(p.fromPCS(icc::kSigLab, back.data(), 300, icc::kSigRGB), 0);
  for (int i = 0; i < 300; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_NEAR(back[4 * i + c], dev[3 * i + c], 2e-3) << i << " " << c;
}

// An 8-bit table ----------------------------------------------------------------------------------

TEST(GeneratedLut8, InputProfileMatchesLcms) {
  Bytes mft1;
  // After the signature and reserved word come three inputs, three outputs, five grid points and a
  // padding byte.
  mft1.sig("mft1").u32(0).u8(3).u8(3).u8(5).u8(0);
  // The nine matrix elements form an identity, so the matrix has no effect on the values.
  for (double v : {1, 0, 0, 0, 1, 0, 0, 0, 1}) mft1.s15(v);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) mft1.u8(uint8_t(std::lround(255 * std::pow(i / 255.0, 1.4))));
  // The first input channel varies slowest and the last fastest, which is the node order of an ICC
  // table. Changing the nesting would swap channels.
  for (int r = 0; r < 5; ++r)
    for (int g = 0; g < 5; ++g)
      for (int b = 0; b < 5; ++b) {
        // The factors keep each code within a byte: lightness runs from 20 to 20 + 160 + 40 = 220,
        // and a and b from 48 to 208. Code 128 stands for zero in a and b.
        mft1.u8(uint8_t(20 + 40 * r + 10 * g));
        mft1.u8(uint8_t(128 + 20 * r - 20 * g));
        mft1.u8(uint8_t(128 + 20 * g - 20 * b));
      }
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) mft1.u8(uint8_t(i));
  Bytes prof = Profile("scnr", "RGB ", "Lab ",
                       {{"desc", Desc("lut8")},
                        {"A2B0", mft1},
                        {"wtpt", XYZTag({0.9642, 1.0, 0.8249})},
                        {"cprt", TextTag("none")}});
  std::vector<uint8_t> bytes(prof.data(), prof.data() + prof.size());
  ICC_Profile p;
  ASSERT_EQ(p.load(bytes.data(), -1, uint32_t(bytes.size())), 0);
  EXPECT_EQ(p.getClassCode(), LutInput);
  std::vector<float> in = DeviceSamples(3, 200);
  std::vector<double> ref = LcmsLab(bytes, icc::kSigRGB, 0, in);
  ASSERT_FALSE(ref.empty());
  std::vector<float> ours = in;
  ASSERT_EQ(p.toPCS(icc::kSigRGB, ours.data(), 200, icc::kSigLab), 0);
  EXPECT_LT(MaxDeltaE(ours, ref), 0.5);
}

// Files ----------------------------------------------------------------------------------------

class GeneratedFiles : public plat_testing::PlatformTest {};

TEST_F(GeneratedFiles, TablesReadFromFilesLikeFromMemory) {
  // Each case gives the path twice, narrow for loadFile and UTF-16 for the lookup of the host
  // file.
  const struct {
    const char* name;
    std::u16string win;
    std::vector<uint8_t> bytes;
    uint32_t space;
  } cases[] = {{"C:\\printer.icc", u"C:\\printer.icc", MakePrinter(), icc::kSigCMYK},
               {"C:\\v4.icc", u"C:\\v4.icc", MakeV4Xyz(), icc::kSigRGB}};
  for (auto& c : cases) {
    // The file is written directly on the host below the test root, then opened by the profile
    // code under its Windows path.
    FILE* f = std::fopen(root_.Host(c.win).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    ICC_Profile fromFile, fromMemory;
    ASSERT_EQ(fromFile.loadFile(c.name), 0) << c.name;
    ASSERT_EQ(fromMemory.load(c.bytes.data(), -1, uint32_t(c.bytes.size())), 0);
    EXPECT_EQ(fromFile.getClassCode(), fromMemory.getClassCode());
    std::vector<float> a = DeviceSamples(ChannelCount(c.space), 100), b = a;
    ASSERT_EQ(fromFile.toPCS(c.space, a.data(), 100, icc::kSigLab), 0);
    ASSERT_EQ(fromMemory.toPCS(c.space, b.data(), 100, icc::kSigLab), 0);
    // Both profiles hold the same table data, so the results must be equal to the last bit.
    EXPECT_EQ(a, b) << c.name;
    // The reverse step goes on from the Lab values just produced in place, which the previous
    // check has shown to be identical.
    ASSERT_EQ(fromFile.fromPCS(icc::kSigLab, a.data(), 100, c.space), 0);
    ASSERT_EQ(fromMemory.fromPCS(icc::kSigLab, b.data(), 100, c.space), 0);
    EXPECT_EQ(a, b) << c.name;
  }
  // By now the profiles have been destroyed, so a count above zero would mean that loading from a
  // file left a handle open.
  EXPECT_EQ(PlatCrtOpenCount(), 0);
}

TEST_F(GeneratedFiles, VersionFourDescriptionsFromAFile) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(ProfilePath("colord/sRGB.icc"), bytes)) GTEST_SKIP();
  FILE* f = std::fopen(root_.Host(u"C:\\srgb4.icc").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  ICC_Profile fromFile, fromMemory;
  ASSERT_EQ(fromFile.loadFile("C:\\srgb4.icc"), 0);
  ASSERT_EQ(fromMemory.load(bytes.data(), -1, uint32_t(bytes.size())), 0);
  ICC_supDescription* a = fromFile.getClassObject()->desc;
  ICC_supDescription* b = fromMemory.getClassObject()->desc;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->getMultiLocal(), nullptr);
  ASSERT_EQ(a->getMultiLocal()->getRecordCount(), b->getMultiLocal()->getRecordCount());
  // The record's length is the number of bytes compared. Record counts were matched first, so
  // index 0 refers to the same entry on both sides.
  const auto& r = a->getMultiLocal()->getRecords()[0];
  EXPECT_EQ(std::memcmp(a->getMultiLocal()->getName(0), b->getMultiLocal()->getName(0), r.length), 0);
  ASSERT_NE(fromFile.getClassObject()->chad, nullptr);
  // The source white is worked out from the 'chad' matrix, so one exact component compares the
  // matrix read from the file with the one read from memory.
  EXPECT_EQ(fromFile.getClassObject()->chad->getSourceWhite()[2],
            fromMemory.getClassObject()->chad->getSourceWhite()[2]);
}

}  // namespace

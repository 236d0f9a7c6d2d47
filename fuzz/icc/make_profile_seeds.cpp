// Writes the ICC profile seeds of the profile target with Little CMS: every
// profile class, versions 2 and 4, lut8 / lut16 (version 2) and lutAtoB /
// lutBtoA (version 4) tables, XYZ and Lab connection spaces, plus matrix/TRC
// and grey profiles. Small grids keep the seeds short.
//   g++ -O1 -o /tmp/make_profile_seeds fuzz/icc/make_profile_seeds.cpp -llcms2
//   /tmp/make_profile_seeds fuzz/icc/seeds
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// main sets this before the first Save, which puts it in front of each file name. The folder has
// to exist already, as saving does not create it.
std::string g_folder;
int g_written = 0;

// Takes over the handle: the profile is closed whether or not the write succeeds, so a caller must
// not use it afterwards. A failed write is reported and left out of g_written, and the run goes
// on.
void Save(cmsHPROFILE p, const std::string& name) {
  std::string path = g_folder + "/" + name + ".icc";
  if (!cmsSaveProfileToFile(p, path.c_str())) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
  } else {
    ++g_written;
  }
  cmsCloseProfile(p);
}

// A pipeline of a curve set, a CLUT and a curve set: a smooth, monotone-ish
// table so that inversion and sampling have real work.
int SampleSmooth(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  // The cargo packs both channel counts into one int, inputs in the low 8 bits and outputs above
  // them, as Lut builds it.
  const int nIn = *static_cast<int*>(cargo) & 0xFF, nOut = *static_cast<int*>(cargo) >> 8;
  for (int o = 0; o < nOut; ++o) {
    unsigned sum = 0;
    // The weights 1, 2, 3 rotate with the output channel, so three inputs are weighted 1, 2, 3 for
    // output 0 and 2, 3, 1 for output 1.
    for (int i = 0; i < nIn; ++i) sum += in[i] * unsigned((i + o) % 3 + 1);
    // Evaluated left to right in integers: three inputs of 30000 give a sum of 180000, divided by
    // 9 is 20000, doubled is 40000. The modulo keeps the result within 16 bits.
    out[o] = cmsUInt16Number(sum / unsigned(nIn * 3 > 0 ? 3 * nIn : 1) * 2 % 65536);
  }
  // A zero return would make Little CMS stop sampling the grid.
  return 1;
}

// The caller owns the returned pipeline and frees it. Each stage belongs to the pipeline once
// inserted, so stages are not freed here.
cmsPipeline* Lut(int nIn, int nOut, bool eightBit) {
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, nIn, nOut);
  // Tabulated curves: lut8 tables have 256 entries, short tables keep the
  // other seeds small.
  const int entries = eightBit ? 256 : 16;
  cmsUInt16Number table[256];
  for (int i = 0; i < entries; ++i)
    table[i] = cmsUInt16Number(65535.0 * std::pow(i / double(entries - 1), 1.8) + 0.5);
  cmsToneCurve* gamma = cmsBuildTabulatedToneCurve16(nullptr, entries, table);
  cmsToneCurve* curves[8];
  // All channels share one curve. The stage allocator duplicates the curves it is given, which is
  // why a single free after the second curve stage is enough.
  for (int i = 0; i < 8; ++i) curves[i] = gamma;
  cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, nIn, curves));
  // The node count grows as grid points to the power of inputs: 3^4 = 81 nodes for four channels,
  // 5^3 = 125 for three.
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, nIn == 4 ? 3 : 5, nIn, nOut, nullptr);
  int cargo = nIn | (nOut << 8);
  cmsStageSampleCLut16bit(clut, SampleSmooth, &cargo, 0);
  cmsPipelineInsertStage(lut, cmsAT_END, clut);
  cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, nOut, curves));
  cmsFreeToneCurve(gamma);
  // For version 2 profiles this flag decides between lut8 and lut16 when the tag is written.
  if (eightBit) cmsPipelineSetSaveAs8bitsFlag(lut, TRUE);
  return lut;
}

void Describe(cmsHPROFILE p, const char* text) {
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", text);
  cmsWriteTag(p, cmsSigProfileDescriptionTag, mlu);
  // The same text object can be refilled because cmsWriteTag stored its own copy of the
  // description.
  cmsMLUsetASCII(mlu, "en", "US", "No copyright, use freely");
  cmsWriteTag(p, cmsSigCopyrightTag, mlu);
  cmsMLUfree(mlu);
  cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
}

// Everything except CMYK and grey counts as three channels, which covers RGB, Lab and XYZ here.
int Channels(cmsColorSpaceSignature s) { return s == cmsSigCmykData ? 4 : s == cmsSigGrayData ? 1 : 3; }

struct ClassCase {
  const char* name;
  cmsProfileClassSignature cls;
  cmsColorSpaceSignature space;  // data colour space
  bool both;                     // carries a BToA table as well
};

// One profile of a class with table tags.
void TableProfile(const ClassCase& c, double version, bool eightBit, cmsColorSpaceSignature pcs) {
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  // Set before any table is written, because cmsWriteTag picks the tag type from the profile's
  // version.
  cmsSetProfileVersion(p, version);
  cmsSetDeviceClass(p, c.cls);
  cmsSetColorSpace(p, c.space);
  // A device link has no connection space of its own; its PCS field names the output space. Its
  // table therefore goes from three RGB channels to four CMYK ones, and pcs only affects the file
  // name.
  cmsColorSpaceSignature connection = c.cls == cmsSigLinkClass ? cmsSigCmykData : pcs;
  cmsSetPCS(p, connection);
  cmsSetHeaderRenderingIntent(p, INTENT_PERCEPTUAL);
  Describe(p, c.name);
  const int nIn = Channels(c.space), nPcs = Channels(connection);
  // Links and abstract profiles get a single table, the others one for each of perceptual,
  // colorimetric and saturation.
  for (int intent = 0; intent < (c.cls == cmsSigLinkClass || c.cls == cmsSigAbstractClass ? 1 : 3); ++intent) {
    cmsPipeline* a2b = Lut(nIn, nPcs, eightBit);
    // The signatures A2B0, A2B1 and A2B2 differ only in their last character, so adding the intent
    // gives the right tag. The same holds for B2A below.
    cmsWriteTag(p, cmsTagSignature(cmsSigAToB0Tag + intent), a2b);
    cmsPipelineFree(a2b);
    if (c.both) {
      cmsPipeline* b2a = Lut(nPcs, nIn, eightBit);
      cmsWriteTag(p, cmsTagSignature(cmsSigBToA0Tag + intent), b2a);
      cmsPipelineFree(b2a);
    }
  }
  if (c.cls == cmsSigOutputClass) {
    // The gamut table takes connection space values and yields one channel.
    cmsPipeline* gamut = Lut(nPcs, 1, eightBit);
    cmsWriteTag(p, cmsSigGamutTag, gamut);
    cmsPipelineFree(gamut);
  }
  // For example, prtr_cmyk at version 2.1 with 8 bits and Lab becomes prtr_cmyk_v2_lut8_lab.
  // Version 4 names leave out the bit depth.
  std::string name = std::string(c.name) + (version < 4 ? "_v2" : "_v4") +
                     (version >= 4 ? "_mab" : eightBit ? "_lut8" : "_lut16") + (pcs == cmsSigLabData ? "_lab" : "_xyz");
  Save(p, name);
}

void MatrixProfiles() {
  cmsCIExyY d65;
  cmsWhitePointFromTemp(&d65, 6504);
  cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  for (double version : {2.1, 4.3}) {
    const char* v = version < 4 ? "_v2" : "_v4";
    cmsHPROFILE rgb = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsSetProfileVersion(rgb, version);
    Save(rgb, std::string("mntr_matrix") + v + "_xyz");
    cmsHPROFILE gray = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsSetProfileVersion(gray, version);
    Save(gray, std::string("mntr_gray") + v + "_xyz");
    // The same RGB profile as above, relabelled as a colour space profile.
    cmsHPROFILE spac = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsSetDeviceClass(spac, cmsSigColorSpaceClass);
    cmsSetProfileVersion(spac, version);
    Save(spac, std::string("spac_matrix") + v + "_xyz");
  }
  cmsFreeToneCurve(gamma);
  Save(cmsCreateLab2Profile(nullptr), "abst_lab_identity_v2_lab");
  Save(cmsCreateLab4Profile(nullptr), "abst_lab_identity_v4_lab");
  Save(cmsCreateXYZProfile(), "abst_xyz_identity_v4_xyz");
}

// One sRGB to Lab transform serves all three links: version 2 with 16 and with 8 bits, and version
// 4.
void DeviceLinks() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM x = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_PERCEPTUAL, cmsFLAGS_GRIDPOINTS(9));
  for (double version : {2.1, 4.3}) {
    for (bool eight : {false, true}) {
      if (eight && version >= 4) continue;
      cmsHPROFILE link = cmsTransform2DeviceLink(x, version, cmsFLAGS_GRIDPOINTS(9) | (eight ? cmsFLAGS_8BITS_DEVICELINK : 0));
      // Save closes what it gets, so a link that could not be built is skipped.
      if (link)
        Save(link, std::string("link_srgb_lab") + (version < 4 ? "_v2" : "_v4") +
                       (version >= 4 ? "_mab" : eight ? "_lut8" : "_lut16"));
    }
  }
  cmsDeleteTransform(x);
  cmsCloseProfile(srgb);
  cmsCloseProfile(lab);
}

void NamedColours() {
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  cmsSetDeviceClass(p, cmsSigNamedColorClass);
  cmsSetColorSpace(p, cmsSigCmykData);
  cmsSetPCS(p, cmsSigLabData);
  cmsSetProfileVersion(p, 2.1);
  Describe(p, "named colours");
  cmsNAMEDCOLORLIST* list = cmsAllocNamedColorList(nullptr, 2, 4, "KC ", " 1");
  cmsUInt16Number pcs[3] = {32768, 32768, 32768}, cmyk[4] = {0, 65535, 0, 0};
  cmsAppendNamedColor(list, "red", pcs, cmyk);
  // The array is in C, M, Y, K order and is reused, since appending copies the values: clearing
  // index 1 and filling index 3 turns full magenta into full black.
  cmyk[1] = 0;
  cmyk[3] = 65535;
  cmsAppendNamedColor(list, "black", pcs, cmyk);
  cmsWriteTag(p, cmsSigNamedColor2Tag, list);
  cmsFreeNamedColorList(list);
  Save(p, "nmcl_v2_lab");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  g_folder = argv[1];
  const ClassCase classes[] = {
      {"scnr_rgb", cmsSigInputClass, cmsSigRgbData, false},
      {"mntr_rgb", cmsSigDisplayClass, cmsSigRgbData, true},
      {"prtr_cmyk", cmsSigOutputClass, cmsSigCmykData, true},
      {"prtr_rgb", cmsSigOutputClass, cmsSigRgbData, true},
      {"prtr_gray", cmsSigOutputClass, cmsSigGrayData, true},
      {"spac_rgb", cmsSigColorSpaceClass, cmsSigRgbData, true},
      {"abst_lab", cmsSigAbstractClass, cmsSigLabData, false},
      {"link_rgb_cmyk", cmsSigLinkClass, cmsSigRgbData, false},
  };
  // Each class yields three variants in two connection spaces, six files, except the link class
  // with three.
  for (const ClassCase& c : classes)
    for (double version : {2.1, 4.3})
      for (bool eight : {false, true}) {
        // Both bit depths would produce the same version 4 file name, and the second would
        // overwrite the first.
        if (eight && version >= 4) continue;
        for (cmsColorSpaceSignature pcs : {cmsSigLabData, cmsSigXYZData}) {
          // The link's connection space is CMYK either way, so XYZ would only repeat the tables
          // under another name.
          if (c.cls == cmsSigLinkClass && pcs == cmsSigXYZData) continue;
          ClassCase k = c;
          // An abstract profile maps the connection space to itself, so its data space must follow
          // pcs; the copy leaves the shared table entry unchanged.
          if (c.cls == cmsSigAbstractClass) k.space = pcs;
          TableProfile(k, version, eight, pcs);
        }
      }
  MatrixProfiles();
  DeviceLinks();
  NamedColours();
  std::printf("%d profiles written to %s\n", g_written, g_folder.c_str());
  return 0;
}

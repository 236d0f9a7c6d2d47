/*
 * Runs the driver data functions with a host registered as the renderer, which has a module and a
 * lock but no further services. Reading the driver data file works as usual, whereas user papers
 * are out of reach, paper names fall back to built-in text and the imports write nothing.
 */
#include <cstring>
#include <filesystem>
#include <memory>

#include "driverdata/common_tables.h"
#include "driverdata/driver_data_file.h"
#include "driverdata/settings_imports.h"
#include "driverdata/user_papers.h"
#include "fixture.h"

namespace {

using ddtest::DriverDataTest;
using ddtest::Str;

// The rendering driver registers its own module and lock and none of the
// printer interface core's services.
class RendererVariantTest : public DriverDataTest {
 protected:
  void SetUp() override {
    DriverDataTest::SetUp();
    ddtest::InstallModule(root_, "VRDXSENU.DLL", "VRDX_UM.DLL");
    module_ = LoadLibraryW(DriverPath(u"VRDX_UM.DLL").c_str());
    ASSERT_NE(module_, nullptr);
    loaded_.push_back(module_);
    DriverDataHost host{};
    host.variant = DriverVariantRenderer;
    host.hModule = module_;
    host.lock = &lock_;
    SetDriverDataHost(&host);
  }
  HMODULE module_ = nullptr;
};

TEST_F(RendererVariantTest, ReadsTheSameDriverDataFile) {
  EXPECT_EQ(GetDriverDataHost().variant, DriverVariantRenderer);
  WCHAR out[MAX_PATH];
  // The result is the length of the file name, 12 characters here.
  EXPECT_EQ(LookupModuleFile(MODULE_JBIG_W2K, nullptr, u"Kalto-C Color 1", out, MAX_PATH), 12);
  EXPECT_EQ(Str(out), u"ZBKCSQM1.DLL");
  EXPECT_EQ(ReadDriverDataFileKey(u"Common", u"InitDataFile2", out, MAX_PATH, FALSE), 12);
}

TEST_F(RendererVariantTest, KnowsNoUserPapersAndNoStrings) {
  // A list does exist, so the -1 below means that this host cannot reach it, not that it is empty.
  SetUserPapers({ddtest::UserPaper(357, u"A", 1000, 1500)});
  EXPECT_EQ(QueryUserPaperList(nullptr, UPQ_COUNT, nullptr, 0, 0, FALSE, nullptr), -1);
  ASSERT_EQ(LoadAllPaperTable(DriverPath(u"VRDXPAPR.INI").c_str()), 7);
  LoadPaperNames();
  EXPECT_EQ(Str(g_PaperTable.records[1].szName), u"Letter");  // the data file's own name
  auto model = std::make_unique<ModelRecord>();
  std::memset(model.get(), 0, sizeof(ModelRecord));
  model->cap.nPapers = 7;
  for (int i = 0; i < 7; ++i) model->cap.aPaperList[i] = i;
  WCHAR out[64];
  // The size is in tenths of a millimetre: 2100 x 2970 is shown as 210.0 x 297.0.
  EXPECT_EQ(FormatPaperName(&model->cap, 6, out, sizeof(out), 2100, 2970, FALSE, nullptr), 256);
  EXPECT_EQ(Str(out), u"Custom 210.0 x 297.0");
}

TEST_F(RendererVariantTest, WritesNoSettingsFile) {
  // With the printer interface host both imports create the settings file when it is missing.
  ImportUserDefPapers();
  ImportWatermarkList(DriverPath(u"VRDXUSER.INI").c_str(), 2);
  EXPECT_FALSE(std::filesystem::exists(root_.Host(ddtest::kSettingsFile)));
}

}  // namespace

// Pages printed end to end in the banding mode and read back.
#include "print_fixture.h"

namespace e2e {
namespace {

using PrintRoadTest = PrintTest;

const char kRectPage[] = R"({"page": {"width_pt": 595.276, "height_pt": 841.89}, "ops": [
  {"op": "fill_rect", "x": 72, "y": 600, "w": 144, "h": 144, "rgb": [0, 0, 0]},
  {"op": "fill_rect", "x": 300, "y": 600, "w": 144, "h": 144, "rgb": [0, 1, 1]}
]})";

TEST_F(PrintRoadTest, APagePrintsAsOneJob) {
  auto bytes = Print({WritePage("rect.json", kRectPage)});
  ASSERT_FALSE(bytes.empty());
  jobreader::Job job = Read(bytes);
  ASSERT_EQ(job.pages.size(), 1u);
  std::cerr << jobreader::Summarize(job);
  std::vector<std::string> written; std::string error;
  if (getenv("E2E_PICTURES")) jobreader::WritePictures(job, getenv("E2E_PICTURES"), 8, written, error);
}

}  // namespace
}  // namespace e2e

/*
 * Drives Main through a gMock host, checking per row which Run* method is started, with what
 * window number, and that the command line is read exactly once.
 */
#include "app/main.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lumivane {
namespace {

using ::testing::NiceMock;
using ::testing::Return;

// Each AppHost method is mocked so rows can script the platform's answers and count the starts.
class MockHost : public AppHost {
 public:
  MOCK_METHOD(std::string, CommandLine, (), (override));
  MOCK_METHOD(bool, DisplayPropertiesOpen, (), (override));
  MOCK_METHOD(bool, PreviousInstance, (), (override));
  MOCK_METHOD(void, RunShow, (), (override));
  MOCK_METHOD(void, RunPreview, (std::int64_t), (override));
  MOCK_METHOD(void, RunSettings, (), (override));
  MOCK_METHOD(void, RunPassword, (), (override));
};

// kNothing covers both an unknown switch and a show stopped by the single-instance rule.
enum class Started { kShow, kPreview, kSettings, kPassword, kNothing };

TEST(Main, DispatchesOnTheSwitch) {
  const struct {
    const char* command_line;
    bool display_properties_open;
    bool previous_instance;
    Started started;
    std::int64_t parent;
  } cases[] = {
      {"/s", false, false, Started::kShow, 0},
      {" /S ", false, false, Started::kShow, 0},
      {"", false, false, Started::kShow, 0},
      {"/s", false, true, Started::kNothing, 0},
      {"", false, true, Started::kNothing, 0},
      {"/s", true, true, Started::kShow, 0},
      {"/p 1234", false, true, Started::kPreview, 1234},
      {"/p", false, false, Started::kPreview, 0},
      {"/c:99", false, true, Started::kSettings, 0},
      {"/a", false, true, Started::kPassword, 0},
      {"-s", false, false, Started::kNothing, 0},
      {"x", false, false, Started::kNothing, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command_line);
    // A fresh host per row verifies its expectations when destroyed at the end of the iteration;
    // NiceMock silences the calls to the two queries, which have no expectations.
    NiceMock<MockHost> host;
    ON_CALL(host, CommandLine()).WillByDefault(Return(c.command_line));
    ON_CALL(host, DisplayPropertiesOpen()).WillByDefault(Return(c.display_properties_open));
    ON_CALL(host, PreviousInstance()).WillByDefault(Return(c.previous_instance));
    EXPECT_CALL(host, CommandLine()).Times(1);
    EXPECT_CALL(host, RunShow()).Times(c.started == Started::kShow ? 1 : 0);
    // Because an expectation exists, a RunPreview call with any other argument is unexpected and
    // fails the row, so the window number is checked too.
    EXPECT_CALL(host, RunPreview(c.parent)).Times(c.started == Started::kPreview ? 1 : 0);
    EXPECT_CALL(host, RunSettings()).Times(c.started == Started::kSettings ? 1 : 0);
    EXPECT_CALL(host, RunPassword()).Times(c.started == Started::kPassword ? 1 : 0);
    Main(host);
  }
}

}  // namespace
}  // namespace lumivane

/*
 * Times named scopes and checks how their elapsed time is summed, listed and printed. The tests
 * share one process-wide profiler, so the fixture clears it before each test and disables and
 * clears it afterwards; a test that skipped this would leak totals into the next. Scopes count
 * only while the profiler is enabled, and the report is read through a log sink.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "script/LoadProfiler.h"

namespace {

class LoadProfilerTest : public ::testing::Test {
protected:
    void SetUp() override { profiler.clear(); }
    void TearDown() override {
        profiler.setEnabled(false);
        profiler.clear();
    }
    LoadProfiler& profiler = LoadProfiler::instance();
};

TEST_F(LoadProfilerTest, NestedScopesAddTheirElapsedTimeToTheirNames) {
    profiler.setEnabled(true);
    {
        ProfileScope outer("outer");
        for (int k = 0; k < 2; ++k) {
            ProfileScope inner("inner");
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        EXPECT_EQ(profiler.openCount(), 1);
    }
    EXPECT_EQ(profiler.openCount(), 0);
    ASSERT_EQ(profiler.totals().size(), 2u);
    EXPECT_EQ(profiler.totals()[0].first, "inner");
    EXPECT_EQ(profiler.totals()[1].first, "outer");
    // Two sleeps of 30 ms add up to about 0.06 seconds under one name; the bound of 0.055 leaves
    // room for clock rounding.
    EXPECT_GE(profiler.total("inner"), 0.055);
    EXPECT_GE(profiler.total("outer"), profiler.total("inner"));
    EXPECT_EQ(profiler.total("never"), 0.0);
}

TEST_F(LoadProfilerTest, DisabledProfilerRecordsNothingAndStrayClosesAreHarmless) {
    { ProfileScope scope("ignored"); }
    profiler.open("ignored");
    EXPECT_EQ(profiler.openCount(), 0);
    EXPECT_TRUE(profiler.totals().empty());

    profiler.setEnabled(true);
    profiler.close();
    // A scope opened while disabled does not close a scope opened later.
    profiler.setEnabled(false);
    {
        ProfileScope quiet("quiet");
        profiler.setEnabled(true);
        profiler.open("kept");
    }
    // Only "kept" is open: quiet's destructor ran after enabling, yet closed nothing.
    EXPECT_EQ(profiler.openCount(), 1);
    profiler.open("second");
    profiler.closeAll();
    EXPECT_EQ(profiler.openCount(), 0);
    EXPECT_EQ(profiler.totals().size(), 2u);
}

TEST_F(LoadProfilerTest, ReportPadsNamesToTheLongest) {
    std::vector<std::string> lines;
    setLogEchoToStderr(false);
    setLogSink([&](const std::string& line) { lines.push_back(line); });
    profiler.setEnabled(true);
    { ProfileScope a("LuaVM::loadScript"); }
    { ProfileScope b("XML Cleanup"); }
    profiler.report();
    setLogSink(nullptr);
    setLogEchoToStderr(true);
    ASSERT_EQ(lines.size(), 2u);
    // The longer name has 17 characters, so both values start at column 17; "XML Cleanup" has 11
    // and gets 6 spaces.
    EXPECT_EQ(lines[0].find(" 0."), std::string("LuaVM::loadScript").size());
    EXPECT_EQ(lines[1].find(" 0."), std::string("LuaVM::loadScript").size());
    EXPECT_EQ(lines[1].rfind("XML Cleanup      ", 0), 0u);
}

}  // namespace

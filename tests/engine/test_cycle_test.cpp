#include "base/text_file.h"
#include "engine/display_header.h"
#include "engine/summary_log.h"
#include "engine/test_cycle.h"
#include "engine_rig.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velnorix {
namespace {

using kit::EngineRig;
using kit::ReadWholeFile;
using kit::ScriptedCall;
using kit::SplitCrLfLines;

ScriptedCall Takes(std::uint32_t ms) {
    return ScriptedCall{ms, false, ReplyStatusKind::Echo, {}};
}

ScriptedCall FailsAfter(std::uint32_t ms) {
    return ScriptedCall{ms, true, ReplyStatusKind::Echo, {}};
}

class TestCycleTest : public testing::Test {
protected:
    // A failing ping (5.02 s), a web page (0.25 s), a target of no known type and a POP3
    // log-in (0.04 s).
    void AddThreeTargets() {
        m_rig.AddTarget("<Ping>", "192.0.2.10", 0, true);
        m_rig.AddTarget("<HTML>", "http://192.0.2.20/", 80);
        m_rig.AddTarget("<ping>", "192.0.2.30");
        m_rig.AddTarget("<POP3>", "pop.example", 110);
        m_rig.Probes.Script.Set("EchoExchange", "192.0.2.10",
                                ScriptedCall{5020, false, ReplyStatusKind::TimedOut, {}});
        m_rig.Probes.Script.Set("HeadRequest", "http://192.0.2.20/", Takes(250));
        m_rig.Probes.Script.Set("StartDialogue", "pop.example", Takes(40));
    }

    EngineRig m_rig;
};

TEST_F(TestCycleTest, DetailLogHoldsTheCyclesLinesInTestOrderAndAnEmptyLine) {
    AddThreeTargets();
    m_rig.Scheduler.StartTestRun();

    EXPECT_EQ(m_rig.DetailLog(),
              "   1 14:03:27 Dec 06, 2026  Failure:  5.02 secs  <Ping>192.0.2.10\r\n"
              "   1 14:03:32 Dec 06, 2026  Success:  0.25 secs  <HTML>http://192.0.2.20/\r\n"
              "   1 14:03:32 Dec 06, 2026  Success:  0.04 secs  <POP3>pop.example\r\n"
              "\r\n");
    // The skipped target got its turn on the status bar but nothing else.
    const std::vector<std::string> expectedStatus = {
        "\tTesting-->   192.0.2.10", "\tTesting-->   http://192.0.2.20/",
        "\tTesting-->   192.0.2.30", "\tTesting-->   pop.example", "\t1 Cycles in 0:00:05"};
    EXPECT_EQ(m_rig.StatusBar.History(), expectedStatus);
    EXPECT_EQ(m_rig.Model.StatisticsOf(2).Attempts, 0);
    EXPECT_EQ(m_rig.Model.StatisticsOf(3).Attempts, 1);
    EXPECT_EQ(m_rig.Model.StatisticsOf(0).Failures, 1);
}

TEST_F(TestCycleTest, DisplayShowsTheNewestBlockOnTopInReverseTestOrder) {
    AddThreeTargets();
    ShowTargetHeader(m_rig.Model.Config, m_rig.Display);
    m_rig.Scheduler.StartTestRun();
    m_rig.Clock.Advance(300'000);
    m_rig.Tick();
    m_rig.Clock.Advance(300'000);
    m_rig.Tick();

    const std::vector<std::string> expected = {
        " Velnorix Targets    (Scheduled every 5 minutes.)",
        " ",
        "<Ping>192.0.2.10 [0]   <AUDIBLE>",
        "<HTML>http://192.0.2.20/ [80] ",
        "<ping>192.0.2.30 [0] ",
        "<POP3>pop.example [110] ",
        " ",
        "   3 14:13:42 Dec 06, 2026  Success:  0.04 secs  <POP3>pop.example",
        "   3 14:13:42 Dec 06, 2026  Success:  0.25 secs  <HTML>http://192.0.2.20/",
        "   3 14:13:37 Dec 06, 2026  Failure:  5.02 secs  <Ping>192.0.2.10",
        " ",
        "   2 14:08:37 Dec 06, 2026  Success:  0.04 secs  <POP3>pop.example",
        "   2 14:08:37 Dec 06, 2026  Success:  0.25 secs  <HTML>http://192.0.2.20/",
        "   2 14:08:32 Dec 06, 2026  Failure:  5.02 secs  <Ping>192.0.2.10",
        " ",
        "   1 14:03:32 Dec 06, 2026  Success:  0.04 secs  <POP3>pop.example",
        "   1 14:03:32 Dec 06, 2026  Success:  0.25 secs  <HTML>http://192.0.2.20/",
        "   1 14:03:27 Dec 06, 2026  Failure:  5.02 secs  <Ping>192.0.2.10",
        " "};
    EXPECT_EQ(m_rig.Display.Lines(), expected);
    EXPECT_EQ(m_rig.Model.StatisticsOf(0).Attempts, 3);
    EXPECT_EQ(m_rig.StatusBar.Text(), "\t3 Cycles in 0:10:15");
}

TEST_F(TestCycleTest, EachCycleChangesTheDisplayInOneBatchedUpdate) {
    AddThreeTargets();
    ShowTargetHeader(m_rig.Model.Config, m_rig.Display);
    m_rig.Display.ResetCounters();
    m_rig.Scheduler.StartTestRun();
    m_rig.Tick();
    EXPECT_EQ(m_rig.Display.UpdatesEnded(), 2);
    EXPECT_EQ(m_rig.Display.ChangesOutsideUpdate(), 0);
}

TEST_F(TestCycleTest, TimerStaysDisabledWhileTheProbesRun) {
    m_rig.AddTarget("<SMTP>", "mx.example", 25);
    std::vector<bool> enabledDuringProbe;
    m_rig.Probes.Script.Set("StartDialogue", "mx.example",
                            ScriptedCall{10, false, ReplyStatusKind::Echo, [&] {
                                             enabledDuringProbe.push_back(m_rig.Timer1.Enabled());
                                         }});
    m_rig.Scheduler.StartTestRun();
    m_rig.Tick();
    EXPECT_EQ(enabledDuringProbe, (std::vector<bool>{false, false}));
    EXPECT_TRUE(m_rig.Timer1.WouldTick());
}

TEST_F(TestCycleTest, NoTargetsWriteAnEmptyLineAndATotalsOnlyBlock) {
    ShowTargetHeader(m_rig.Model.Config, m_rig.Display);
    m_rig.Scheduler.StartTestRun();

    EXPECT_EQ(m_rig.DetailLog(), "\r\n");
    EXPECT_EQ(m_rig.SummaryLog(),
              SummaryLogHeader() +
                  "     14:03:27 Dec 06, 2026  / 0:00:00            0       0       0    0.0"
                  "     0.00     0.00     0.00\r\n"
                  " \r\n");
    EXPECT_EQ(m_rig.StatusBar.Text(), "\t0 Cycles in 0:00:00");
    const std::vector<std::string> expected = {" Velnorix Targets    (Scheduled every 5 minutes.)",
                                               " ", " ", " "};
    EXPECT_EQ(m_rig.Display.Lines(), expected);
    EXPECT_TRUE(m_rig.Probes.Script.Journal().empty());
}

// The probe is given the address as typed; the screen, the status bar and both log files
// show it with its password hidden.
TEST_F(TestCycleTest, APasswordInTheAddressIsNeverShownNorLogged) {
    const std::string typed = "http://ann:s3cret@192.0.2.20/";
    const std::string shown = "http://ann:***@192.0.2.20/";
    m_rig.AddTarget("<HTML>", typed, 80);
    m_rig.Probes.Script.Set("HeadRequest", typed, Takes(250));
    ShowTargetHeader(m_rig.Model.Config, m_rig.Display);
    m_rig.Scheduler.StartTestRun();

    const std::string line = "   1 14:03:27 Dec 06, 2026  Success:  0.25 secs  <HTML>" + shown;
    EXPECT_EQ(m_rig.DetailLog(), line + "\r\n\r\n");
    EXPECT_EQ(m_rig.Display.Line(HeaderLineCount(m_rig.Model.Config)), line);
    EXPECT_EQ(m_rig.Display.Line(2), "<HTML>" + shown + " [80] ");
    EXPECT_EQ(m_rig.StatusBar.History().front(), "\tTesting-->   " + shown);
    const std::string summary = m_rig.SummaryLog();
    EXPECT_NE(summary.find("   1 " + shown + " "), std::string::npos) << summary;
    EXPECT_EQ(summary.find("s3cret"), std::string::npos);
    EXPECT_EQ(m_rig.Model.Target(0).Addr, typed);
    EXPECT_EQ(m_rig.Probes.Script.Journal().front(), "HeadRequest " + typed + " port=80 target=0");
}

TEST_F(TestCycleTest, AudibleFailuresSoundInOrderEachBeforeItsLogLine) {
    m_rig.AddTarget("<Ping>", "a", 0, true);
    m_rig.AddTarget("<SMTP>", "b", 25, true);
    m_rig.AddTarget("<Ping>", "silent", 0, false);
    m_rig.AddTarget("<HTML>", "http://ok/", 80, true);
    m_rig.AddTarget("<POP3>", "c", 110, true);
    m_rig.Probes.Script.Set("EchoExchange", "a", FailsAfter(10));
    m_rig.Probes.Script.Set("EndDialogue", "b", FailsAfter(10));
    m_rig.Probes.Script.Set("EchoExchange", "silent", FailsAfter(10));
    m_rig.Probes.Script.Set("StartDialogue", "c", FailsAfter(10));
    // At each sound: the display's newest line and how many lines the detail log holds.
    std::vector<std::string> newestShown;
    std::vector<std::size_t> logLines;
    m_rig.Host.OnSound([&] {
        newestShown.push_back(m_rig.Display.Line(HeaderLineCount(m_rig.Model.Config)));
        logLines.push_back(SplitCrLfLines(m_rig.DetailLog()).size());
    });
    ShowTargetHeader(m_rig.Model.Config, m_rig.Display);

    m_rig.Scheduler.StartTestRun();

    EXPECT_EQ(m_rig.Host.Sounds(), 3);
    ASSERT_EQ(newestShown.size(), 3U);
    EXPECT_NE(newestShown[0].find("Failure:  0.01 secs  <Ping>a"), std::string::npos);
    EXPECT_NE(newestShown[1].find("Failure:  0.01 secs  <SMTP>b"), std::string::npos);
    EXPECT_NE(newestShown[2].find("Failure:  0.01 secs  <POP3>c"), std::string::npos);
    EXPECT_EQ(logLines, (std::vector<std::size_t>{0, 1, 4}));
}

TEST_F(TestCycleTest, DeletedDetailLogStopsTheCycleAtOpeningIt) {
    AddThreeTargets();
    m_rig.Scheduler.StartTestRun();
    const std::string summaryBefore = m_rig.SummaryLog();
    const std::vector<std::string> displayBefore = m_rig.Display.Lines();
    m_rig.Probes.Script.ClearJournal();
    ASSERT_EQ(std::remove(m_rig.Model.DetailLogName.c_str()), 0);

    try {
        m_rig.Tick();
        FAIL() << "a missing detail log must be reported";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(m_rig.Model.DetailLogName), std::string::npos);
    }

    EXPECT_EQ(m_rig.Model.CycleCount, 2);
    EXPECT_TRUE(m_rig.Timer1.WouldTick()) << "the next tick tries again";
    EXPECT_TRUE(m_rig.Probes.Script.Journal().empty());
    EXPECT_EQ(m_rig.Model.StatisticsOf(0).Attempts, 1);
    EXPECT_EQ(m_rig.SummaryLog(), summaryBefore);
    EXPECT_EQ(m_rig.Display.Lines(), displayBefore);
}

TEST_F(TestCycleTest, DetailLogWriteErrorEndsTheCycleWithoutRecordingTwice) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to fail writes";
    AddThreeTargets();
    m_rig.Scheduler.StartTestRun();
    m_rig.Model.DetailLogName = "/dev/full";

    EXPECT_THROW(m_rig.Tick(), FileError);

    EXPECT_FALSE(m_rig.Display.InUpdate());
    EXPECT_EQ(m_rig.Model.StatisticsOf(0).Attempts, 2) << "recorded once, before the failed write";
    EXPECT_EQ(m_rig.Model.StatisticsOf(1).Attempts, 1) << "no target probed after the error";
    EXPECT_TRUE(m_rig.Timer1.WouldTick()) << "a ticking run tries again at its next tick";
}

TEST_F(TestCycleTest, SummaryLogErrorHaltsTheRun) {
    AddThreeTargets();
    m_rig.Scheduler.StartTestRun();
    ASSERT_EQ(std::remove(m_rig.Model.SummaryLogName.c_str()), 0);

    EXPECT_THROW(m_rig.Tick(), FileError);

    EXPECT_EQ(SplitCrLfLines(m_rig.DetailLog()).size(), 8U) << "the detail block was written first";
    EXPECT_EQ(m_rig.StatusBar.Text(), "\t2 Cycles in 0:00:10");
    EXPECT_FALSE(m_rig.Timer1.Enabled());
}

TEST_F(TestCycleTest, ASmallWindowKeepsTheHeaderAndTheNewestBlockAndScrolls) {
    for (int i = 0; i < 20; ++i)
        m_rig.AddTarget("<Ping>", "192.0.2." + std::to_string(i + 1));
    ShowTargetHeader(m_rig.Model.Config, m_rig.Display);
    ASSERT_EQ(KeptResultLines(m_rig.Model.Config, m_rig.Display), 2);
    const int shown = 23 + 21; // the header, then the newest block

    m_rig.Scheduler.StartTestRun();
    ASSERT_EQ(m_rig.Display.Count(), shown);
    m_rig.Tick();
    EXPECT_EQ(m_rig.Display.Count(), shown) << "the older block goes";
    EXPECT_EQ(m_rig.Display.Line(24).substr(0, 5), "   2 ");
    EXPECT_EQ(m_rig.Display.Line(0), " Velnorix Targets    (Scheduled every 5 minutes.)");

    // A window with no room at all: its bound goes below 0, and still the results stay.
    m_rig.Display.SetVisibleLines(0);
    m_rig.Tick();
    EXPECT_EQ(m_rig.Display.Count(), shown);
    EXPECT_EQ(m_rig.Display.Line(24).substr(0, 5), "   3 ");
}

} // namespace
} // namespace velnorix
